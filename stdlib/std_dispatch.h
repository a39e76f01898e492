// The standard function table: handlers selected by the NameHash of their
// name. Arguments and results travel on the evaluation stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "vm/eval_stack.h"
#include "vm/services.h"

namespace zor {

// One argument of a standard function, as the dispatch popped it: the
// function's row says which member holds it.
union StdArg {
    int32_t i;
    uint32_t p;
    double d;
    int64_t l;
    bool b;
    WString* s; // a string's own slot text, or the variable a ref string leads to
    Value* v;
    StdArg() {} // written by the pops before any read
};

// The call of a function whose arguments the dispatch popped, read by
// position, the first argument as 0. The interpreter's own call record
// stays without them.
struct StdArgs : StdCall {
    static constexpr int32_t kMaxArgs = 6;

    StdArg args[kMaxArgs] = {};

    int32_t Int(int32_t n) const { return args[n].i; }
    double Double(int32_t n) const { return args[n].d; }
    int64_t Long(int32_t n) const { return args[n].l; }
    bool Bool(int32_t n) const { return args[n].b; }
    uint32_t Pointer(int32_t n) const { return args[n].p; }
    template <typename T> T* PointerTo(int32_t n) const {
        return reinterpret_cast<T*>(uintptr_t(args[n].p));
    }
    // The popped slot's own text: valid until the next push.
    WString& String(int32_t n) const { return *args[n].s; }
    // The program's string variable itself.
    WString& RefString(int32_t n) const { return *args[n].s; }
    // A value of any tag, in its popped slot: valid until the next push.
    Value& Slot(int32_t n) const { return *args[n].v; }
};

// The first argument of a read region's function (StdTraits::ofLocal): the
// string local that the region left where it is, and the region's slot on
// top, which receives the result; outside a region, the slot's own text, as
// the function in place takes it. Done ends the region, once the result is
// made.
struct LocalText {
    EvalStack& stack;
    Value& slot;
    const WString& text;

    explicit LocalText(EvalStack& s)
        : stack(s), slot(s.TopSlot(kTagString)),
          text(s.moved.source && s.moved.slot == s.count - 1 ? *s.moved.source : slot.text) {}
    void Done() { stack.moved.source = nullptr; }
};

// Who pops a function's arguments: the dispatch, by the row's letters,
// before the handler reads them by position; or the handler itself, where
// what it takes depends on the values it finds.
enum class StdPops : uint8_t { Dispatch, Handler };

// One standard function. `args` has a letter per argument in source order:
//   i int, d double, l long, b bool, p pointer, s string, r ref string (a
//   pointer to a string local), v one value of any tag;
//   I, S, V (first only): an int, string or any value in place, whose slot
//   stays as the result once the arguments after it are popped;
//   m (first only) a value that the handler takes by a member's letter, and
//   leaves when there is no member; * (first only) as many values as the
//   constructor, method or procedure declares, which the handler takes.
// `result` is one of the letters i d l b p s v, '-' for none, or '?' for
// what the member, method or procedure gives.
struct StdEntry {
    const char* name;
    const char* args;
    char result;
    StdPops pops;
    StdHandler handler;
    // The handler for a first argument, in place, that a string local gives
    // where it is (StdTraits::ofLocal), or null.
    StdHandler ofLocal = nullptr;

