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

// X(opcode, mnemonic, operand kind, flags, pops, pushes, local, meaning): the
// one declaration of every instruction. The operand kind names an
// OperandKind without its prefix. Flags, one letter each:
//   j  a jump: the operand, once resolved, is the instruction it goes to
//   n  linking binds the operand by name (a procedure or a class)
//   c  call-like: may run program code, so an exception may be pending after it
//   r  may raise a runtime error
//   e  ends the method's run (a header ends the method that runs into it)
//   w  writes its local
// Pops and pushes count values; Opd: the operand gives them (the callee's
// parameters and result), Dyn: only the run knows. Local: 0 for none, else
// the letter of the local it reads or writes ('#': any but a string, '?':
// any letter). The meaning reads "before -> after" with the top on the
// right: "a b -> a+b" pops b, then a, and pushes the result. n is the
// operand: a local's index, a literal, or the instruction a jump goes to; f
// is a field offset. obj is popped as a pointer and must not be null.
// clang-format off
#define ZOR_INSTRUCTIONS(X)                                                                                                    \
    X(  1, add,      None,        "r",   2,   1,   0,   "a b -> a+b")                                                  \
    X(  2, mul,      None,        "r",   2,   1,   0,   "a b -> a*b")                                                  \
    X(  3, sub,      None,        "r",   2,   1,   0,   "a b -> a-b")                                                  \
    X(  4, div,      None,        "r",   2,   1,   0,   "a b -> a/b; ints that do not divide exactly give a double")   \
    X(  5, inc,      Integer,     "w",   0,   0,   '#', "local[n & 0xFF] += 1, low 32 bits")                           \
    X(  6, inc_0,    None,        "w",   0,   0,   '#', "local[0] += 1, low 32 bits")                                  \
    X(  7, inc_1,    None,        "w",   0,   0,   '#', "local[1] += 1, low 32 bits")                                  \
    X(  8, inc_2,    None,        "w",   0,   0,   '#', "local[2] += 1, low 32 bits")                                  \
    X(  9, inc_3,    None,        "w",   0,   0,   '#', "local[3] += 1, low 32 bits")                                  \
    X( 10, inc_4,    None,        "w",   0,   0,   '#', "local[4] += 1, low 32 bits")                                  \
    X( 11, inc_5,    None,        "w",   0,   0,   '#', "local[5] += 1, low 32 bits")                                  \
    X( 12, inc_6,    None,        "w",   0,   0,   '#', "local[6] += 1, low 32 bits")                                  \
    X( 13, inc_7,    None,        "w",   0,   0,   '#', "local[7] += 1, low 32 bits")                                  \
    X( 14, inc_8,    None,        "w",   0,   0,   '#', "local[8] += 1, low 32 bits")                                  \
    X( 15, inc_9,    None,        "w",   0,   0,   '#', "local[9] += 1, low 32 bits")                                  \
    X( 16, dec,      Integer,     "w",   0,   0,   '#', "local[n & 0xFF] -= 1, low 32 bits")                           \
    X( 17, beq,      None,        "r",   2,   1,   0,   "a b -> a==b")                                                 \
    X( 18, bne,      None,        "r",   2,   1,   0,   "a b -> a!=b")                                                 \
    X( 19, bgt,      None,        "r",   2,   1,   0,   "a b -> a>b")                                                  \
    X( 20, blt,      None,        "r",   2,   1,   0,   "a b -> a<b")                                                  \
    X( 21, bge,      None,        "r",   2,   1,   0,   "a b -> a>=b")                                                 \
    X( 22, ble,      None,        "r",   2,   1,   0,   "a b -> a<=b")                                                 \
    X( 23, or,       None,        "r",   2,   1,   0,   "a b -> a||b, both converted to bool")                         \
    X( 24, and,      None,        "r",   2,   1,   0,   "a b -> a&&b, both converted to bool")                         \
    X( 25, shl,      None,        "r",   2,   1,   0,   "a b -> a<<b")                                                 \
    X( 26, shr,      None,        "r",   2,   1,   0,   "a b -> a>>b, arithmetic")                                     \
    X( 27, rem,      None,        "r",   2,   1,   0,   "a b -> a%b")                                                  \
    X( 28, bor,      None,        "r",   2,   1,   0,   "a b -> a|b")                                                  \
    X( 29, bxor,     None,        "r",   2,   1,   0,   "a b -> a^b")                                                  \
    X( 30, band,     None,        "r",   2,   1,   0,   "a b -> a&b")                                                  \
    X( 31, bnot,     None,        "",    0,   0,   0,   "nothing")                                                     \
    X( 32, cmp,      Integer,     "jr",  1,   0,   0,   "c -> ; jumps to n when c is false")                           \
    X( 33, jmp,      Integer,     "j",   0,   0,   0,   "jumps to n")                                                  \
    X( 34, cmpjmp,   Integer,     "jr",  1,   0,   0,   "c -> ; jumps to n when c is true")                            \
    X( 35, callstd,  HashedName,  "cr",  Opd, Opd, 0,   "args -> result of the standard function")                     \
    X( 36, callmtd,  Method,      "cr",  Opd, Opd, 0,   "args -> result of the method, without self")                  \
    X( 37, libproc,  HashedName,  "ncr", Opd, Opd, 0,   "args -> result of the native procedure, if any")              \
    X( 38, ldpint,   Field,       "r",   1,   1,   0,   "obj -> int32 at obj+f")                                       \
    X( 39, ldplng,   Field,       "r",   1,   1,   0,   "obj -> int64 at obj+f")                                       \
    X( 40, ldpvlg,   Field,       "r",   1,   1,   0,   "obj -> int32 at obj+f")                                       \
    X( 41, ldpptr,   Field,       "r",   1,   1,   0,   "obj -> pointer at obj+f")                                     \
    X( 42, ldpchr,   Field,       "r",   1,   1,   0,   "obj -> uint16 at obj+f")                                      \
    X( 43, ldpbyt,   Field,       "r",   1,   1,   0,   "obj -> int8 at obj+f")                                        \
    X( 44, ldpshrt,  Field,       "r",   1,   1,   0,   "obj -> int16 at obj+f")                                       \
    X( 45, ldpdbl,   Field,       "r",   1,   1,   0,   "obj -> double at obj+f")                                      \
    X( 46, ldpflt,   Field,       "r",   1,   1,   0,   "obj -> float at obj+f, as a double")                          \
    X( 47, ldpbln,   Field,       "r",   1,   1,   0,   "obj -> byte at obj+f, as a bool")                             \
    X( 48, ldpstr,   Field,       "r",   1,   1,   0,   "obj -> copy of the string held at obj+f")                     \
    X( 49, stpint,   Field,       "r",   2,   0,   0,   "v obj -> ; int32 at obj+f = v")                               \
    X( 50, stplng,   Field,       "r",   2,   0,   0,   "v obj -> ; int64 at obj+f = v")                               \
    X( 51, stpvlg,   Field,       "r",   2,   0,   0,   "v obj -> ; int32 at obj+f = v")                               \
    X( 52, stpptr,   Field,       "r",   2,   0,   0,   "v obj -> ; pointer at obj+f = v")                             \
    X( 53, stpchr,   Field,       "r",   2,   0,   0,   "v obj -> ; uint16 at obj+f = v")                              \
    X( 54, stpbyt,   Field,       "r",   2,   0,   0,   "v obj -> ; int8 at obj+f = v")                                \
    X( 55, stpshrt,  Field,       "r",   2,   0,   0,   "v obj -> ; int16 at obj+f = v")                               \
    X( 56, stpdbl,   Field,       "r",   2,   0,   0,   "v obj -> ; double at obj+f = v")                              \
    X( 57, stpflt,   Field,       "r",   2,   0,   0,   "v obj -> ; float at obj+f = v, rounded")                      \
    X( 58, stpbln,   Field,       "r",   2,   0,   0,   "v obj -> ; byte at obj+f = v ? 1 : 0")                        \
    X( 59, stpstr,   Field,       "r",   2,   0,   0,   "v obj -> ; the string held at obj+f = v")                     \
    X( 60, newstr,   Field,       "r",   1,   1,   0,   "obj -> obj; a new empty string's address at obj+f")           \
    X( 61, freestr,  Field,       "r",   1,   1,   0,   "obj -> obj; deletes the string at obj+f, sets 0")             \
    X( 62, ldvint,   Integer,     "",    0,   1,   'i', "-> int32 local[n]")                                           \
    X( 63, ldvlng,   Integer,     "",    0,   1,   'l', "-> int64 local[n]")                                           \
    X( 64, ldvvlg,   Integer,     "",    0,   1,   'v', "-> int32 local[n]")                                           \
    X( 65, ldvptr,   Integer,     "",    0,   1,   'p', "-> pointer local[n]")                                         \
    X( 66, ldvchr,   Integer,     "",    0,   1,   'c', "-> uint16 local[n]")                                          \
    X( 67, ldvbyt,   Integer,     "",    0,   1,   'e', "-> int8 local[n]")                                            \
    X( 68, ldvshrt,  Integer,     "",    0,   1,   'm', "-> int16 local[n]")                                           \
    X( 69, ldvdbl,   Integer,     "",    0,   1,   'd', "-> double local[n]")                                          \
    X( 70, ldvflt,   Integer,     "",    0,   1,   'f', "-> float local[n], as a double")                              \
    X( 71, ldvbln,   Integer,     "",    0,   1,   'b', "-> byte local[n], as a bool")                                 \
    X( 72, ldvstr,   Integer,     "",    0,   1,   's', "-> copy of string local[n]")                                  \
    X( 73, stvint,   Integer,     "wr",  1,   0,   'i', "v -> ; int32 local[n] = v")                                   \
    X( 74, stvlng,   Integer,     "wr",  1,   0,   'l', "v -> ; int64 local[n] = v")                                   \
    X( 75, stvvlg,   Integer,     "wr",  1,   0,   'v', "v -> ; int32 local[n] = v")                                   \
    X( 76, stvptr,   Integer,     "wr",  1,   0,   'p', "v -> ; pointer local[n] = v")                                 \
    X( 77, stvchr,   Integer,     "wr",  1,   0,   'c', "v -> ; uint16 local[n] = v")                                  \
    X( 78, stvbyt,   Integer,     "wr",  1,   0,   'e', "v -> ; int8 local[n] = v")                                    \
    X( 79, stvshrt,  Integer,     "wr",  1,   0,   'm', "v -> ; int16 local[n] = v")                                   \
    X( 80, stvdbl,   Integer,     "wr",  1,   0,   'd', "v -> ; double local[n] = v")                                  \
    X( 81, stvflt,   Integer,     "wr",  1,   0,   'f', "v -> ; float local[n] = v, rounded")                          \
    X( 82, stvbln,   Integer,     "wr",  1,   0,   'b', "v -> ; byte local[n] = v ? 1 : 0")                            \
    X( 83, stvstr,   Integer,     "wr",  1,   0,   's', "v -> ; string local[n] = v")                                  \
    X( 84, ldref,    Integer,     "",    0,   1,   '?', "-> address of local[n]")                                      \
    X( 85, ldpref,   Field,       "r",   1,   1,   0,   "obj -> obj+f, unchecked")                                     \
    X( 86, ldint,    Literal,     "",    0,   1,   0,   "-> n, an int")                                                \
    X( 87, ldlong,   Literal,     "",    0,   1,   0,   "-> n, a long")                                                \
    X( 88, ldvlong,  Literal,     "",    0,   0,   0,   "nothing")                                                     \
    X( 89, ldcnst,   HashedName,  "",    0,   Dyn, 0,   "-> \"\r\n\" (crlf), the Application global, or none")         \
    X( 90, ldstr,    Literal,     "",    0,   1,   0,   "-> copy of the string literal")                               \
    X( 91, lddbl,    Literal,     "",    0,   1,   0,   "-> n, a double")                                              \
    X( 92, callvirt, HashedName,  "cr",  Dyn, Dyn, 0,   "args obj -> result of obj's method of that name")             \
    X( 93, callreal, Member,      "cr",  Dyn, Dyn, 0,   "args obj -> result of a pointer class member")                \
    X( 94, call,     Method,      "cr",  Opd, Opd, 0,   "args obj -> result of the method, with self = obj")           \
    X( 95, comget,   ComName,     "cr",  Dyn, Dyn, 0,   "args obj -> result of the COM member, if any")                \
    X( 96, comset,   ComName,     "cr",  2,   0,   0,   "arg obj -> puts the COM property")                            \
    X( 97, ldprp,    Member,      "",    0,   0,   0,   "nothing")                                                     \
    X( 98, stprp,    Member,      "",    0,   0,   0,   "nothing")                                                     \
    X( 99, ldnpp,    Member,      "r",   1,   1,   0,   "obj -> a pointer class property")                             \
    X(100, stnpp,    Member,      "r",   2,   0,   0,   "value obj -> writes a pointer class property")                \
    X(101, stevent,  Member,      "",    0,   0,   0,   "nothing")                                                     \
    X(102, ldftn,    Method,      "r",   1,   1,   0,   "obj -> a new method address of obj and the method")           \
    X(103, ldarg,    Argument,    "",    0,   1,   0,   "-> self")                                                     \
    X(104, ldfld,    Member,      "r",   1,   0,   0,   "obj ->")                                                      \
    X(105, stfld,    Member,      "r",   1,   0,   0,   "obj ->")                                                      \
    X(106, newstruct, Size,        "",    0,   1,   0,   "-> a new zero-filled block of n bytes")                      \
    X(107, newobj,   HashedName,  "ncr", Opd, 1,   0,   "args -> a new object of the class")                           \
    X(108, newarr,   HashedName,  "",    0,   0,   0,   "nothing")                                                     \
    X(109, create,   HashedName,  "ncr", Opd, 0,   0,   "args -> ; the base constructor runs on self")                 \
    X(110, sizeof,   Size,        "",    0,   1,   0,   "-> n, an int")                                                \
    X(111, method,   Member,      "e",   0,   0,   0,   "a method header: ends a method that runs into it")            \
    X(112, ret,      None,        "e",   0,   0,   0,   "ends the method")                                             \
    X(113, return,   None,        "e",   1,   0,   0,   "v -> ; ends the method with the result v")                    \
    X(114, abort,    None,        "e",   0,   0,   0,   "ends the method")                                             \
    X(115, empty,    None,        "r",   1,   0,   0,   "v ->")                                                        \
    X(116, try,      Integer,     "jr",  0,   0,   0,   "n becomes the innermost handler")                             \
    X(117, catch,    Integer,     "j",   0,   0,   0,   "leaves the innermost handler, jumps to n")                    \
    X(118, delexc,   None,        "r",   0,   0,   0,   "deletes the newest caught exception")                         \
    X(119, exc,      Integer,     "wr",  0,   0,   'p', "local[n] = the pending exception, now caught")                \
    X(120, throw,    HashedName,  "ncr", Opd, 0,   0,   "args -> ; raises a new object of the class")
