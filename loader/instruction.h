// One decoded instruction of the single instruction list, and the method
// records built from method headers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/records.h"

namespace zor {

struct EntryPlan;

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

// CMethodInfo: a method index entry.
struct MethodInfo {
    char* name; // the header's name, not a copy
    uint32_t hash;
    uint32_t name_hash; // of the part after "::", 0 for global methods
    MethodHeader* line;
};

// Programs see the first two fields of a header as CMethodLine.
struct Instruction {
    int32_t line;
    void* ref;
    int32_t opcode;
    Operand operand;
    char* name; // in the code store's arena
    union {
        char* member;          // in the code store's arena
        const EntryPlan* plan; // a method header's, set with `handler` (vm)
    };
    Instruction* next;
    // What the interpreter runs here, set before the first run: while the
    // code is prepared, `exec`, the opcode or the code of a fused group of
    // instructions that begins here; then `handler`, the address where the
    // interpreter's loop runs that code, through which dispatch jumps.
    union {
        int32_t exec;
        const void* handler;
    };

    MethodSignature* signature() const { return static_cast<MethodSignature*>(ref); }
    int32_t parameterCount() const { return operand.i32; }
    int32_t stringLocalCount() const { return operand.high; }
};

static_assert(offsetof(Instruction, line) == 0 && offsetof(Instruction, ref) == 4,
              "CMethodLine layout");
static_assert(sizeof(MethodSignature) == 8 && offsetof(MethodSignature, flag) == 1 &&
                  offsetof(MethodSignature, var_counts) == 2 &&
                  offsetof(MethodSignature, var_types) == 4,
              "CMethod layout");
static_assert(sizeof(MethodInfo) == 16 && offsetof(MethodInfo, hash) == 4 &&
                  offsetof(MethodInfo, name_hash) == 8 && offsetof(MethodInfo, line) == 12,
              "CMethodInfo layout");

} // namespace zor
