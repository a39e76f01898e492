#include "interop/pointer_classes.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/wstring.h"
#include "interop/com/com_object.h"
#include "vm/eval_stack.h"
#include "vm/frame.h"
#include "vm/runtime_error.h"
#include "vm/typed_memory.h"

namespace zor {

namespace {

// Copied byte by byte because the address comes from the program and need not be aligned for T.
template <typename T> T Load(const uint8_t* at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

template <typename T> void Store(uint8_t* at, T v) {
    std::memcpy(at, &v, sizeof v);
}

// The byte `offset` bytes into the memory at `object`. Offsets wrap at 32
// bits: indices are the program's to keep in range.
uint8_t* At(uint32_t object, uint32_t offset) {
    // Tests the base before the offset is added: element 5 of a null PInt would otherwise be
    // address 20, which no longer looks null.
    if (object == 0) RaiseRuntimeError("Null pointer access");
    return reinterpret_cast<uint8_t*>(uintptr_t(object + offset));
}

// ---- Creation ----

// `count` elements of `size` bytes after `header` bytes, zero-filled; null
// when the count is negative or the byte size does not fit in 32 bits. An
// empty array still gets a block of its own.
void* AllocateZeroed(int32_t count, uint32_t size, uint32_t header) {
    if (count < 0) return nullptr;
    // Computed in 64 bits: 0x40000000 elements of 4 bytes make 0x100000000, which 32 bits would
    // cut to 0 and turn into a tiny block.
    uint64_t bytes = uint64_t(count) * size + header;
    if (bytes > UINT32_MAX) return nullptr;
    // calloc may return null for zero bytes, which would look like a failure.
    return std::calloc(1, bytes > 0 ? size_t(bytes) : 1);
}

template <uint32_t Size> void* CreateElements(EvalStack& stack) {
    return AllocateZeroed(stack.PopInt(), Size, 0);
}

// PString and PAnsiString: the element count in the block's first word,
// then the elements; the instance is the address of element 0.
constexpr uint32_t kCountBytes = 4;

// Valid only for an array made by CreateCounted: for any other address, the four bytes before it
// are not a count.
int32_t& CountOf(void* array) {
    return *reinterpret_cast<int32_t*>(static_cast<uint8_t*>(array) - kCountBytes);
}

// free needs the address that calloc returned, four bytes below element 0.
void FreeCounted(void* array) {
    std::free(static_cast<uint8_t*>(array) - kCountBytes);
}

template <typename Cell> void* CreateCounted(EvalStack& stack) {
    int32_t count = stack.PopInt();
    void* block = AllocateZeroed(count, sizeof(Cell), kCountBytes);
    // Tested before the header is skipped, as null plus four would no longer be null.
    if (!block) return nullptr;
    Cell* array = reinterpret_cast<Cell*>(static_cast<uint8_t*>(block) + kCountBytes);
    CountOf(array) = count;
    // Zeroed memory alone is not enough: StringFree later runs the destructor of each WString, so
    // each must have been constructed.
    for (int32_t i = 0; i < count; ++i)
        new (&array[i]) Cell();
    return array;
}

// PCharArray: the string's units and a terminating zero unit.
void* CreateCharArray(EvalStack& stack) {
    const WString& text = stack.PopString();
    size_t units = size_t(text.length);
    // One unit more for the terminator: a string of 3 units takes 8 bytes.
    char16_t* copy = static_cast<char16_t*>(std::malloc((units + 1) * sizeof(char16_t)));
    if (!copy) return nullptr;
    // Copied by length, so zero units inside the string are kept.
    std::memcpy(copy, text.CStr(), units * sizeof(char16_t));
    copy[units] = 0;
    return copy;
}

// PAnsiCharArray: the conversion sizes its own block, as a multi-byte code
// page may need more than one byte per unit.
void* CreateAnsiCharArray(EvalStack& stack) {
    return stack.PopString().ToAnsi();
}

// ---- Element members ----

// How an element class keeps a stack value: the stored type, the pop of a
// value to write and the push of an element read, as a field of letter L
// does.
template <char L> struct LetterElement {
    using Stored = typename Letter<L>::Memory;
    static Stored Take(EvalStack& stack) { return PopConverted<L>(stack); }
    static void Give(EvalStack& stack, Stored v) { PushHeld<L>(stack, v); }
};
using IntElement = LetterElement<'i'>;
using PointerElement = LetterElement<'p'>;
// The low bits of an int written; a read is sign-extended.
using ShortElement = LetterElement<'m'>;
using ByteElement = LetterElement<'e'>;
using BoolElement = LetterElement<'b'>;
using FloatElement = LetterElement<'f'>;
using DoubleElement = LetterElement<'d'>;
using LongElement = LetterElement<'l'>;
// PByte's unsigned reads, which no letter has: a byte as an int of 0 to 255.
struct UnsignedByteElement {
    using Stored = uint8_t;
    static Stored Take(EvalStack& stack) { return Stored(stack.PopInt()); }
    static void Give(EvalStack& stack, Stored v) { stack.PushInt(v); }
};

// A negative index wraps: -1 with size 4 gives 0xFFFFFFFC, and adding that to the base in 32 bits
// gives the address 4 bytes before it.
uint32_t ElementOffset(int32_t index, uint32_t size) {
    return uint32_t(index) * size;
}

// The program pushed the index, then the value: the value is on top.
template <typename E> void Write(EvalStack& stack, uint32_t object) {
    typename E::Stored value = E::Take(stack);
    int32_t index = stack.PopInt();
    // Both operands are off the stack by now, so a null pointer error leaves neither behind.
    Store(At(object, ElementOffset(index, sizeof value)), value);
}

template <typename E> void Read(EvalStack& stack, uint32_t object) {
    using Stored = typename E::Stored;
    int32_t index = stack.PopInt();
    E::Give(stack, Load<Stored>(At(object, ElementOffset(index, sizeof(Stored)))));
}

// For a property, which has no index: it pops nothing and reads element 0.
template <typename E> void ReadFirst(EvalStack& stack, uint32_t object) {
    E::Give(stack, Load<typename E::Stored>(At(object, 0)));
}

// The setter's counterpart to ReadFirst: only the value is on the stack.
template <typename E> void WriteFirst(EvalStack& stack, uint32_t object) {
    typename E::Stored value = E::Take(stack);
    Store(At(object, 0), value);
}

// Does not go through At: free accepts null, so freeing a null instance does nothing.
void FreeBlock(EvalStack&, uint32_t object) {
    std::free(reinterpret_cast<void*>(uintptr_t(object)));
}

// Reads up to the first zero unit, so the memory must contain one. A new PChar is all zeros and
// gives an empty text; text written into it must leave at least one unit zero.
void CharText(EvalStack& stack, uint32_t object) {
    stack.PushString(reinterpret_cast<const char16_t*>(At(object, 0)));
}

// Counted anew on each access up to the first zero unit; it is not the number of elements
// allocated.
void CharLength(EvalStack& stack, uint32_t object) {
    stack.PushInt(WideLength(reinterpret_cast<const char16_t*>(At(object, 0))));
}

// The text is counted in the runtime's own code first (NarrowLength), so
// that a fault on it becomes a runtime error; the copy then reads what that
// has read.
void AnsiCharText(EvalStack& stack, uint32_t object) {
    const char* text = reinterpret_cast<const char*>(At(object, 0));
    NarrowLength(text);
    stack.PushStringNarrow(text);
}

void AnsiCharLength(EvalStack& stack, uint32_t object) {
    stack.PushInt(NarrowLength(reinterpret_cast<const char*>(At(object, 0))));
}

// ---- String array members ----

// PString and PAnsiString members get a cell that holds the array address
// (a variable that holds an instance, or a string variable, whose storage
// holds its WString's address), not the array itself.
template <typename Cell> Cell* ArrayIn(uint32_t cell) {
    // At checks the cell's address only. The array address read from it may be null, which Element
    // turns into an error and the Free members accept.
    return Load<Cell*>(At(cell, 0));
}

template <typename Cell> Cell& Element(uint32_t cell, int32_t index) {
    Cell* array = ArrayIn<Cell>(cell);
    if (!array) RaiseRuntimeError("Null pointer access");
    return array[index];
}

void StringWrite(EvalStack& stack, uint32_t cell) {
    // Held by reference and still read after the index is popped, so this relies on a pop leaving
    // the string intact.
    const WString& value = stack.PopString();
    int32_t index = stack.PopInt();
    Element<WString>(cell, index).Copy(value);
}

void StringRead(EvalStack& stack, uint32_t cell) {
    int32_t index = stack.PopInt();
    stack.PushString(Element<WString>(cell, index));
}

void StringCStr(EvalStack& stack, uint32_t cell) {
    // The address of the string's own text, not of a copy made for the program.
    stack.PushPointer(Element<WString>(cell, 0).CStr());
}

void StringLength(EvalStack& stack, uint32_t cell) {
    // The length of the first string in units, not the number of strings in the array.
    stack.PushInt(Element<WString>(cell, 0).length);
}

// Ends the life of each string before the block goes, since freeing the block alone would run no
// destructors. The count comes from the word in front of the array.
void StringFree(EvalStack&, uint32_t cell) {
    WString* array = ArrayIn<WString>(cell);
    if (!array) return;
    for (int32_t i = 0, count = CountOf(array); i < count; ++i)
        array[i].~WString();
    FreeCounted(array);
}

// Given out for an element whose buffer is null, so the program gets a valid address. It is static
// and must not be freed.
const char kEmptyAnsi[1] = {0};

// The 8-bit copy is as long as the conversion makes it; `length` keeps the
// string's own length in units.
void AnsiStringWrite(EvalStack& stack, uint32_t cell) {
    const WString& value = stack.PopString();
    int32_t index = stack.PopInt();
    AnsiStringCell& element = Element<AnsiStringCell>(cell, index);
    // Converted before the old buffer is freed: if the conversion throws, the element still holds
    // its former text.
    char* copy = value.ToAnsi();
    std::free(element.buffer);
    element.buffer = copy;
    element.length = value.length;
}

void AnsiStringRead(EvalStack& stack, uint32_t cell) {
    int32_t index = stack.PopInt();
    const AnsiStringCell& element = Element<AnsiStringCell>(cell, index);
    stack.PushStringNarrow(element.buffer ? element.buffer : kEmptyAnsi);
}

void AnsiStringCStr(EvalStack& stack, uint32_t cell) {
    const AnsiStringCell& element = Element<AnsiStringCell>(cell, 0);
    // Points at the element's own buffer, so the address is good only until the next write to
    // element 0 or Free, as both release that buffer.
    stack.PushPointer(element.buffer ? element.buffer : kEmptyAnsi);
}

// Elements never written have a null buffer, which free accepts.
void AnsiStringFree(EvalStack&, uint32_t cell) {
    AnsiStringCell* array = ArrayIn<AnsiStringCell>(cell);
    if (!array) return;
    for (int32_t i = 0, count = CountOf(array); i < count; ++i)
        std::free(array[i].buffer);
    FreeCounted(array);
}

// ---- The class table ----

using MemberRun = void (*)(EvalStack& stack, uint32_t object);

// Selector and name together identify a member: PByte has "uvalue" twice, once to get and once to
// set. `run` pops its own arguments and pushes its own result.
struct Member {
    NativeSelector selector;
    const char* name;
    MemberRun run;
};

constexpr NativeSelector kCall = NativeSelector::Call;
constexpr NativeSelector kGet = NativeSelector::Get;
constexpr NativeSelector kSet = NativeSelector::Set;

// One entry per element type, so the numeric classes differ only in the type they name.
template <typename E> constexpr Member kWrite = {kCall, "Write", &Write<E>};
template <typename E> constexpr Member kRead = {kCall, "Read", &Read<E>};
constexpr Member kFree = {kCall, "Free", &FreeBlock};

constexpr Member kIntMembers[] = {kWrite<IntElement>, kRead<IntElement>, kFree};
constexpr Member kPointerMembers[] = {kWrite<PointerElement>, kRead<PointerElement>, kFree};
constexpr Member kShortMembers[] = {kWrite<ShortElement>, kRead<ShortElement>, kFree};
// Units are read as signed 16-bit numbers: 0xFFFF comes back as -1. The text members look at the
// same memory as char16_t.
constexpr Member kCharMembers[] = {kWrite<ShortElement>,
                                   kRead<ShortElement>,
                                   kFree,
                                   {kGet, "str", &CharText},
                                   {kGet, "Length", &CharLength}};
// URead has no writing counterpart because Write already stores the low 8 bits whatever the sign:
// 200 and -56 both store 0xC8.
constexpr Member kByteMembers[] = {kWrite<ByteElement>,
                                   kRead<ByteElement>,
                                   kFree,
                                   {kCall, "URead", &Read<UnsignedByteElement>},
                                   {kGet, "uvalue", &ReadFirst<UnsignedByteElement>},
                                   {kSet, "uvalue", &WriteFirst<UnsignedByteElement>}};
constexpr Member kAnsiCharMembers[] = {kWrite<ByteElement>,
                                       kRead<ByteElement>,
                                       kFree,
                                       {kGet, "str", &AnsiCharText},
                                       {kGet, "Length", &AnsiCharLength}};
constexpr Member kBoolMembers[] = {kWrite<BoolElement>, kRead<BoolElement>, kFree};
constexpr Member kFloatMembers[] = {kWrite<FloatElement>, kRead<FloatElement>, kFree};
constexpr Member kDoubleMembers[] = {kWrite<DoubleElement>, kRead<DoubleElement>, kFree};
constexpr Member kLongMembers[] = {kWrite<LongElement>, kRead<LongElement>, kFree};
// These functions take a cell, not an array, so they cannot be mixed with the numeric members or
// with FreeBlock.
constexpr Member kStringMembers[] = {{kCall, "Write", &StringWrite},
                                     {kCall, "Read", &StringRead},
                                     {kCall, "c_str", &StringCStr},
                                     {kGet, "Length", &StringLength},
                                     {kCall, "Free", &StringFree}};
constexpr Member kAnsiStringMembers[] = {{kCall, "Write", &AnsiStringWrite},
                                         {kCall, "Read", &AnsiStringRead},
                                         {kCall, "c_str", &AnsiStringCStr},
                                         {kCall, "Free", &AnsiStringFree}};

// `create` pops the constructor's arguments and returns the instance, or null when it could not be
// made.
struct PointerClass {
    const char* name;
    void* (*create)(EvalStack& stack);
    const Member* members;
    size_t member_count;
};

// The count is deduced from the array, so it cannot drift from the table. A class without members
// has no array to pass, so its row is written out in full.
template <size_t N>
constexpr PointerClass Class(const char* name, void* (*create)(EvalStack&),
                             const Member (&members)[N]) {
    return {name, create, members, N};
}

// The byte size given to CreateElements must equal the size of the type its members store: 8 for
// PLong, whose elements are int64_t. A smaller one would let Write run past the block at indices
// below the count.
constexpr PointerClass kClasses[] = {
    Class("PInt", &CreateElements<4>, kIntMembers),
    Class("PPointer", &CreateElements<4>, kPointerMembers),
    Class("PShort", &CreateElements<2>, kShortMembers),
    Class("PChar", &CreateElements<2>, kCharMembers),
    Class("PByte", &CreateElements<1>, kByteMembers),
    Class("PAnsiChar", &CreateElements<1>, kAnsiCharMembers),
    Class("PBool", &CreateElements<1>, kBoolMembers),
    Class("PFloat", &CreateElements<4>, kFloatMembers),
    Class("PDouble", &CreateElements<8>, kDoubleMembers),
    Class("PLong", &CreateElements<8>, kLongMembers),
    {"PCharArray", &CreateCharArray, nullptr, 0},
    {"PAnsiCharArray", &CreateAnsiCharArray, nullptr, 0},
    Class("PString", &CreateCounted<WString>, kStringMembers),
    Class("PAnsiString", &CreateCounted<AnsiStringCell>, kAnsiStringMembers),
    {"comobject", &CreateComObjectFromStack, nullptr, 0},
};

const PointerClass* FindClass(const char* name) {
    for (const PointerClass& cls : kClasses)
        if (std::strcmp(cls.name, name) == 0) return &cls;
    return nullptr;
}

[[noreturn]] void NativeClassUnavailable(const char* className) {
    WString message;
    message.AssignNarrow("Native class '");
    message.AppendNarrow(className);
    message.AppendNarrow("' is not available");
    RaiseRuntimeError(message);
}

} // namespace

void* CreateNativeObject(EvalStack& stack, const char* className) {
    const PointerClass* cls = FindClass(className);
    // Raised before anything is popped, so the constructor's arguments are still on the stack.
    if (!cls) NativeClassUnavailable(className);
    return cls->create(stack);
}

void NativeMemberAccess(Frame& frame, uint32_t object, NativeSelector selector,
                        const char* className, const char* member) {
    const PointerClass* cls = FindClass(className);
    // Unlike creation, access to an unknown class raises nothing; the stack stays as it was. An
    // unknown member ends the same way after the loop, and so does any member of "comobject",
    // which lists none.
    if (!cls) return;
    for (size_t i = 0; i < cls->member_count; ++i) {
        const Member& entry = cls->members[i];
        // The integer comparison comes first and spares the string comparison for members of
        // another selector.
        if (entry.selector == selector && std::strcmp(entry.name, member) == 0) {
            entry.run(*frame.stack, object);
            return;
        }
    }
}

} // namespace zor
