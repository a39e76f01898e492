// The instruction set: opcode, mnemonic and operand kind of every
// instruction, in opcode order. Everything that lists instructions (the
// mnemonic table, the interpreter's dispatch) expands this one table.
#pragma once

#include <cstdint>

namespace zor {

// Operand kinds: how the assembler reads an instruction's operand. The
// numbers are fixed; 8 (no operand, as 0) belongs to no instruction.
enum OperandKind : uint8_t {
    kOperandNone = 0,
    kOperandMethod = 1,     // Class::Method or a global name, resolved to its MethodHeader
    kOperandMember = 2,     // Class.Member
    kOperandLiteral = 3,    // a number or string literal
    kOperandHashedName = 4, // a name, kept with its NameHash
    kOperandInteger = 5,    // a decimal integer: a local, a jump target, a handler
    kOperandComName = 6,    // Name.count
    kOperandArgument = 7,   // a decimal integer
    kOperandField = 9,      // Class.Field, resolved to the field's offset
    kOperandSize = 10,      // a class or built-in type, resolved to its size
};

} // namespace zor

// X(opcode, mnemonic, operand kind), and what the instruction does. Stack
// effects read "before -> after" with the top on the right: "a b -> a+b"
// pops b, then a, and pushes the result. n is the operand: a local's index,
// a literal, or the instruction a jump goes to; f is a field offset. obj is
// popped as a pointer and must not be null.
// clang-format off
#define ZOR_INSTRUCTIONS(X)                                                                       \
    X(  1, add,       kOperandNone)       /* a b -> a+b                                        */ \
    X(  2, mul,       kOperandNone)       /* a b -> a*b                                        */ \
    X(  3, sub,       kOperandNone)       /* a b -> a-b                                        */ \
    X(  4, div,       kOperandNone)       /* a b -> a/b                                        */ \
    X(  5, inc,       kOperandInteger)    /* local[n & 0xFF] += 1, low 32 bits                 */ \
    X(  6, inc_0,     kOperandNone)       /* local[0] += 1, low 32 bits                        */ \
    X(  7, inc_1,     kOperandNone)       /* local[1] += 1, low 32 bits                        */ \
    X(  8, inc_2,     kOperandNone)       /* local[2] += 1, low 32 bits                        */ \
    X(  9, inc_3,     kOperandNone)       /* local[3] += 1, low 32 bits                        */ \
    X( 10, inc_4,     kOperandNone)       /* local[4] += 1, low 32 bits                        */ \
    X( 11, inc_5,     kOperandNone)       /* local[5] += 1, low 32 bits                        */ \
    X( 12, inc_6,     kOperandNone)       /* local[6] += 1, low 32 bits                        */ \
    X( 13, inc_7,     kOperandNone)       /* local[7] += 1, low 32 bits                        */ \
    X( 14, inc_8,     kOperandNone)       /* local[8] += 1, low 32 bits                        */ \
    X( 15, inc_9,     kOperandNone)       /* local[9] += 1, low 32 bits                        */ \
    X( 16, dec,       kOperandInteger)    /* local[n & 0xFF] -= 1, low 32 bits                 */ \
    X( 17, beq,       kOperandNone)       /* a b -> a==b                                       */ \
    X( 18, bne,       kOperandNone)       /* a b -> a!=b                                       */ \
    X( 19, bgt,       kOperandNone)       /* a b -> a>b                                        */ \
    X( 20, blt,       kOperandNone)       /* a b -> a<b                                        */ \
    X( 21, bge,       kOperandNone)       /* a b -> a>=b                                       */ \
    X( 22, ble,       kOperandNone)       /* a b -> a<=b                                       */ \
    X( 23, or,        kOperandNone)       /* a b -> a||b, both converted to bool               */ \
    X( 24, and,       kOperandNone)       /* a b -> a&&b, both converted to bool               */ \
    X( 25, shl,       kOperandNone)       /* a b -> a<<b                                       */ \
    X( 26, shr,       kOperandNone)       /* a b -> a>>b, arithmetic                           */ \
    X( 27, rem,       kOperandNone)       /* a b -> a%b                                        */ \
    X( 28, bor,       kOperandNone)       /* a b -> a|b                                        */ \
    X( 29, bxor,      kOperandNone)       /* a b -> a^b                                        */ \
    X( 30, band,      kOperandNone)       /* a b -> a&b                                        */ \
    X( 31, bnot,      kOperandNone)       /* nothing                                           */ \
    X( 32, cmp,       kOperandInteger)    /* c -> ; jumps to n when c is false                 */ \
    X( 33, jmp,       kOperandInteger)    /* jumps to n                                        */ \
    X( 34, cmpjmp,    kOperandInteger)    /* c -> ; jumps to n when c is true                  */ \
    X( 35, callstd,   kOperandHashedName) /* args -> result of the standard function           */ \
    X( 36, callmtd,   kOperandMethod)     /* args -> result of the method, without self        */ \
    X( 37, libproc,   kOperandHashedName) /* args -> result of the native procedure, if any    */ \
    X( 38, ldpint,    kOperandField)      /* obj -> int32 at obj+f                             */ \
    X( 39, ldplng,    kOperandField)      /* obj -> int64 at obj+f                             */ \
    X( 40, ldpvlg,    kOperandField)      /* obj -> int32 at obj+f                             */ \
    X( 41, ldpptr,    kOperandField)      /* obj -> pointer at obj+f                           */ \
    X( 42, ldpchr,    kOperandField)      /* obj -> uint16 at obj+f                            */ \
    X( 43, ldpbyt,    kOperandField)      /* obj -> int8 at obj+f                              */ \
    X( 44, ldpshrt,   kOperandField)      /* obj -> int16 at obj+f                             */ \
    X( 45, ldpdbl,    kOperandField)      /* obj -> double at obj+f                            */ \
    X( 46, ldpflt,    kOperandField)      /* obj -> float at obj+f, as a double                */ \
    X( 47, ldpbln,    kOperandField)      /* obj -> byte at obj+f, as a bool                   */ \
    X( 48, ldpstr,    kOperandField)      /* obj -> copy of the string held at obj+f           */ \
    X( 49, stpint,    kOperandField)      /* v obj -> ; int32 at obj+f = v                     */ \
    X( 50, stplng,    kOperandField)      /* v obj -> ; int64 at obj+f = v                     */ \
    X( 51, stpvlg,    kOperandField)      /* v obj -> ; int32 at obj+f = v                     */ \
    X( 52, stpptr,    kOperandField)      /* v obj -> ; pointer at obj+f = v                   */ \
    X( 53, stpchr,    kOperandField)      /* v obj -> ; uint16 at obj+f = v                    */ \
    X( 54, stpbyt,    kOperandField)      /* v obj -> ; int8 at obj+f = v                      */ \
    X( 55, stpshrt,   kOperandField)      /* v obj -> ; int16 at obj+f = v                     */ \
    X( 56, stpdbl,    kOperandField)      /* v obj -> ; double at obj+f = v                    */ \
    X( 57, stpflt,    kOperandField)      /* v obj -> ; float at obj+f = v, rounded            */ \
    X( 58, stpbln,    kOperandField)      /* v obj -> ; byte at obj+f = v ? 1 : 0              */ \
    X( 59, stpstr,    kOperandField)      /* v obj -> ; the string held at obj+f = v           */ \
    X( 60, newstr,    kOperandField)      /* obj -> obj; a new empty string's address at obj+f */ \
    X( 61, freestr,   kOperandField)      /* obj -> obj; deletes the string at obj+f, sets 0   */ \
    X( 62, ldvint,    kOperandInteger)    /* -> int32 local[n]                                 */ \
    X( 63, ldvlng,    kOperandInteger)    /* -> int64 local[n]                                 */ \
    X( 64, ldvvlg,    kOperandInteger)    /* -> int32 local[n]                                 */ \
    X( 65, ldvptr,    kOperandInteger)    /* -> pointer local[n]                               */ \
    X( 66, ldvchr,    kOperandInteger)    /* -> uint16 local[n]                                */ \
    X( 67, ldvbyt,    kOperandInteger)    /* -> int8 local[n]                                  */ \
    X( 68, ldvshrt,   kOperandInteger)    /* -> int16 local[n]                                 */ \
    X( 69, ldvdbl,    kOperandInteger)    /* -> double local[n]                                */ \
    X( 70, ldvflt,    kOperandInteger)    /* -> float local[n], as a double                    */ \
    X( 71, ldvbln,    kOperandInteger)    /* -> byte local[n], as a bool                       */ \
    X( 72, ldvstr,    kOperandInteger)    /* -> copy of string local[n]                        */ \
    X( 73, stvint,    kOperandInteger)    /* v -> ; int32 local[n] = v                         */ \
    X( 74, stvlng,    kOperandInteger)    /* v -> ; int64 local[n] = v                         */ \
    X( 75, stvvlg,    kOperandInteger)    /* v -> ; int32 local[n] = v                         */ \
    X( 76, stvptr,    kOperandInteger)    /* v -> ; pointer local[n] = v                       */ \
    X( 77, stvchr,    kOperandInteger)    /* v -> ; uint16 local[n] = v                        */ \
    X( 78, stvbyt,    kOperandInteger)    /* v -> ; int8 local[n] = v                          */ \
    X( 79, stvshrt,   kOperandInteger)    /* v -> ; int16 local[n] = v                         */ \
    X( 80, stvdbl,    kOperandInteger)    /* v -> ; double local[n] = v                        */ \
    X( 81, stvflt,    kOperandInteger)    /* v -> ; float local[n] = v, rounded                */ \
    X( 82, stvbln,    kOperandInteger)    /* v -> ; byte local[n] = v ? 1 : 0                  */ \
    X( 83, stvstr,    kOperandInteger)    /* v -> ; string local[n] = v                        */ \
    X( 84, ldref,     kOperandInteger)    /* -> address of local[n]                            */ \
    X( 85, ldpref,    kOperandField)      /* obj -> obj+f, unchecked                           */ \
    X( 86, ldint,     kOperandLiteral)    /* -> n, an int                                      */ \
    X( 87, ldlong,    kOperandLiteral)    /* -> n, a long                                      */ \
    X( 88, ldvlong,   kOperandLiteral)    /* nothing                                           */ \
    X( 89, ldcnst,    kOperandHashedName) /* -> "\r\n" (crlf), the Application global, or none */ \
    X( 90, ldstr,     kOperandLiteral)    /* -> copy of the string literal                     */ \
    X( 91, lddbl,     kOperandLiteral)    /* -> n, a double                                    */ \
    X( 92, callvirt,  kOperandHashedName) /* args obj -> result of obj's method of that name   */ \
    X( 93, callreal,  kOperandMember)     /* args obj -> result of a pointer class member      */ \
    X( 94, call,      kOperandMethod)     /* args obj -> result of the method, with self = obj */ \
    X( 95, comget,    kOperandComName)    /* args obj -> result of the COM member, if any      */ \
    X( 96, comset,    kOperandComName)    /* arg obj -> puts the COM property                  */ \
    X( 97, ldprp,     kOperandMember)     /* nothing                                           */ \
    X( 98, stprp,     kOperandMember)     /* nothing                                           */ \
    X( 99, ldnpp,     kOperandMember)     /* obj -> a pointer class property                   */ \
    X(100, stnpp,     kOperandMember)     /* value obj -> writes a pointer class property      */ \
    X(101, stevent,   kOperandMember)     /* nothing                                           */ \
    X(102, ldftn,     kOperandMethod)     /* obj -> a new method address of obj and the method */ \
    X(103, ldarg,     kOperandArgument)   /* -> self                                           */ \
    X(104, ldfld,     kOperandMember)     /* obj ->                                            */ \
    X(105, stfld,     kOperandMember)     /* obj ->                                            */ \
    X(106, newstruct, kOperandSize)       /* -> a new zero-filled block of n bytes             */ \
    X(107, newobj,    kOperandHashedName) /* args -> a new object of the class                 */ \
    X(108, newarr,    kOperandHashedName) /* nothing                                           */ \
    X(109, create,    kOperandHashedName) /* args -> ; the base constructor runs on self       */ \
    X(110, sizeof,    kOperandSize)       /* -> n, an int                                      */ \
    X(111, method,    kOperandMember)     /* a method header: ends a method that runs into it  */ \
    X(112, ret,       kOperandNone)       /* ends the method                                   */ \
    X(113, return,    kOperandNone)       /* v -> ; ends the method with the result v          */ \
    X(114, abort,     kOperandNone)       /* ends the method                                   */ \
    X(115, empty,     kOperandNone)       /* v ->                                              */ \
    X(116, try,       kOperandInteger)    /* n becomes the innermost handler                   */ \
    X(117, catch,     kOperandInteger)    /* leaves the innermost handler, jumps to n          */ \
    X(118, delexc,    kOperandNone)       /* deletes the newest caught exception               */ \
    X(119, exc,       kOperandInteger)    /* local[n] = the pending exception, now caught      */ \
    X(120, throw,     kOperandHashedName) /* args -> ; raises a new object of the class        */
