#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/name_hash.h"
#include "loader/error_report.h"
#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/parsers.h"
#include "loader/program.h"
#include "loader/tables.h"
#include "platform/text.h"

namespace zor {

namespace {

// The class and method halves of a full name are cut to the size of the
// split buffers.
constexpr size_t kNamePart = 127;

// The fixed layout of a header text: "[f:1][p:04][r:i][v:" letters "]".
constexpr int32_t kHeaderFixed = 20;
constexpr int32_t kHeaderFlag = 3;
constexpr int32_t kHeaderParams = 8;
constexpr int32_t kHeaderReturn = 14;
constexpr int32_t kHeaderLetters = 19;

// The value of a decimal digit; above 9 for any other character.
uint32_t DigitValue(char c) {
    return uint32_t(static_cast<unsigned char>(c)) - '0';
}

// A sign and up to 18 digits, read at once; false for any other text
// (leading blanks, more digits, no digits), which the C library reads. The
// digits end at the first other character, as the library's do.
bool ReadShortDecimal(const char* text, int64_t& value) {
    bool negative = *text == '-';
    if (negative || *text == '+') ++text;
    uint32_t digit = DigitValue(*text);
    if (digit > 9) return false;
    // Nine digits always fit 32 bits.
    uint32_t head = 0;
    int32_t n = 0;
    for (; digit <= 9 && n < 9; ++n, digit = DigitValue(*++text))
        head = head * 10 + digit;
    int64_t digits = head;
    for (; digit <= 9; ++n, digit = DigitValue(*++text)) {
        if (n == 18) return false;
        digits = digits * 10 + digit;
    }
    value = negative ? -digits : digits;
    return true;
}

// atol: decimal, clamped at the 32-bit limits. A sign and up to nine digits
// always fit and are read here; the library reads any other text.
int32_t ToInt(const char* text) {
    const char* p = text;
    bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    uint32_t value = DigitValue(*p);
    if (value > 9) return int32_t(std::strtol(text, nullptr, 10));
    for (int32_t n = 1;; ++n) {
        uint32_t digit = DigitValue(*++p);
        if (digit > 9) break;
        if (n == 9) return int32_t(std::strtol(text, nullptr, 10));
        value = value * 10 + digit;
    }
    return negative ? -int32_t(value) : int32_t(value);
}

// "0x" prefix: unsigned hexadecimal up to 64 bits; otherwise signed decimal,
// saturating at the 64-bit limits.
int64_t ReadIntegerLiteral(const char* token) {
    if (token[0] && token[1] == 'x') return int64_t(std::strtoull(token + 2, nullptr, 16));
    int64_t value;
    return ReadShortDecimal(token, value) ? value : std::strtoll(token, nullptr, 10);
}

// Up to 15 digits with an optional point, no exponent: the digits are exact
// in a double and so is the power of ten, and the one division rounds
// exactly as the C library's conversion does. Other texts go to strtod.
double ReadDouble(const char* token) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = token;
    bool negative = *p == '-';
    if (negative || *p == '+') ++p;
    uint64_t digits = 0; // wraps harmlessly past 15 digits, where strtod takes over
    int32_t count = 0, decimals = -1;
    for (;; ++p) {
        if (DigitValue(*p) <= 9) {
            digits = digits * 10 + DigitValue(*p);
            ++count;
            if (decimals >= 0) ++decimals;
        } else if (*p == '.' && decimals < 0) {
            decimals = 0;
        } else {
            break;
        }
    }
    bool plain = count > 0 && count <= 15 && *p != 'e' && *p != 'E' && *p != 'x' && *p != 'X';
    if (!plain) return std::strtod(token, nullptr);
    double value = double(digits) / kPowers[decimals > 0 ? decimals : 0];
    return negative ? -value : value;
}

// The string of a literal; record and units live in the code arena.
WString* DecodeStringLiteral(CodeArena& arena, const char* bytes, int32_t n, bool empty) {
    WString* text = new (arena.Allocate(sizeof(WString))) WString;
    if (empty || n == 0) return text;
    // A byte gives at most one unit; an ASCII byte is its own.
    char16_t* units = static_cast<char16_t*>(arena.Allocate((size_t(n) + 1) * sizeof(char16_t)));
    unsigned char seen = 0;
    for (int32_t i = 0; i < n; ++i) {
        unsigned char byte = static_cast<unsigned char>(bytes[i]);
        seen |= byte;
        units[i] = byte;
    }
    int32_t count = seen < 0x80 ? n : platform::Utf8ToUtf16(bytes, n, units, n);
    units[count] = 0;
    text->buffer = units;
    text->length = count;
    text->capacity = count;
    return text;
}

// A COM member name, widened byte by byte, in the code arena.
char16_t* WidenName(CodeArena& arena, const char* name) {
    size_t n = std::strlen(name);
    char16_t* wide = static_cast<char16_t*>(arena.Allocate((n + 1) * sizeof(char16_t)));
    for (size_t i = 0; i <= n; ++i)
        wide[i] = char16_t(static_cast<unsigned char>(name[i]));
    return wide;
}

// The local that an instruction names (one that UsesLocal).
int32_t LocalIndex(const Instruction& ins) {
    if (ins.opcode >= kOp_inc_0 && ins.opcode <= kOp_inc_9) return ins.opcode - kOp_inc_0;
    if (ins.opcode == kOp_inc || ins.opcode == kOp_dec) return ins.operand.i32 & 0xFF;
    return ins.operand.i32;
}

// The instruction raises `text` when it runs instead of doing what it was
// written for: the code after it was written for that, and must not run on
// without it.
void Refuse(CodeStore& code, Instruction& ins, const char* text) {
    ins.operand.i64 = 0;
    ins.operand.i32 = ins.opcode;
    ins.opcode = kOpRefused;
    ins.operand.name = code.arena.CopyText(text);
}

// Locals are reached by index without a check when the code runs, so an
// instruction naming a local its method does not have, a string instruction
// on a local that holds no string, or a store of anything else into a
// string local (which holds the address of its string), is refused. Its
// report waits for the others that the resolution after the last section
// makes, in list order.
void CheckLocal(CodeStore& code, Instruction& ins, const Instruction* header) {
    const InstructionInfo& info = Info(ins.opcode);
    if (!info.UsesLocal()) return;
    int32_t index = LocalIndex(ins);
    const MethodSignature* signature = header ? header->signature() : nullptr;
    int32_t count = signature ? signature->var_counts : 0;
    const char* error = "Undefined local %d";
    if (index >= 0 && index < count) {
        bool stringLocal = signature->var_types[index] == 's';
        if (info.local == 's' && !stringLocal)
            error = "Local %d is not a string";
        else if (stringLocal && info.Has(kFlagWritesLocal) && info.local != 's')
            error = "Local %d is a string";
        else
            return;
    }
    code.reports.push_back({int32_t(&ins - code.head), error, index, ins.line});
    char text[48];
    std::snprintf(text, sizeof text, error, int(index));
    Refuse(code, ins, text);
}

// A jump's operand n counts from its method's header; the target must lie
// in the method, before the next header or the list's end, which `end` is.
// A jump out of range goes to the list's final empty instruction, which ends
// the method; that is known after the last section.
void CloseMethod(CodeStore& code, int32_t end) {
    Instruction* header = code.head + code.method_header;
    for (int32_t at : code.open_jumps) {
        Instruction& ins = code.head[at];
        int32_t n = ins.operand.i32;
        Instruction* target = n <= 0 ? header : n < end - code.method_header ? header + n : nullptr;
        if (!target) {
            code.reports.push_back({at, "Jump target %d out of range", n, ins.line});
            code.far_jumps.push_back(at);
        }
        ins.operand.i64 = 0;
        ins.operand.target = target;
    }
    code.open_jumps.clear();
}

struct Assembler {
    Program& program;
    Tokenizer& tokens;
    CodeStore& code;

