#include "tools/zasm/line_syntax.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <vector>

#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/records.h"

namespace zor::zasm {

namespace {

// The separators of the loader's words: in source sections, and (dots
// kept) in literals of lddbl.
constexpr const char* kSourceSeparators = " .,";
constexpr const char* kNumberSeparators = " ,";
// Metadata lines split at blanks only.
constexpr const char* kMetadataSeparators = " ";

// One word of a line and where it starts (0-based).
struct Word {
    size_t start;
    std::string text;
};

// The words of `text` from `from` on, cut at every separator as the loader
// cuts them: two separators in a row have an empty word between them, and a
// separator that ends the line has one after it.
std::vector<Word> Split(const std::string& text, size_t from, const char* separators) {
    std::vector<Word> words;
    for (size_t start = from;;) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) end = text.size();
        words.push_back({start, text.substr(start, end - start)});
        if (end == text.size()) return words;
        start = end + 1;
    }
}

// The mnemonic ends at the first separator; a tab or a semicolon ends it for
// the checks here (the first is refused, the second starts a comment).
size_t MnemonicEnd(const std::string& text) {
    size_t end = text.find_first_of(" .,\t;");
    return end == std::string::npos ? text.size() : end;
}

// The quotes around the literal of an ldstr line: the first quote after
// the mnemonic and the next one (npos when missing).
struct Literal {
    size_t open, close;
};

Literal FindLiteral(const std::string& text) {
    size_t open = text.find('"', MnemonicEnd(text));
    size_t close = open == std::string::npos ? open : text.find('"', open + 1);
    return {open, close};
}

bool IsStringLoad(const std::string& text) {
    return text.compare(0, MnemonicEnd(text), "ldstr") == 0;
}

bool IsDecimal(const std::string& word) {
    size_t digits = word[0] == '-' || word[0] == '+' ? 1 : 0;
    if (digits == word.size()) return false;
    for (size_t i = digits; i < word.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(word[i]))) return false;
    return true;
}

// The loader reads "0x" and hexadecimal digits, or a signed decimal.
bool IsIntegerLiteral(const std::string& word) {
    if (word.size() > 2 && word[0] == '0' && word[1] == 'x') {
        for (size_t i = 2; i < word.size(); ++i)
            if (!std::isxdigit(static_cast<unsigned char>(word[i]))) return false;
        return true;
    }
    return IsDecimal(word);
}

// The whole word is the C library's number.
bool IsDecimalNumber(const std::string& word) {
    char* end = nullptr;
    std::strtod(word.c_str(), &end);
    return end != word.c_str() && *end == 0;
}

// What an instruction's operand kind reads when it reads any: `words`
// words, the one at `checked` (if any) tested by `valid`.
struct OperandShape {
    size_t words;
    const char* description;
    const char* separators = kSourceSeparators;
    int32_t checked = -1;
    bool (*valid)(const std::string&) = nullptr;
};

OperandShape ShapeOf(const MnemonicRow& row) {
    switch (row.kind) {
    case kOperandMethod: return {1, "a method name (Class::Method, or a global method's name)"};
    case kOperandMember: return {2, "Class.Member"};
    case kOperandLiteral:
        if (row.opcode == kOp_lddbl)
            return {1, "a decimal number", kNumberSeparators, 0, IsDecimalNumber};
        if (row.opcode == kOp_ldvlong) return {0, "no operand"};
        return {1, "an integer (decimal, or hexadecimal after 0x)", kSourceSeparators, 0,
                IsIntegerLiteral};
    case kOperandHashedName: return {1, "a name"};
    case kOperandInteger:
        if (IsJumpOpcode(row.opcode))
            return {1, "a label (@name) or an instruction index", kSourceSeparators, 0, IsDecimal};
        return {1, "a decimal integer", kSourceSeparators, 0, IsDecimal};
    case kOperandComName: return {2, "Name.count", kSourceSeparators, 1, IsDecimal};
    case kOperandArgument: return {1, "a decimal integer", kSourceSeparators, 0, IsDecimal};
    case kOperandField: return {2, "Class.Field, or nothing"};
    case kOperandSize: return {1, "a class or type name"};
    default: return {0, "no operand"};
    }
}

std::optional<SyntaxProblem> Problem(size_t at, const std::string& what, const std::string& form) {
    return SyntaxProblem{int32_t(at + 1), what + ": " + form};
}

// The words after the first against the `count` that a line takes: an
// empty one among them (a `noun`), one missing, or extra text after them.
std::optional<SyntaxProblem> CheckWordCount(const std::string& text, const std::vector<Word>& words,
                                            size_t count, const std::string& noun,
                                            const std::string& form) {
    for (size_t i = 0; i < words.size(); ++i) {
        const Word& word = words[i];
        if (i >= count) {
            // From the first extra word, or the separator when there is none.
            size_t at = word.start - 1;
            for (size_t j = i; j < words.size() && at == word.start - 1; ++j)
                if (!words[j].text.empty()) at = words[j].start;
            return Problem(at, "extra text '" + text.substr(at) + "'", form);
        }
        if (!word.text.empty()) continue;
        if (word.start == text.size())
            return Problem(word.start - 1, "empty " + noun + " (a separator ends the line)", form);
        return Problem(word.start, "empty " + noun + " (two separators in a row)", form);
    }
    if (words.size() < count) return Problem(text.size(), "missing " + noun, form);
    return std::nullopt;
}

// The header text of a method: "[f:" visibility "][p:" two hexadecimal
// digits "][r:" return letter "][v:" letters "]".
struct HeaderReader {
    const std::string& header;
    size_t at = 0;
    const char* expected = nullptr;

