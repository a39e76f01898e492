// The type letters of fields, locals, parameters and native procedures:
// the one declaration of each, from which sizes, argument bytes, names, the
// loads and stores of typed memory, the native marshalling, the
// serialisers and the pointer classes' elements derive.
#pragma once

#include <cstdint>

namespace zor {

// How a native procedure's argument of a letter is passed: as an int word,
// a float word, a double's two words, a native pointer (a string's text, a
// pointer, null), or the word of any value (vlong); None: the letter has no
// native form and takes nothing.
enum class NativeForm : uint8_t { kNone, kInt, kFloat, kDouble, kPointer, kWord };

} // namespace zor

// X(data, letter, name, memory type, tag of a loaded value, native form),
// `data` passed through from the table's expansion for filters. The
// memory type is how a field or local holds the value; the tag names the
// stack's tag (vm/value.h) without its prefix, None for no value: a load
// widens the memory type to the tag's payload (by the type's sign, a float
// to a double), a store converts the popped value for the tag and keeps the
// type's low bytes. A string is held as the address of its WString; 'n' (no
// type, a procedure without parameters or result) has a word's size and no
// name.
// clang-format off
#define ZOR_TYPE_LETTERS(X, data)                                  \
    X(data, 'b', "bool",    uint8_t,  Bool,    kInt)           \
    X(data, 'e', "byte",    int8_t,   Int,     kInt)           \
    X(data, 'c', "char",    uint16_t, Int,     kInt)           \
    X(data, 'm', "short",   int16_t,  Int,     kInt)           \
    X(data, 'i', "int",     int32_t,  Int,     kInt)           \
    X(data, 'v', "vlong",   int32_t,  Int,     kWord)          \
    X(data, 'l', "long",    int64_t,  Long,    kNone)          \
    X(data, 'f', "float",   float,    Double,  kFloat)         \
    X(data, 'd', "double",  double,   Double,  kDouble)        \
    X(data, 'p', "pointer", uint32_t, Pointer, kPointer)       \
    X(data, 's', "string",  uint32_t, String,  kPointer)       \
    X(data, 'n', nullptr,   uint32_t, None,    kPointer)
// clang-format on

namespace zor {

struct TypeLetter {
    char letter;
    const char* name; // null for 'n'
    int32_t size;     // in memory
    NativeForm native;

    // The bytes that a native argument of the letter takes.
    constexpr int32_t ArgumentBytes() const {
        return native == NativeForm::kNone ? 0 : native == NativeForm::kDouble ? 8 : 4;
    }
};

inline constexpr TypeLetter kTypeLetters[] = {
#define ZOR_TYPE_LETTER_ROW(data, letter, name, type, tag, native)                                 \
    {letter, name, int32_t(sizeof(type)), NativeForm::native},
    ZOR_TYPE_LETTERS(ZOR_TYPE_LETTER_ROW, )
#undef ZOR_TYPE_LETTER_ROW
};

namespace detail {
// Each character's row in kTypeLetters, -1 for none.
struct LetterIndex {
    int8_t rows[128];
    constexpr LetterIndex() : rows() {
        for (int8_t& row : rows)
            row = -1;
        for (int32_t i = 0; i < int32_t(sizeof kTypeLetters / sizeof kTypeLetters[0]); ++i)
            rows[int32_t(kTypeLetters[i].letter)] = int8_t(i);
    }
};
inline constexpr LetterIndex kLetterIndex{};
} // namespace detail

// The letter's row; null for a character that is no type letter.
constexpr const TypeLetter* FindTypeLetter(char letter) {
    uint8_t c = uint8_t(letter);
    int8_t row = c < 128 ? detail::kLetterIndex.rows[c] : -1;
    return row >= 0 ? &kTypeLetters[row] : nullptr;
}

} // namespace zor