    // The operand word of an instruction; a missing one is reported.
    const char* Operand(const Instruction& ins, const char* mnemonic) {
        if (tokens.line_ended) {
            ReportErrorf(11, "Missing operand of '%s' at line %d", mnemonic, int(ins.line));
            return "";
        }
        tokens.Next();
        return tokens.token;
    }

    void Literal(Instruction& ins, const char* mnemonic) {
        switch (ins.opcode) {
        case kOp_ldint:
            ins.operand.i32 = int32_t(ReadIntegerLiteral(Operand(ins, mnemonic)));
            break;
        case kOp_ldlong: ins.operand.i64 = ReadIntegerLiteral(Operand(ins, mnemonic)); break;
        case kOp_ldstr: {
            if (tokens.line_ended) {
                ins.ref = DecodeStringLiteral(code.arena, Operand(ins, mnemonic), 0, true);
                break;
            }
            tokens.quoted = true;
            tokens.Next();
            tokens.quoted = false;
            ins.ref = DecodeStringLiteral(code.arena, tokens.token, tokens.token_length,
                                          tokens.empty_quoted);
            break;
        }
        case kOp_lddbl:
            tokens.SetSplit(kSplitDot, false);
            ins.operand.f64 = ReadDouble(Operand(ins, mnemonic));
            tokens.SetSplit(kSplitDot, true);
            break;
        default: break; // ldvlong reads nothing
        }
    }