// clang-format on

namespace zor {

enum Opcode : int32_t {
    kOpNone = 0, // an empty instruction
#define ZOR_OPCODE_ENUM(code, mnemonic, ...) kOp_##mnemonic = code,
    ZOR_INSTRUCTIONS(ZOR_OPCODE_ENUM)
#undef ZOR_OPCODE_ENUM
};

// Opcodes count up from the empty instruction's 0 without gaps (the mnemonic
// table checks it), so a table indexed by opcode has one entry more than
// there are rows.
#define ZOR_COUNT_ROW(...) +1
constexpr int32_t kOpCount = 1 ZOR_INSTRUCTIONS(ZOR_COUNT_ROW);
#undef ZOR_COUNT_ROW

// An instruction that loading refused (a Class.Field operand that did not
// resolve, a local that the instruction may not use): it raises the error
// in its `name` when it runs, and its operand keeps the opcode it was
// written with. No mnemonic assembles to it.
constexpr int32_t kOpRefused = kOpCount;

// Stack effects that the table does not count.
constexpr int8_t kEffectByOperand = -1; // Opd
constexpr int8_t kEffectDynamic = -2;   // Dyn

enum InstructionFlag : uint8_t {
    kFlagJump = 1,
    kFlagByName = 2,
    kFlagCallLike = 4,
    kFlagMayRaise = 8,
    kFlagEnds = 16,
    kFlagWritesLocal = 32,
};

constexpr uint8_t FlagsOf(const char* letters) {
    uint8_t flags = 0;
    for (; *letters; ++letters)
        flags |= *letters == 'j'   ? kFlagJump
                 : *letters == 'n' ? kFlagByName
                 : *letters == 'c' ? kFlagCallLike
                 : *letters == 'r' ? kFlagMayRaise
                 : *letters == 'e' ? kFlagEnds
                 : *letters == 'w' ? kFlagWritesLocal
                                   : throw "unknown instruction flag";
    return flags;
}

// One row of the table, by opcode.
struct InstructionInfo {
    const char* mnemonic;
    OperandKind kind;
    uint8_t flags;
    int8_t pops;
    int8_t pushes;
    char local;
    const char* meaning;

