// The instruction set: opcode, mnemonic and operand kind of every
// instruction, in opcode order. Everything that lists instructions (the
// mnemonic table, the interpreter's dispatch) expands this one table.
#pragma once

#include <cstdint>

// X(opcode, mnemonic, operand kind)
// clang-format off
#define ZOR_INSTRUCTIONS(X)                                                                         \
    X(1, add, 0)                                                                                    \
    X(2, mul, 0)                                                                                    \
    X(3, sub, 0)                                                                                    \
    X(4, div, 0) X(5, inc, 5) X(6, inc_0, 0) X(7, inc_1, 0) X(8, inc_2, 0) X(9, inc_3, 0) X(        \
        10, inc_4, 0) X(11, inc_5, 0) X(12, inc_6, 0) X(13, inc_7, 0) X(14, inc_8, 0)               \
        X(15, inc_9, 0) X(16, dec, 5) X(17, beq, 0) X(18, bne, 0) X(19, bgt, 0) X(20, blt, 0) X(    \
            21, bge, 0) X(22, ble, 0) X(23, or, 0) X(24, and, 0) X(25, shl, 0) X(26, shr, 0)        \
            X(27, rem, 0) X(28, bor, 0) X(29, bxor, 0) X(30, band, 0) X(31, bnot, 0) X(32, cmp, 5)  \
                X(33, jmp, 5) X(34, cmpjmp, 5) X(35, callstd, 4) X(36, callmtd, 1) X(               \
                    37, libproc, 4) X(38, ldpint, 9)                                                \
                    X(39, ldplng, 9) X(40, ldpvlg, 9) X(41, ldpptr, 9) X(42, ldpchr, 9) X(          \
                        43, ldpbyt,                                                                 \
                        9) X(44, ldpshrt, 9)                                                        \
                        X(45, ldpdbl, 9) X(46, ldpflt, 9) X(47, ldpbln, 9) X(48, ldpstr, 9) X(      \
                            49,                                                                     \
                            stpint,                                                                 \
                            9) X(50, stplng, 9)                                                     \
                            X(51, stpvlg, 9) X(52, stpptr, 9) X(53, stpchr, 9) X(54, stpbyt, 9) X(  \
                                55,                                                                 \
                                stpshrt,                                                            \
                                9) X(56, stpdbl,                                                    \
                                     9) X(57, stpflt, 9)                                            \
                                X(58, stpbln, 9) X(59, stpstr, 9) X(60, newstr, 9) X(               \
                                    61,                                                             \
                                    freestr,                                                        \
                                    9) X(62, ldvint,                                                \
                                         5) X(63, ldvlng, 5)                                        \
                                    X(64, ldvvlg, 5) X(65, ldvptr, 5) X(66, ldvchr, 5) X(           \
                                        67,                                                         \
                                        ldvbyt,                                                     \
                                        5) X(68, ldvshrt,                                           \
                                             5) X(69, ldvdbl, 5)                                    \
                                        X(70, ldvflt, 5) X(71, ldvbln, 5) X(72, ldvstr, 5) X(       \
                                            73,                                                     \
                                            stvint,                                                 \
                                            5) X(74, stvlng,                                        \
                                                 5) X(75, stvvlg, 5)                                \
                                            X(76, stvptr, 5) X(77, stvchr, 5) X(78, stvbyt, 5) X(   \
                                                79,                                                 \
                                                stvshrt,                                            \
                                                5) X(80, stvdbl,                                    \
                                                     5) X(81, stvflt, 5)                            \
                                                X(82, stvbln, 5) X(83, stvstr, 5) X(                \
                                                    84,                                             \
                                                    ldref,                                          \
                                                    5) X(85, ldpref,                                \
                                                         9) X(86, ldint, 3)                         \
                                                    X(87, ldlong, 3) X(88, ldvlong, 3) X(           \
                                                        89,                                         \
                                                        ldcnst,                                     \
                                                        4) X(90, ldstr,                             \
                                                             3) X(91, lddbl, 3)                     \
                                                        X(92, callvirt, 4) X(93, callreal, 2) X(    \
                                                            94,                                     \
                                                            call,                                   \
                                                            1) X(95, comget, 6)                     \
                                                            X(96, comset, 6) X(97, ldprp, 2) X(     \
                                                                98,                                 \
                                                                stprp,                              \
                                                                2) X(99, ldnpp,                     \
                                                                     2) X(100, stnpp, 2)            \
                                                                X(101, stevent,                     \
                                                                  2) X(102, ldftn,                  \
                                                                       1) X(103, ldarg, 7)          \
                                                                    X(104, ldfld, 2) X(             \
                                                                        105, stfld,                 \
                                                                        2) X(106, newstruct,        \
                                                                             10) X(107, newobj, 4)  \
                                                                        X(108, newarr, 4) X(        \
                                                                            109, create,            \
                                                                            4) X(110, sizeof,       \
                                                                                 10) X(111,         \
                                                                                       method, 2)   \
                                                                            X(112, ret, 0) X(       \
                                                                                113,                \
                                                                                return,             \
                                                                                0) X(114, abort,    \
                                                                                     0)             \
                                                                                X(115, empty, 0) X( \
                                                                                    116,            \
                                                                                    try,            \
                                                                                    5) X(117,       \
                                                                                         catch, 5)  \
                                                                                    X(118, delexc,  \
                                                                                      0) X(119,     \
                                                                                           exc, 5)  \
                                                                                        X(120,      \
                                                                                          throw,    \
                                                                                          4)

// clang-format on

namespace zor {

enum Opcode : int32_t {
    kOpNone = 0, // an empty instruction
#define ZOR_OPCODE_ENUM(code, mnemonic, kind) kOp_##mnemonic = code,
    ZOR_INSTRUCTIONS(ZOR_OPCODE_ENUM)
#undef ZOR_OPCODE_ENUM
        kOpCount = 121
};

// Operand kinds: how the assembler reads an instruction's operand.
enum OperandKind : uint8_t {
    kOperandNone = 0,
    kOperandMethod = 1,
    kOperandMember = 2,
    kOperandLiteral = 3,
    kOperandHashedName = 4,
    kOperandInteger = 5,
    kOperandComName = 6,
    kOperandArgument = 7,
    kOperandNothing = 8,
    kOperandField = 9,
    kOperandSize = 10,
};

} // namespace zor
