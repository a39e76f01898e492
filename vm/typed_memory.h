// Typed memory: how fields, locals and the targets of pointers hold the
// values of each type letter, and how those values move between memory and
// the evaluation stack. Memory is read and written with memcpy, because
// fields and locals need not be aligned for their type.
#pragma once

#include <cstdint>
#include <cstring>

#include "loader/type_letters.h"
#include "vm/eval_stack.h"
#include "vm/value.h"

namespace zor {

template <typename T> inline T Load(const void* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T> inline void Store(void* at, T v) {
    std::memcpy(at, &v, sizeof v);
}

// The number letters, X(letter, type in memory, tag of a loaded value): the
// type letters (loader/type_letters.h) whose values are numbers. A string
// ('s') is held as the address of its WString, and each user treats it in
// its own way.
#define ZOR_NUMBER_LETTER_IF_Bool(X, letter, type) X(letter, type, kTagBool)
#define ZOR_NUMBER_LETTER_IF_Int(X, letter, type) X(letter, type, kTagInt)
#define ZOR_NUMBER_LETTER_IF_Long(X, letter, type) X(letter, type, kTagLong)
#define ZOR_NUMBER_LETTER_IF_Double(X, letter, type) X(letter, type, kTagDouble)
#define ZOR_NUMBER_LETTER_IF_Pointer(X, letter, type) X(letter, type, kTagPointer)
#define ZOR_NUMBER_LETTER_IF_String(X, letter, type)
#define ZOR_NUMBER_LETTER_IF_None(X, letter, type)
#define ZOR_NUMBER_LETTER_ROW(X, letter, name, type, tag, native)                                  \
    ZOR_NUMBER_LETTER_IF_##tag(X, letter, type)
#define ZOR_NUMBER_LETTERS(X) ZOR_TYPE_LETTERS(ZOR_NUMBER_LETTER_ROW, X)

template <char L> struct Letter;
#define ZOR_LETTER(letter, type, tag)                                                              \
    template <> struct Letter<letter> {                                                            \
        static constexpr char kLetter = letter;                                                    \
        using Memory = type;                                                                       \
        static constexpr Tag kTag = tag;                                                           \
    };
ZOR_NUMBER_LETTERS(ZOR_LETTER)
#undef ZOR_LETTER

// Pushes a value held as letter L holds it, widened to the letter's tag.
template <char L> inline void PushHeld(EvalStack& stack, typename Letter<L>::Memory v) {
    constexpr Tag tag = Letter<L>::kTag;
    if constexpr (tag == kTagBool)
        stack.PushBool(v);
    else if constexpr (tag == kTagInt)
        stack.PushInt(v);
    else if constexpr (tag == kTagLong)
        stack.PushLong(v);
    else if constexpr (tag == kTagDouble)
        stack.PushDouble(v);
    else
        stack.PushPointerWord(v);
}

// Pushes the number at `at` as a load of letter L reads it.
template <char L> inline void PushLoaded(EvalStack& stack, const void* at) {
    PushHeld<L>(stack, Load<typename Letter<L>::Memory>(at));
}

// Pops the top value converted for letter L: a bool to 0 or 1, a double
// rounded to a float, an int to its low bytes.
template <char L> inline typename Letter<L>::Memory PopConverted(EvalStack& stack) {
    using T = typename Letter<L>::Memory;
    constexpr Tag tag = Letter<L>::kTag;
    if constexpr (tag == kTagBool)
        return stack.PopBool() ? 1 : 0;
    else if constexpr (tag == kTagInt)
        return T(stack.PopInt());
    else if constexpr (tag == kTagLong)
        return stack.PopLong();
    else if constexpr (tag == kTagDouble)
        return T(stack.PopDouble());
    else
        return stack.PopPointer();
}

template <char L> inline void PopStored(EvalStack& stack, void* at) {
    Store(at, PopConverted<L>(stack));
}

// Calls f(Letter<letter>()) for a number letter and returns true; false for
// 's' and for letters of no type.
template <typename F> inline bool WithNumberLetter(char letter, F&& f) {
    switch (letter) {
#define ZOR_LETTER_CASE(letter, type, tag)                                                         \
    case letter: f(Letter<letter>()); return true;
        ZOR_NUMBER_LETTERS(ZOR_LETTER_CASE)
#undef ZOR_LETTER_CASE
    default: return false;
    }
}

// PushLoaded and PopStored by a letter known only at run time; false, with
// the stack untouched, for 's' and letters of no type.
inline bool PushLoadedNumber(EvalStack& stack, char letter, const void* at) {
    return WithNumberLetter(letter,
                            [&](auto type) { PushLoaded<decltype(type)::kLetter>(stack, at); });
}
inline bool PopStoredNumber(EvalStack& stack, char letter, void* at) {
    return WithNumberLetter(letter,
                            [&](auto type) { PopStored<decltype(type)::kLetter>(stack, at); });
}

// Pops a value converted for a field or local of `letter` and stores it at
// `at`: a number as PopStored does, a string copied into the WString whose
// address `at` holds. Nothing is popped for a letter of no type.
inline void PopStoredMember(EvalStack& stack, char letter, void* at) {
    if (letter != 's') {
        PopStoredNumber(stack, letter, at);
        return;
    }
    WString& text = stack.PopString();
    if (WString* s = Load<WString*>(at)) s->Copy(text);
}

} // namespace zor