    constexpr bool Has(InstructionFlag flag) const { return (flags & flag) != 0; }
    // Whether the instruction reads or writes a local named by its operand
    // or, for inc_0 to inc_9, by its opcode.
    constexpr bool UsesLocal() const { return local != 0; }
};

namespace detail {
constexpr int8_t Opd = kEffectByOperand, Dyn = kEffectDynamic;
constexpr InstructionInfo kInstructionInfo[kOpCount + 1] = {
    {"", kOperandNone, 0, 0, 0, 0, "does nothing"},
#define ZOR_INFO_ROW(code, mnemonic, kind, flags, pops, pushes, local, meaning)                    \
    {#mnemonic, kOperand##kind, FlagsOf(flags), pops, pushes, local, meaning},
    ZOR_INSTRUCTIONS(ZOR_INFO_ROW)
#undef ZOR_INFO_ROW
    // kOpRefused
    {"", kOperandNone, kFlagMayRaise, Dyn, Dyn, 0, "raises the load error that refused it"},
};
} // namespace detail

// The row of an opcode, kOpNone to kOpRefused.
constexpr const InstructionInfo& Info(int32_t opcode) {
    return detail::kInstructionInfo[opcode];
}

constexpr bool IsJumpOpcode(int32_t opcode) {
    return Info(opcode).Has(kFlagJump);
}

} // namespace zor
