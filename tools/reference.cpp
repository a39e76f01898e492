#include "tools/reference.h"

#include "loader/opcodes.h"

namespace zor {

namespace {

const char* OperandText(const InstructionInfo& info) {
    if (info.kind == kOperandInteger && info.Has(kFlagJump))
        return "a jump target: `@label`, or an index from the method's header";
    if (info.kind == kOperandInteger && info.UsesLocal()) return "a local's index";
    switch (info.kind) {
    case kOperandNone: return "";
    case kOperandMethod: return "`Class::Method` or a global method's name";
    case kOperandMember: return "`Class.Member`";
    case kOperandLiteral: return "a number or a string literal";
    case kOperandHashedName: return "a name";
    case kOperandInteger: return "a decimal integer";
    case kOperandComName: return "`Name.count`";
    case kOperandArgument: return "a decimal integer";
    case kOperandField: return "`Class.Field`";
    case kOperandSize: return "a class or a built-in type";
    }
    return "";
}

std::string Count(int8_t n) {
    if (n == kEffectByOperand) return "by its operand";
    if (n == kEffectDynamic) return "at run time";
    return std::to_string(n);
}

std::string Notes(const InstructionInfo& info) {
    std::string notes;
    auto add = [&](const char* note) { notes += (notes.empty() ? "" : ", ") + std::string(note); };
    if (info.Has(kFlagJump)) add("jumps");
    if (info.Has(kFlagCallLike)) add("may run program code");
    if (info.Has(kFlagMayRaise)) add("may raise an error");
    if (info.Has(kFlagEnds)) add("ends the method");
    if (info.local == '#')
        add("a local of any letter but `s`");
    else if (info.local == '?')
        add("a local of any letter");
    else if (info.local)
        add((std::string("a local of letter `") + info.local + "`").c_str());
    return notes;
}

// A table cell: the pipe is the only character that would end it early.
std::string Cell(const std::string& text) {
    std::string cell;
    for (char c : text)
        cell += c == '|' ? std::string("\\|") : std::string(1, c);
    return cell;
}

} // namespace

std::string ReferenceText() {
    std::string text =
        "# Zor language reference\n\n"
        "Made by `zortool reference docs/reference.md` from the runtime's own tables; a test\n"
        "fails when this file and the tables differ.\n\n"
        "## Instructions\n\n"
        "Stack effects read \"before -> after\" with the top on the right: \"a b -> a+b\" pops b,\n"
        "then a, and pushes the result. n is the operand: a local's index, a literal, or the\n"
        "instruction a jump goes to; f is a field offset. obj is popped as a pointer and must not\n"
        "be null. Pops and pushes count values; \"by its operand\" is the called method's or\n"
        "procedure's parameters and result, \"at run time\" what only the run knows.\n\n"
        "| opcode | instruction | operand | pops | pushes | meaning | notes |\n"
        "|---:|---|---|---|---|---|---|\n";
    for (int32_t opcode = 1; opcode < kOpCount; ++opcode) {
        const InstructionInfo& info = Info(opcode);
        text += "| " + std::to_string(opcode) + " | `" + info.mnemonic + "` | " +
                Cell(OperandText(info)) + " | " + Count(info.pops) + " | " + Count(info.pushes) +
                " | " + Cell(info.meaning) + " | " + Cell(Notes(info)) + " |\n";
    }
    return text;
}

} // namespace zor