    void FieldOffset(Instruction& ins) {
        if (tokens.line_ended) return;
        tokens.Next();
        const char* className = tokens.token;
        const char* fieldName = tokens.Word();
        ClassDef* cls = program.classes->Find(NameHash(className));
        FieldDef* field = FindField(
            cls, [&](const FieldDef& f) { return std::strcmp(f.name, fieldName) == 0; }, false);
        if (field) {
            ins.operand.i32 = field->address;
            return;
        }
        if (!cls)
            ReportErrorf(11, "Undefined class '%s' at line %d", className, int(ins.line));
        else
            ReportErrorf(11, "Undefined field '%s.%s' at line %d", className, fieldName,
                         int(ins.line));
        // Offset 0 would reach the class pointer.
        std::string text = std::string("Undefined field '") + className + "." + fieldName + "'";
        Refuse(code, ins, text.c_str());
    }

    // The header text of a method is read by Header and not kept.
    void Decode(Instruction& ins, const MnemonicRow& row, const char*& headerText) {
        switch (row.kind) {
        case kOperandMethod:
            // The hash waits in the operand for the call's resolution.
            ins.operand.name = code.arena.CopyText(Operand(ins, row.mnemonic));
            ins.operand.hash = NameHash(ins.operand.name);
            break;
        case kOperandMember: {
            const char* first = Operand(ins, row.mnemonic);
            if (ins.opcode == kOp_method) {
                // Until Header moves it into the signature.
                ins.operand.name = code.arena.CopyText(first);
                headerText = tokens.Word();
            } else {
                ins.operand.name = code.arena.CopyPair(first, tokens.Word());
            }
            break;
        }
        case kOperandLiteral: Literal(ins, row.mnemonic); break;
        case kOperandHashedName:
            ins.operand.name = code.arena.CopyText(Operand(ins, row.mnemonic));
            ins.operand.hash = NameHash(ins.operand.name);
            break;
        case kOperandInteger:
            ins.operand.i32 = ToInt(Operand(ins, row.mnemonic));
            // inc 0 to inc 8 have instructions of their own.
            if (ins.opcode == kOp_inc && ins.operand.i32 >= 0 && ins.operand.i32 <= 8)
                ins.opcode = kOp_inc_0 + ins.operand.i32;
            break;
        case kOperandComName:
            ins.ref = WidenName(code.arena, Operand(ins, row.mnemonic));
            ins.operand.i32 = ToInt(tokens.Word());
            break;
        case kOperandArgument: ins.operand.i32 = ToInt(Operand(ins, row.mnemonic)); break;
        case kOperandField: FieldOffset(ins); break;
        case kOperandSize: {
            const char* name = Operand(ins, row.mnemonic);
            ClassDef* cls = program.classes->Find(NameHash(name));
            ins.operand.i32 = cls ? cls->size : BuiltinTypeSize(name);
            break;
        }
        default: break;
        }
    }

    // A count beyond the locals would build frames over foreign stack slots.
    static int32_t ParameterCount(const Instruction& ins, const char* text, int32_t length,
                                  int32_t letters) {
        if (length <= kHeaderParams) return 0;
        long count = std::strtol(text + kHeaderParams, nullptr, 16);
        if (count >= 0 && count <= letters) return int32_t(count);
        ReportErrorf(11, "Parameter count %ld out of range at line %d", count, int(ins.line));
        return count < 0 ? 0 : letters;
    }

    void Header(Instruction& ins, const char* text) {
        char* name = ins.operand.name;
        int32_t length = int32_t(std::strlen(text));
        if (length < kHeaderFixed || std::strncmp(text, "[f:", 3) != 0 || text[length - 1] != ']')
            ReportErrorf(11, "Malformed method header '%s.%s' at line %d", name, text,
                         int(ins.line));
        int32_t letters = length > kHeaderFixed ? length - kHeaderFixed : 0;
        if (letters > 0x7FFF) letters = 0x7FFF;
        // The letters follow the record in the arena.
        void* block = code.arena.Allocate(sizeof(MethodRecord) + size_t(letters) + 1);
        MethodRecord* record = new (block) MethodRecord{{}, name};
        MethodSignature* signature = &record->signature;
        signature->flag = length > kHeaderFlag ? uint8_t(text[kHeaderFlag] - '0') : 0;
        signature->type = length > kHeaderReturn ? text[kHeaderReturn] : 'n';
        signature->var_counts = int16_t(letters);
        signature->var_types = reinterpret_cast<char*>(record + 1);
        if (letters > 0) std::memcpy(signature->var_types, text + kHeaderLetters, size_t(letters));
        signature->var_types[letters] = 0;
        ins.operand.plan = nullptr;
        ins.operand.parameters = int16_t(ParameterCount(ins, text, length, letters));
        ins.operand.string_locals =
            int16_t(std::count(signature->var_types, signature->var_types + letters, 's'));
        ins.ref = signature;
        MethodInfo* info = code.AddMethod(&ins);
        FileUnderClass(ins, *info);
    }

