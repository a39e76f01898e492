// One decoded instruction of the single instruction list, and the method
// records built from method headers.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "loader/opcodes.h"
#include "loader/records.h"

namespace zor {

struct EntryPlan;
struct ProcDef;
struct WString;

// The 8-byte operand: its meaning depends on the opcode. Four-byte aligned
// on every target, so that records keep one layout (no padding before it).
#pragma pack(push, 4)
union Operand {
    int64_t i64;
    double f64;
    struct {
        int32_t i32;
        int32_t high;
    };
    // A method header's: the parameter count, the count of string locals
    // (so that frames of methods without any skip looking for them), and
    // the entry plan (vm), set with `handler`.
    struct {
        int16_t parameters;
        int16_t string_locals;
        const EntryPlan* plan;
    };
    // An instruction with a name operand (operand kinds 1, 2 and 4, and a
    // refused instruction) keeps it, in the code store's arena, beside the
    // low word's value.
    struct {
        uint32_t low;
        char* name;
    };
    uint32_t hash;
    Instruction* target;  // jumps and handlers, after resolution
    MethodHeader* method; // direct calls and ldftn, after resolution
};
#pragma pack(pop)
static_assert(sizeof(Operand) == 8 && alignof(Operand) == 4, "8-byte operand");

// CMethod: the signature of a method header.
struct MethodSignature {
    char type; // return letter, 'n' for none
    uint8_t flag;
    int16_t var_counts;
    char* var_types; // in the code store's arena: parameter letters, then the locals'
};

// What a header's `ref` points to, in the code store's arena: the signature
// that programs read, then the method's full name for the runtime.
struct MethodRecord {
    MethodSignature signature;
    char* name;
};

// CMethodInfo: a method index entry.
struct MethodInfo {
    char* name; // the header's name, not a copy
    uint32_t hash;
    uint32_t name_hash; // of the part after "::", 0 for global methods
    MethodHeader* line;
};

// Programs see the first two fields of a header as CMethodLine. The
// instructions lie in one block in list order, which ends with the only
// empty instruction (opcode 0): each one's successor is the record behind
// it, and the record is kept small, for a large program has a million.
struct Instruction {
    int32_t line;
    void* ref;
    int32_t opcode;
    Operand operand;
    // What the interpreter runs here, set before the first run: while the
    // code is prepared, `exec`, the opcode or the code of a fused group of
    // instructions that begins here; then `handler`, the address where the
    // interpreter's loop runs that code, through which dispatch jumps.
    union {
        int32_t exec;
        const void* handler;
    };

    // What `ref` holds, by opcode (the views assert it in the checking
    // build). The assembler sets the first three, linking the two after;
    // the code's preparation gives callvirt, callstd and callmtd theirs
    // (vm: CacheOf, BoundStandard, LightPlanOf).
    MethodSignature* signature() const {
        assert(opcode == kOp_method);
        return static_cast<MethodSignature*>(ref);
    }
    const WString* literal() const { // ldstr
        assert(opcode == kOp_ldstr);
        return static_cast<const WString*>(ref);
    }
    const char16_t* member_name() const { // comget, comset: the member, widened
        assert(opcode == kOp_comget || opcode == kOp_comset);
        return static_cast<const char16_t*>(ref);
    }
    const ProcDef* proc() const { // libproc, null when unbound
        assert(opcode == kOp_libproc);
        return static_cast<const ProcDef*>(ref);
    }
    const ClassDef* cls() const { // newobj, create, throw, null when unbound
        assert(opcode == kOp_newobj || opcode == kOp_create || opcode == kOp_throw);
        return static_cast<const ClassDef*>(ref);
    }
    // Whether an instruction that binds by name found what it names.
    bool bound() const {
        assert(Info(opcode).Has(kFlagByName));
        return ref != nullptr;
    }
    int32_t parameterCount() const { return operand.parameters; }
    int32_t stringLocalCount() const { return operand.string_locals; }
    // The name operand (a header's full name); null for an instruction
    // without one. For an instruction with two names (operand kind 2), the
    // second one follows the first's NUL.
    char* name() const {
        if (opcode == kOp_method) return static_cast<const MethodRecord*>(ref)->name;
        OperandKind kind = Info(opcode).kind;
        bool named = kind == kOperandMethod || kind == kOperandMember ||
                     kind == kOperandHashedName || opcode == kOpRefused;
        return named ? operand.name : nullptr;
    }
    const EntryPlan* plan() const {
        assert(opcode == kOp_method);
        return operand.plan;
    }
    // The second name of a two-name instruction, such as the member of
    // callreal; null when the first is.
    const char* member() const {
        assert(Info(opcode).kind == kOperandMember && opcode != kOp_method);
        const char* first = name();
        return first ? first + std::strlen(first) + 1 : nullptr;
    }
    Instruction* next() { return opcode != kOpNone ? this + 1 : nullptr; }
    const Instruction* next() const { return opcode != kOpNone ? this + 1 : nullptr; }
    // A method header's first instruction (its next).
    Instruction* body() {
        assert(opcode == kOp_method);
        return this + 1;
    }
    const Instruction* body() const {
        assert(opcode == kOp_method);
        return this + 1;
    }
};

static_assert(offsetof(Instruction, line) == 0 && offsetof(Instruction, ref) == 4,
              "CMethodLine layout");
static_assert(sizeof(Instruction) == 24, "the record of every instruction stays small");
static_assert(sizeof(MethodSignature) == 8 && offsetof(MethodSignature, flag) == 1 &&
                  offsetof(MethodSignature, var_counts) == 2 &&
                  offsetof(MethodSignature, var_types) == 4,
              "CMethod layout");
static_assert(sizeof(MethodInfo) == 16 && offsetof(MethodInfo, hash) == 4 &&
                  offsetof(MethodInfo, name_hash) == 8 && offsetof(MethodInfo, line) == 12,
              "CMethodInfo layout");

} // namespace zor
