#include "tools/stack_check.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "loader/instruction.h"
#include "loader/opcodes.h"
#include "loader/program.h"
#include "loader/tables.h"
#include "stdlib/std_dispatch.h"

namespace zor {

namespace {

constexpr int32_t kUnknown = -1;

// What an instruction pops and pushes, where the table or its operand says.
struct Effect {
    int32_t pops = 0, pushes = 0;
    bool known = true;
};

int32_t Result(const MethodHeader* method) {
    return method->signature()->type == 'n' ? 0 : 1;
}

// A native procedure pops a value for each letter that has a native form.
int32_t NativeArguments(const ProcDef& proc) {
    int32_t count = 0;
    for (int32_t i = 0; i <= proc.last_param; ++i)
        count += std::strchr("bceimfdpsnv", proc.param_letters[i]) != nullptr;
    return count;
}

// The arguments of a class's construction: its constructor's parameters;
// an internal class takes what its native creation reads.
bool ConstructorArguments(const ClassDef* cls, int32_t& count) {
    if (!cls || cls->internal_class) return false;
    count = cls->is_struct || !cls->constructor ? 0 : cls->constructor->parameterCount();
    return true;
}

Effect EffectOf(const Instruction& ins) {
    const InstructionInfo& info = Info(ins.opcode);
    Effect effect{info.pops, info.pushes, true};
    if (info.pops == kEffectDynamic || info.pushes == kEffectDynamic) return {0, 0, false};
    if (info.pops != kEffectByOperand && info.pushes != kEffectByOperand) return effect;
    switch (ins.opcode) {
    case kOp_callmtd:
    case kOp_call:
        if (!ins.operand.method) return {0, 0, false};
        return {ins.operand.method->parameterCount() + (ins.opcode == kOp_call),
                Result(ins.operand.method), true};
    case kOp_libproc:
        if (!ins.proc()) return {0, 0, false};
        return {NativeArguments(*ins.proc()), ins.proc()->has_result ? 1 : 0, true};
    case kOp_newobj:
    case kOp_create:
    case kOp_throw: {
        int32_t arguments;
        if (!ConstructorArguments(ins.cls(), arguments)) return {0, 0, false};
        return {arguments, ins.opcode == kOp_newobj, true};
    }
    case kOp_callstd: {
        // An unknown name does nothing, and is reported as unknown.
        const StdEntry* row = FindStandardEntry(ins.operand.hash);
        if (!row || !row->EffectKnown()) return {0, 0, false};
        return {row->Pops(), row->Pushes(), true};
    }
    default: return {0, 0, false};
    }
}

// The mnemonic, with the function's name for a callstd.
std::string Named(const Instruction& ins) {
    std::string text = Info(ins.opcode).mnemonic;
    if (ins.opcode == kOp_callstd && ins.name()) text += std::string(" ") + ins.name();
    return text;
}

// One method's instructions, followed from its header with the depth that
// reaches each.
struct MethodCheck {
    const MethodHeader& header;
    std::vector<StackFinding>& findings;
    std::unordered_map<const Instruction*, int32_t> depths;
    std::vector<const Instruction*> work;

    void Warn(const Instruction* at, const std::string& message) {
        findings.push_back({at, message});
    }

    // The depth `depth` reaches `ins`; known depths that differ are reported
    // once, and the first stays.
    void Reach(const Instruction* ins, int32_t depth, const Instruction* from) {
        if (!ins) return;
        auto [it, first] = depths.emplace(ins, depth);
        if (first) {
            work.push_back(ins);
            return;
        }
        if (it->second == kUnknown && depth != kUnknown) {
            it->second = depth;
            work.push_back(ins);
        } else if (depth != kUnknown && it->second != depth) {
            Warn(from, "the stack holds " + std::to_string(depth) + " value" +
                           (depth == 1 ? "" : "s") + " here but " + std::to_string(it->second) +
                           " where the paths meet");
        }
    }

    void EndsWithout(const Instruction& at) {
        if (Result(&header))
            Warn(&at, std::string("the method ends without the result its return letter '") +
                          header.signature()->type + "' asks for");
    }

    void Step(const Instruction& ins, int32_t depth) {
        // The list's final empty instruction: a jump out of the method, which
        // the load check reports as such.
        if (ins.opcode == kOpNone && !ins.next()) return;
        if (ins.opcode == kOp_method) {
            // A jump to the method's own header goes on after it; running
            // into the next header ends the method.
            if (&ins == &header) return Reach(ins.next(), depth, &ins);
            return EndsWithout(ins);
        }
        Effect effect = EffectOf(ins);
        int32_t after = kUnknown;
        if (effect.known && depth != kUnknown) {
            if (effect.pops > depth) {
                Warn(&ins, Named(ins) + " takes " + std::to_string(effect.pops) + " value" +
                               (effect.pops == 1 ? "" : "s") + " from a stack that holds " +
                               std::to_string(depth));
            } else {
                after = depth - effect.pops + effect.pushes;
            }
        }
        switch (ins.opcode) {
        case kOp_ret:
        case kOp_abort: return EndsWithout(ins);
        case kOp_return:
            if (!Result(&header))
                Warn(&ins, "the method returns a value, but its return letter is 'n'");
            return;
        case kOp_throw: return;
        case kOp_jmp:
        case kOp_catch: return Reach(ins.operand.target, after, &ins);
        case kOp_try:
            // The handler starts with whatever the protected code left.
            Reach(ins.operand.target, kUnknown, &ins);
            break;
        case kOp_cmp:
        case kOp_cmpjmp: Reach(ins.operand.target, after, &ins); break;
        default: break;
        }
        Reach(ins.next(), after, &ins);
    }

    void Run() {
        Reach(header.next(), 0, &header);
        while (!work.empty()) {
            const Instruction* ins = work.back();
            work.pop_back();
            Step(*ins, depths[ins]);
        }
    }
};

} // namespace

std::vector<StackFinding> CheckStacks(const Program& program) {
    std::vector<StackFinding> findings;
    for (const Instruction* ins = program.code->head; ins; ins = ins->next())
        if (ins->opcode == kOp_method) MethodCheck{*ins, findings, {}, {}}.Run();
    return findings;
}

} // namespace zor