    // "Class::Method" goes into its class's method list as well.
    void FileUnderClass(const Instruction& ins, MethodInfo& info) {
        const char* name = ins.name();
        const char* colon = std::strchr(name, ':');
        if (!colon) return;
        char className[kNamePart + 1] = {0};
        std::strncpy(className, name, std::min(size_t(colon - name), kNamePart));
        const char* method = colon[1] == ':' ? colon + 2 : colon + 1;
        char methodName[kNamePart + 1] = {0};
        std::strncpy(methodName, method, kNamePart);
        ClassDef* cls = program.classes->Find(NameHash(className));
        if (!cls) return;
        info.name_hash = NameHash(methodName);
        cls->methods->Push(&info);
    }

    // One line; false when the text is exhausted.
    void Line() {
        const char* mnemonic = tokens.token;
        const MnemonicRow* row = program.mnemonics->Find(mnemonic, tokens.token_length);
        if (!row) {
            if (!(tokens.at_end && mnemonic[0] == 0))
                ReportErrorf(11, "Unknown instruction '%s' at line %d", mnemonic,
                             int(tokens.line_count));
            tokens.SkipLine();
            return;
        }
        Instruction& ins = *code.current;
        ins.opcode = row->opcode;
        ins.line = tokens.line_count;
        const char* headerText = "";
        Decode(ins, *row, headerText);
        if (ins.opcode == kOp_method) Header(ins, headerText);
        Note(ins);
        tokens.SkipLine();
        code.AppendEmpty();
    }

    // Checks the instruction's local while it is at hand, and notes what
    // can be resolved only after the last section.
    void Note(Instruction& ins) {
        int32_t at = int32_t(&ins - code.head);
        bool inMethod = code.method_header >= 0;
        CheckLocal(code, ins, inMethod ? code.head + code.method_header : nullptr);
        const InstructionInfo& info = Info(ins.opcode);
        if (ins.opcode == kOp_method) {
            if (inMethod) CloseMethod(code, at);
            code.method_header = at;
        } else if (info.Has(kFlagJump)) {
            if (inMethod) {
                code.open_jumps.push_back(at);
            } else {
                code.reports.push_back(
                    {at, "Jump target %d out of range", ins.operand.i32, ins.line});
                code.far_jumps.push_back(at);
                ins.operand.i64 = 0;
            }
        } else if (info.kind == kOperandMethod) {
            code.calls.push_back(at);
        } else if (info.Has(kFlagByName)) {
            code.bindings.push_back(at);
        }
    }
};

} // namespace

void AssembleSource(Program& program, Tokenizer& tokens) {
    Assembler assembler{program, tokens, *program.code};
    for (;;) {
        if (tokens.token[0] == '[' && std::strcmp(tokens.token, "[/SOURCE]") == 0) {
            program.code->current->opcode = kOpNone;
            if (!tokens.at_end) tokens.Next();
            return;
        }
        assembler.Line();
        if (tokens.at_end) return;
        tokens.Next();
    }
}

namespace {

// The calls are resolved in list order; each instruction and the index slot
// of its call lie elsewhere in memory, so they are fetched ahead of their
// turn.
void ResolveCalls(CodeStore& code) {
    constexpr size_t kInstructionsAhead = 16, kSlotsAhead = 8;
    const std::vector<int32_t>& calls = code.calls;
    for (size_t next = 0; next < calls.size(); ++next) {
        if (next + kInstructionsAhead < calls.size())
            __builtin_prefetch(code.head + calls[next + kInstructionsAhead], 1);
        if (next + kSlotsAhead < calls.size())
            code.by_hash.Prefetch(code.head[calls[next + kSlotsAhead]].operand.hash);
        Instruction& ins = code.head[calls[next]];
        MethodInfo* method = ins.operand.name ? code.by_hash.Find(ins.operand.hash) : nullptr;
        ins.operand.method = method ? method->line : nullptr;
    }
}

} // namespace

void ResolveTargets(Program& program) {
    CodeStore& code = *program.code;
    if (!code.head) return;
    if (code.method_header >= 0) CloseMethod(code, int32_t(code.current - code.head) + 1);
    for (int32_t at : code.far_jumps)
        code.head[at].operand.target = code.current;
    ResolveCalls(code);
    // Locals and jumps are reported in list order.
    std::stable_sort(
        code.reports.begin(), code.reports.end(),
        [](const CodeStore::Report& a, const CodeStore::Report& b) { return a.index < b.index; });
    for (const CodeStore::Report& report : code.reports) {
        char text[48];
        std::snprintf(text, sizeof text, report.format, int(report.value));
        ReportErrorf(11, "%s at line %d", text, int(report.line));
    }
    std::vector<int32_t>().swap(code.calls);
    std::vector<int32_t>().swap(code.far_jumps);
    std::vector<CodeStore::Report>().swap(code.reports);
}

} // namespace zor
