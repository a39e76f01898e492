// The syntax of single source lines, checked before they become image text:
// the loader reads whatever a line holds (a missing operand as 0, surplus
// words not at all), so a line that would be read otherwise than it was
// written is refused here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zor::zasm {

// What is wrong with a line, at a column (1-based) of the text checked.
struct SyntaxProblem {
    int32_t column;
    std::string message;
};

// A line of a [SOURCE] section, trimmed: cuts off a trailing "; comment"
// (outside the string literal of ldstr) and the blanks before it.
void CutComment(std::string& text);

// An instruction line without its comment: the operands that its
// instruction's operand kind reads, each where the loader looks for it. A
// mnemonic that the instruction table lacks passes (the load check names
// it), and so does an operand written as a label (@name), which the label
// resolver checks.
std::optional<SyntaxProblem> CheckInstruction(const std::string& text);

// A line of a [METADATA] section: no two blanks in a row (the loader would
// read an empty word between them), and a proc line needs its five words
// and a calling convention the loader knows.
std::optional<SyntaxProblem> CheckMetadataLine(const std::string& text);

} // namespace zor::zasm