    bool Text(const char* text) {
        for (const char* c = text; *c; ++c, ++at)
            if (at >= header.size() || header[at] != *c) return Expect(text);
        return true;
    }
    bool Char(bool (*fits)(char), const char* what) {
        if (at >= header.size() || !fits(header[at])) return Expect(what);
        ++at;
        return true;
    }
    bool Expect(const char* what) {
        expected = what;
        return false;
    }

    static bool IsVisibility(char c) { return c >= '0' && c <= '3'; }
    static bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
    static bool IsTypeLetter(char c) { return LetterSize(c) > 0; }

    bool Read() {
        if (!(Text("[f:") && Char(IsVisibility, "a visibility digit from 0 to 3") && Text("][p:") &&
              Char(IsHex, "two hexadecimal digits of the parameter count") &&
              Char(IsHex, "two hexadecimal digits of the parameter count") && Text("][r:") &&
              Char(IsTypeLetter, "a return type letter") && Text("][v:")))
            return false;
        while (at < header.size() && header[at] != ']')
            if (!Char(IsTypeLetter, "a type letter of a parameter or local")) return false;
        if (!Text("]")) return false;
        return at == header.size() || Expect("the end of the header after its ']'");
    }
};

constexpr const char* kHeaderForm = "a method header is method Name.[f:V][p:NN][r:R][v:LETTERS]";

// The loader reports a header text shorter than its fixed parts or without
// its first and last brackets, and reads any other by the positions of its
// parts.
std::optional<SyntaxProblem> CheckHeader(const Word& header) {
    const std::string& text = header.text;
    if (text.size() < 20 || text.compare(0, 3, "[f:") != 0 || text.back() != ']')
        return std::nullopt;
    HeaderReader reader{text};
    if (reader.Read()) return std::nullopt;
    return Problem(header.start + reader.at,
                   "malformed method header '" + text + "': expected " + reader.expected,
                   kHeaderForm);
}

std::optional<SyntaxProblem> CheckStringLoad(const std::string& text) {
    const std::string form = "'ldstr' takes a string literal in double quotes";
    size_t end = MnemonicEnd(text);
    // The loader reports the mnemonic alone.
    if (end == text.size()) return std::nullopt;
    Literal literal = FindLiteral(text);
    size_t first = text.find_first_not_of(' ', end + 1);
    if (first == std::string::npos) return Problem(text.size(), "missing operand", form);
    if (literal.open != first)
        return Problem(first, "bad operand '" + text.substr(first) + "'", form);
    if (literal.close == std::string::npos)
        return Problem(literal.open, "the string literal has no closing quote", form);
    if (literal.close + 1 < text.size())
        return Problem(literal.close + 1, "extra text '" + text.substr(literal.close + 1) + "'",
                       form + ", which cannot hold a double quote");
    return std::nullopt;
}

const MnemonicTable& Mnemonics() {
    static const MnemonicTable table;
    return table;
}

} // namespace

void CutComment(std::string& text) {
    size_t from = 0;
    if (IsStringLoad(text)) {
        Literal literal = FindLiteral(text);
        if (literal.open != std::string::npos)
            from = literal.close == std::string::npos ? text.size() : literal.close + 1;
    }
    size_t comment = text.find(';', from);
    if (comment == std::string::npos) return;
    text.erase(comment);
    text.erase(text.find_last_not_of(" \t") + 1);
}

std::optional<SyntaxProblem> CheckInstruction(const std::string& text) {
    size_t plain = IsStringLoad(text) ? std::min(FindLiteral(text).open, text.size()) : text.size();
    size_t tab = text.find('\t');
    if (tab < plain)
        return Problem(tab, "a tab", "the words of an instruction are separated by blanks");
    size_t end = MnemonicEnd(text);
    const MnemonicRow* row = Mnemonics().Find(text.substr(0, end).c_str());
    if (!row) return std::nullopt;
    if (row->opcode == kOp_ldstr) return CheckStringLoad(text);
    OperandShape shape = ShapeOf(*row);
    // The loader reports the mnemonic alone when it takes an operand.
    if (end == text.size()) return std::nullopt;
    std::vector<Word> words = Split(text, end + 1, shape.separators);
    const std::string form =
        std::string("'") + row->mnemonic + "' takes " +
        (row->opcode == kOp_method ? "Name.[f:V][p:NN][r:R][v:LETTERS]" : shape.description);
    if (auto problem = CheckWordCount(text, words, shape.words, "operand", form)) return problem;
    if (row->opcode == kOp_method) return CheckHeader(words[1]);
    if (shape.checked < 0 || size_t(shape.checked) >= words.size()) return std::nullopt;
    const Word& word = words[size_t(shape.checked)];
    if (word.text[0] == '@' || shape.valid(word.text)) return std::nullopt;
    return Problem(word.start, "bad operand '" + word.text + "'", form);
}

std::optional<SyntaxProblem> CheckMetadataLine(const std::string& text) {
    std::vector<Word> words = Split(text, 0, kMetadataSeparators);
    if (words[0].text != "proc") {
        for (const Word& word : words)
            if (word.text.empty())
                return Problem(word.start, "empty word (two blanks in a row)",
                               "the words of a metadata line are separated by one blank");
        return std::nullopt;
    }
    const std::string form = "a proc line is proc NAME RESULT PARAMS LIBRARY stdcall|cdecl";
    words.erase(words.begin());
    if (words.size() == 4 && !words[3].text.empty())
        return Problem(text.size(), "missing calling convention", form);
    if (auto problem = CheckWordCount(text, words, 5, "word", form)) return problem;
    const Word& convention = words[4];
    if (convention.text == "stdcall" || convention.text == "cdecl") return std::nullopt;
    return Problem(convention.start, "unknown calling convention '" + convention.text + "'", form);
}

} // namespace zor::zasm
