#include "tools/instruction_text.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "base/wstring.h"
#include "loader/instruction.h"
#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "tools/source_map.h"

namespace zor {

std::string PrintableText(const WString& text) {
    std::string out;
    for (int32_t i = 0; i < text.length; ++i) {
        char16_t c = text.buffer[i];
        if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else
            out += "\\u" + std::to_string(unsigned(c));
    }
    return out;
}

std::string Utf8Text(const WString& text) {
    int32_t count = 0;
    char* utf8 = text.ToUtf8(&count);
    std::string narrow(utf8 ? utf8 : "", size_t(utf8 && count > 0 ? count - 1 : 0));
    std::free(utf8);
    return narrow;
}

namespace {

const char* Text(const char* s) {
    return s ? s : "(null)";
}

std::string Literal(const Instruction& ins) {
    char buffer[64];
    if (ins.opcode == kOp_ldstr) return "\"" + PrintableText(*ins.literal()) + "\"";
    if (ins.opcode == kOp_lddbl)
        std::snprintf(buffer, sizeof buffer, "%.17g", ins.operand.f64);
    else if (ins.opcode == kOp_ldlong)
        std::snprintf(buffer, sizeof buffer, "%" PRId64, ins.operand.i64);
    else
        std::snprintf(buffer, sizeof buffer, "%d", int(ins.operand.i32));
    return buffer;
}

// The operand as the image line of the instruction writes it, "" when the
// line is not there or holds no operand.
std::string Written(const Program& program, const SourceMap& source, const Instruction& ins) {
    const std::string* line = source.At(source.LineOf(program, ins));
    std::string mnemonic = MnemonicOf(program, ins);
    if (!line || mnemonic.empty()) return "";
    if (line->compare(0, mnemonic.size() + 1, mnemonic + " ") != 0) return "";
    return line->substr(mnemonic.size() + 1);
}

std::string Target(const Instruction* header, const Instruction* target, bool labels) {
    if (!target) return "-> (none)";
    std::string text = (labels ? "@" : "-> ") + std::to_string(IndexInMethod(header, target));
    if (target->opcode == kOpNone && !target->next()) text += " (end of code)";
    return text;
}

} // namespace

const char* MnemonicOf(const Program& program, const Instruction& ins) {
    int32_t opcode = ins.opcode == kOpRefused ? ins.operand.i32 : ins.opcode;
    const MnemonicRow* row = program.mnemonics->Find(opcode);
    return row ? row->mnemonic : "";
}

int32_t IndexInMethod(const Instruction* header, const Instruction* target) {
    int32_t index = 0;
    for (const Instruction* ins = header; ins; ins = ins->next(), ++index) {
        if (ins == target) return index;
        if (ins != header && ins->opcode == kOp_method) break;
    }
    return -1;
}

std::string OperandText(const Program& program, const SourceMap& source, const Instruction& ins,
                        const Instruction* header, bool labels) {
    if (ins.opcode == kOpRefused) {
        std::string written = Written(program, source, ins);
        return (written.empty() ? "" : written + " ") + "(refused: " + Text(ins.name()) + ")";
    }
    const MnemonicRow* row = program.mnemonics->Find(ins.opcode);
    switch (row ? int(row->kind) : int(kOperandNone)) {
    case kOperandMethod:
        return std::string(Text(ins.name())) + (ins.operand.method ? "" : "  (unresolved)");
    case kOperandMember:
        return ins.opcode == kOp_method ? ""
                                        : std::string(Text(ins.name())) + "." + Text(ins.member());
    case kOperandLiteral: return Literal(ins);
    case kOperandHashedName: return Text(ins.name());
    case kOperandComName: {
        std::string name;
        for (const char16_t* c = ins.member_name(); c && *c; ++c)
            name += char(*c);
        return name + "." + std::to_string(ins.operand.i32);
    }
    case kOperandInteger:
        return IsJumpOpcode(ins.opcode) ? Target(header, ins.operand.target, labels)
                                        : std::to_string(ins.operand.i32);
    case kOperandArgument: return std::to_string(ins.operand.i32);
    case kOperandField: {
        std::string name = Written(program, source, ins);
        return (name.empty() ? "" : name + " ") + "@" + std::to_string(ins.operand.i32);
    }
    case kOperandSize: {
        std::string name = Written(program, source, ins);
        std::string size = std::to_string(ins.operand.i32);
        return name.empty() ? size : name + " (" + size + " bytes)";
    }
    default: return "";
    }
}

} // namespace zor
