#include <algorithm>
#include <cstdlib>
#include <cstring>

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

int32_t ToInt(const char* text) {
    return int32_t(std::strtol(text, nullptr, 10));
}

// "0x" prefix: unsigned hexadecimal up to 64 bits; otherwise signed decimal,
// saturating at the 64-bit limits.
int64_t ReadIntegerLiteral(const char* token) {
    if (token[0] && token[1] == 'x') return int64_t(std::strtoull(token + 2, nullptr, 16));
    return std::strtoll(token, nullptr, 10);
}

WString* DecodeStringLiteral(const char* bytes, bool empty) {
    WString* text = new WString;
    int32_t n = int32_t(std::strlen(bytes));
    if (empty || n == 0) return text;
    char16_t* units = static_cast<char16_t*>(std::malloc((size_t(n) + 1) * sizeof(char16_t)));
    int32_t count = platform::Utf8ToUtf16(bytes, n, units, n);
    units[count] = 0;
    text->AppendUnits(units, count);
    std::free(units);
    return text;
}

char16_t* WidenName(const char* name) {
    size_t n = std::strlen(name);
    char16_t* wide = static_cast<char16_t*>(std::malloc((n + 1) * sizeof(char16_t)));
    for (size_t i = 0; i <= n; ++i)
        wide[i] = char16_t(static_cast<unsigned char>(name[i]));
    return wide;
}

struct Assembler {
    Program& program;
    Tokenizer& tokens;
    CodeStore& code;

    // The operand word of an instruction; a missing one is reported.
    const char* Operand(const Instruction& ins, const char* mnemonic) {
        if (tokens.lineEnded) {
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
            if (tokens.lineEnded) {
                ins.ref = DecodeStringLiteral(Operand(ins, mnemonic), true);
                break;
            }
            tokens.quoted = true;
            tokens.Next();
            tokens.quoted = false;
            ins.ref = DecodeStringLiteral(tokens.token, tokens.emptyQuoted);
            break;
        }
        case kOp_lddbl:
            tokens.splitDot = false;
            ins.operand.f64 = std::strtod(Operand(ins, mnemonic), nullptr);
            tokens.splitDot = true;
            break;
        default: break; // ldvlong reads nothing
        }
    }

    void FieldOffset(Instruction& ins) {
        if (tokens.lineEnded) return;
        tokens.Next();
        const char* className = tokens.token;
        const char* fieldName = tokens.Word();
        ClassDef* cls = program.classes->Find(NameHash(className));
        FieldDef* field = FindMember(
            cls, &ClassDef::fields,
            [&](const FieldDef& f) { return std::strcmp(f.name, fieldName) == 0; }, false);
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
        ins.operand.i32 = ins.opcode;
        ins.opcode = kOpUnresolvedField;
        ins.name = CopyText(className);
        ins.member = CopyText(fieldName);
    }

    void Decode(Instruction& ins, const MnemonicRow& row) {
        switch (row.kind) {
        case kOperandMethod: ins.name = CopyText(Operand(ins, row.mnemonic)); break;
        case kOperandMember:
            ins.name = CopyText(Operand(ins, row.mnemonic));
            ins.member = CopyText(tokens.Word());
            break;
        case kOperandLiteral: Literal(ins, row.mnemonic); break;
        case kOperandHashedName:
            ins.name = CopyText(Operand(ins, row.mnemonic));
            ins.operand.hash = NameHash(ins.name);
            break;
        case kOperandInteger:
            ins.operand.i32 = ToInt(Operand(ins, row.mnemonic));
            // inc 0 to inc 8 have instructions of their own.
            if (ins.opcode == kOp_inc && ins.operand.i32 >= 0 && ins.operand.i32 <= 8)
                ins.opcode = kOp_inc_0 + ins.operand.i32;
            break;
        case kOperandComName:
            ins.ref = WidenName(Operand(ins, row.mnemonic));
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

    void Header(Instruction& ins) {
        const char* text = ins.member ? ins.member : "";
        int32_t length = int32_t(std::strlen(text));
        if (length < kHeaderFixed || std::strncmp(text, "[f:", 3) != 0 || text[length - 1] != ']')
            ReportErrorf(11, "Malformed method header '%s.%s' at line %d", ins.name, text,
                         int(ins.line));
        MethodSignature* signature = new MethodSignature{};
        signature->flag = length > kHeaderFlag ? uint8_t(text[kHeaderFlag] - '0') : 0;
        signature->type = length > kHeaderReturn ? text[kHeaderReturn] : 'n';
        int32_t letters = length > kHeaderFixed ? length - kHeaderFixed : 0;
        if (letters > 0x7FFF) letters = 0x7FFF;
        signature->var_counts = int16_t(letters);
        signature->var_types = static_cast<char*>(std::malloc(size_t(letters) + 1));
        if (letters > 0) std::memcpy(signature->var_types, text + kHeaderLetters, size_t(letters));
        signature->var_types[letters] = 0;
        ins.operand.i32 = ParameterCount(ins, text, length, letters);
        // The operand's high word counts the string locals, so that frames
        // of methods without any skip looking for them.
        ins.operand.high =
            int32_t(std::count(signature->var_types, signature->var_types + letters, 's'));
        ins.ref = signature;
        MethodInfo* info = code.AddMethod(&ins);
        std::free(ins.member);
        ins.member = nullptr;
        FileUnderClass(ins, *info);
    }

    // "Class::Method" goes into its class's method list as well.
    void FileUnderClass(const Instruction& ins, MethodInfo& info) {
        const char* colon = std::strchr(ins.name, ':');
        if (!colon) return;
        char className[kNamePart + 1] = {0};
        std::strncpy(className, ins.name, std::min(size_t(colon - ins.name), kNamePart));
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
        const MnemonicRow* row = program.mnemonics->Find(mnemonic);
        if (!row) {
            if (!(tokens.atEnd && mnemonic[0] == 0))
                ReportErrorf(11, "Unknown instruction '%s' at line %d", mnemonic,
                             int(tokens.lineCount));
            tokens.SkipLine();
            return;
        }
        Instruction& ins = *code.current;
        ins.opcode = row->opcode;
        ins.line = tokens.lineCount;
        Decode(ins, *row);
        if (ins.opcode == kOp_method) Header(ins);
        tokens.SkipLine();
        code.AppendEmpty();
    }
};

} // namespace

