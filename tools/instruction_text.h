// How the tools write an instruction's operand, for the dump and the trace:
// names as they were written (a field as Class.Field with its offset),
// literals decoded, jump targets as indexes counted from the method header.
#pragma once

#include <cstdint>
#include <string>

namespace zor {

struct Instruction;
struct MnemonicRow;
struct Program;
struct SourceMap;
struct WString;

// Printable ASCII as it is, any other unit as \uNNNN (decimal).
std::string PrintableText(const WString& text);
// The text in UTF-8.
std::string Utf8Text(const WString& text);

// `header` is the header of the method that holds `ins`; `labels` writes jump
// targets as @index rather than -> index.
std::string OperandText(const Program& program, const SourceMap& source, const Instruction& ins,
                        const Instruction* header, bool labels);

// The mnemonic of an instruction, also of one that loading refused;
// "" for an empty instruction.
const char* MnemonicOf(const Program& program, const Instruction& ins);

// The index of `target` counted from `header` (0) within its method, or -1.
int32_t IndexInMethod(const Instruction* header, const Instruction* target);

} // namespace zor
