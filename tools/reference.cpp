#include "tools/reference.h"

#include "loader/opcodes.h"
#include "stdlib/std_dispatch.h"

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

const char* ArgumentText(char letter) {
    switch (letter) {
    case 'i': return "int";
    case 'd': return "double";
    case 'l': return "long";
    case 'b': return "bool";
    case 'p': return "pointer";
    case 's': return "string";
    case 'r': return "ref string";
    case 'v': return "any value";
    case 'I': return "int, in place";
    case 'S': return "string, in place";
    case 'V': return "any value, in place";
    case 'm': return "the member's value";
    case '*': return "the callee's arguments";
    }
    return "?";
}

std::string Arguments(const char* letters) {
    std::string text;
    for (const char* c = letters; *c; ++c)
        text += (c == letters ? "" : ", ") + std::string(ArgumentText(*c));
    return text;
}

std::string ResultText(char result) {
    if (result == '-') return "";
    if (result == '?') return "what the member, method or procedure gives";
    return ArgumentText(result);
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
    text += "\n## Standard functions\n\n"
            "`callstd NAME` runs the standard function of that name. The arguments are pushed\n"
            "in source order (the last on top) and popped last first, each converted to its\n"
            "kind; a function with a result pushes it. An argument *in place* is not popped: its\n"
            "slot becomes the result. A *ref string* is a pointer to a string local, as `ldref`\n"
            "pushes it: the function reads or writes that variable.\n\n"
            "| function | arguments | result |\n"
            "|---|---|---|\n";
    for (const StdFamily& family : StandardFamilies())
        for (int32_t i = 0; i < family.count; ++i) {
            const StdEntry& entry = family.entries[i];
            text += std::string("| `") + entry.name + "` | " + Cell(Arguments(entry.args)) + " | " +
                    Cell(ResultText(entry.result)) + " |\n";
        }
    return text;
}

} // namespace zor