void AssembleSource(Program& program, Tokenizer& tokens) {
    Assembler assembler{program, tokens, *program.code};
    for (;;) {
        if (std::strcmp(tokens.token, "[/SOURCE]") == 0) {
            program.code->current->opcode = kOpNone;
            if (!tokens.atEnd) tokens.Next();
            return;
        }
        assembler.Line();
        if (tokens.atEnd) return;
        tokens.Next();
    }
}

namespace {

// Whether an instruction names a local, and which.
bool NamedLocal(const Instruction& ins, int32_t& index) {
    switch (ins.opcode) {
    case kOp_inc:
    case kOp_dec: index = ins.operand.i32 & 0xFF; return true;
    case kOp_exc: index = ins.operand.i32; return true;
    default:
        if (ins.opcode >= kOp_inc_0 && ins.opcode <= kOp_inc_9) {
            index = ins.opcode - kOp_inc_0;
            return true;
        }
        index = ins.operand.i32;
        return ins.opcode >= kOp_ldvint && ins.opcode <= kOp_ldref;
    }
}

// Instructions that write something other than a string into their local.
bool StoresNonString(int32_t opcode) {
    return opcode == kOp_inc || opcode == kOp_dec || opcode == kOp_exc ||
           (opcode >= kOp_inc_0 && opcode <= kOp_inc_9) ||
           (opcode >= kOp_stvint && opcode <= kOp_stvbln);
}

// Locals are reached by index without a check when the code runs, so an
// instruction naming a local its method does not have, a string instruction
// on a local that holds no string, or a store of anything else into a
// string local (which holds the address of its string), is reported and
// made empty.
void CheckLocal(Instruction& ins, const Instruction* header) {
    int32_t index;
    if (!NamedLocal(ins, index)) return;
    const MethodSignature* signature = header ? header->signature() : nullptr;
    int32_t count = signature ? signature->var_counts : 0;
    const char* error = "Undefined local %d at line %d";
    if (index >= 0 && index < count) {
        bool stringLocal = signature->var_types[index] == 's';
        bool stringOp = ins.opcode == kOp_ldvstr || ins.opcode == kOp_stvstr;
        if (stringOp && !stringLocal)
            error = "Local %d is not a string at line %d";
        else if (stringLocal && StoresNonString(ins.opcode))
            error = "Local %d is a string at line %d";
        else
            return;
    }
    ReportErrorf(11, error, int(index), int(ins.line));
    ins.opcode = kOpNone;
}

} // namespace

void ResolveTargets(Program& program) {
    CodeStore& code = *program.code;
    Instruction* header = nullptr;
    for (Instruction* ins = code.head; ins; ins = ins->next) {
        CheckLocal(*ins, header);
        switch (ins->opcode) {
        case kOp_method: header = ins; break;
        case kOp_cmp:
        case kOp_jmp:
        case kOp_cmpjmp:
        case kOp_try:
        case kOp_catch: {
            int32_t n = ins->operand.i32;
            Instruction* target = header;
            for (int32_t i = 0; target && i < n; ++i) {
                target = target->next;
                // A target in another method would run with this method's locals.
                if (target && target->opcode == kOp_method) target = nullptr;
            }
            if (!target) {
                // Out of range: the list's final empty instruction, which ends the method.
                ReportErrorf(11, "Jump target %d out of range at line %d", int(n), int(ins->line));
                target = code.current;
            }
            ins->operand.i64 = 0;
            ins->operand.target = target;
            break;
        }
        case kOp_callmtd:
        case kOp_call:
        case kOp_ldftn:
            ins->operand.i64 = 0;
            ins->operand.method = ins->name ? code.FindMethod(ins->name) : nullptr;
            break;
        default: break;
        }
    }
}

} // namespace zor