// clang-format on

namespace zor {

enum Opcode : int32_t {
    kOpNone = 0, // an empty instruction
#define ZOR_OPCODE_ENUM(code, mnemonic, kind) kOp_##mnemonic = code,
    ZOR_INSTRUCTIONS(ZOR_OPCODE_ENUM)
#undef ZOR_OPCODE_ENUM
};

// Opcodes count up from the empty instruction's 0 without gaps (the mnemonic
// table checks it), so a table indexed by opcode has one entry more than
// there are rows.
#define ZOR_COUNT_ROW(code, mnemonic, kind) +1
constexpr int32_t kOpCount = 1 ZOR_INSTRUCTIONS(ZOR_COUNT_ROW);
#undef ZOR_COUNT_ROW

// A Class.Field instruction whose operand did not resolve: it raises an error
// naming the operand (its name and member) when it runs, and its operand
// keeps the opcode it was written with. No mnemonic assembles to it.
constexpr int32_t kOpUnresolvedField = kOpCount;

// The instructions whose operand, once resolved, is the target instruction.
constexpr bool IsJumpOpcode(int32_t opcode) {
    return opcode == kOp_cmp || opcode == kOp_jmp || opcode == kOp_cmpjmp || opcode == kOp_try ||
           opcode == kOp_catch;
}

} // namespace zor