    int32_t ArgumentCount() const;
    // Whether the values taken and left are known before the run.
    bool EffectKnown() const;
    // Values taken from the stack, and values left on it (an in-place
    // argument counts as taken, and its slot as left).
    int32_t Pops() const { return ArgumentCount(); }
    int32_t Pushes() const { return result != '-'; }
};

// The pops of a row's letters, packed: the count in bits 0-3, then four
// bits per argument in source order.
namespace std_pops {
enum Kind : uint32_t { kLeft, kInt, kDouble, kLong, kBool, kPointer, kString, kRef, kAny, kNone };

constexpr Kind KindOf(char letter, int32_t position) {
    switch (letter) {
    case 'i': return kInt;
    case 'd': return kDouble;
    case 'l': return kLong;
    case 'b': return kBool;
    case 'p': return kPointer;
    case 's': return kString;
    case 'r': return kRef;
    case 'v': return kAny;
    // The handler's own: in place, or taken by what it finds.
    case 'I':
    case 'S':
    case 'V':
    case 'm':
    case '*': return position == 0 ? kLeft : kNone;
    default: return kNone;
    }
}

constexpr uint64_t Code(const char* letters) {
    uint64_t code = 0;
    int32_t n = 0;
    for (; letters[n]; ++n)
        code |= uint64_t(KindOf(letters[n], n)) << (4 * (n + 1));
    return code | uint64_t(n);
}

// The string variable that a pointer to its local slot leads to.
inline WString* RefTarget(uint32_t local) {
    WString* text = nullptr;
    std::memcpy(&text, reinterpret_cast<const void*>(uintptr_t(local)), sizeof text);
    return text;
}

// Pops argument K and those before it, last first.
template <uint64_t Code, int32_t K> inline void PopDown(EvalStack& stack, StdArg* args) {
    if constexpr (K >= 0) {
        constexpr Kind kind = Kind(Code >> (4 * (K + 1)) & 15);
        static_assert(kind != kNone, "the dispatch pops no argument of this letter");
        if constexpr (kind == kInt) args[K].i = stack.PopInt();
        if constexpr (kind == kDouble) args[K].d = stack.PopDouble();
        if constexpr (kind == kLong) args[K].l = stack.PopLong();
        if constexpr (kind == kBool) args[K].b = stack.PopBool();
        if constexpr (kind == kPointer) args[K].p = stack.PopPointer();
        if constexpr (kind == kString) args[K].s = &stack.PopString();
        if constexpr (kind == kRef) args[K].s = RefTarget(stack.PopPointer());
        if constexpr (kind == kAny) args[K].v = &stack.PopSlot();
        PopDown<Code, K - 1>(stack, args);
    }
}
} // namespace std_pops

// The arguments go to a call record of the body's own, which the compiler
// keeps in registers where the body is inlined.
template <uint64_t Code, void (*Body)(StdArgs&)> void PopThen(StdCall& call) {
    static_assert((Code & 15) <= uint64_t(StdArgs::kMaxArgs), "more arguments than a call holds");
    StdArgs popped{call};
    std_pops::PopDown<Code, int32_t(Code & 15) - 1>(popped.stack, popped.args);
    Body(popped);
}

// A row whose arguments the dispatch pops by its letters.
// The body may be a template's name with commas of its own.
#define ZOR_STD_ROW(name, args, result, ...)                                                       \
    ::zor::StdEntry {                                                                              \
        name, args, result, ::zor::StdPops::Dispatch,                                              \
            &::zor::PopThen<::zor::std_pops::Code(args), __VA_ARGS__>                              \
    }

// A row with a second body, for a first string argument read in its local
// (StdTraits::ofLocal), which gets the same pops.
#define ZOR_STD_ROW_OF_LOCAL(name, args, result, body, localBody)                                  \
    ::zor::StdEntry {                                                                              \
        name, args, result, ::zor::StdPops::Dispatch,                                              \
            &::zor::PopThen<::zor::std_pops::Code(args), body>,                                    \
            &::zor::PopThen<::zor::std_pops::Code(args), localBody>                                \
    }

// A row whose handler pops its own arguments.
constexpr StdEntry OwnPops(const char* name, const char* args, char result, StdHandler handler) {
    return {name, args, result, StdPops::Handler, handler};
}

// One family's entries, defined in that family's own file.
struct StdFamily {
    const StdEntry* entries;
    int32_t count;
    // Its functions compute on their arguments alone (StdTraits::pure), but
    // for those that take a ref string.
    bool pure;
};

template <size_t N> StdFamily Family(const StdEntry (&entries)[N]) {
    return {entries, int32_t(N), false};
}
template <size_t N> StdFamily PureFamily(const StdEntry (&entries)[N]) {
    return {entries, int32_t(N), true};
}

// Runs the function of that key; an unknown key does nothing.
void CallStandardFunction(Program& program, uint32_t key, Frame& frame);
// The handler of a key, or null.
StdHandler BindStandardFunction(uint32_t key);
// What the code's preparation knows of the function of a key.
StdTraits StandardTraits(uint32_t key);
// The handler of a name, or null (tests and tools).
StdHandler FindStandardFunction(const char* name);
// The row of a key, or null (tools).
const StdEntry* FindStandardEntry(uint32_t key);
// The number of distinct names in the table.
int32_t StandardFunctionCount();
// The first name of the table's families whose key an earlier entry holds
// (the same name again, or another name of the same hash): the table keeps
// the earlier entry, so that name is never reached. Null when every name has
// a key of its own.
const char* FindDuplicateName();
// The same over the given families.
const char* FindDuplicateName(const StdFamily* families, int32_t count);
// Every family, in the table's order (the reference lists them so).
const std::vector<StdFamily>& StandardFamilies();

} // namespace zor
