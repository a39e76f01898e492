// The runtime's growable UTF-16 string. Programs reach strings through the
// address of a WString, so the three fields keep their order and widths.
// Growth that the heap refuses keeps the content (base/growth.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace zor {

static_assert(sizeof(void*) == 4, "the runtime is a 32-bit program");

struct WString {
    char16_t* buffer; // owned; NUL-terminated when not null
    int32_t length;   // code units before the NUL
    int32_t capacity; // code units the buffer holds, NUL not counted

    WString() { Init(); }
    ~WString() { Clear(); }
    WString(const WString&) = delete;
    WString& operator=(const WString&) = delete;

    void Init();
    void Clear();
    const char16_t* CStr() const;

    void AssignWide(const char16_t* text);
    void AssignNarrow(const char* text);
    void Copy(const WString& other);
    void Append(const WString& other);
    void AppendWide(const char16_t* text);
    void AppendNarrow(const char* text);
    void AppendUnits(const char16_t* units, int32_t n);
    void Reserve(int32_t n);
    // The string's capacity becomes 1: a buffer of that size is kept, so
    // one-unit strings made again and again in one place (a character read,
    // Chr) allocate nothing.
    void SetChar(char16_t unit) {
        if (!buffer || capacity != 1) {
            SetCharAnew(unit);
            return;
        }
        buffer[0] = unit;
        buffer[1] = 0;
        length = 1;
    }
    bool Equals(const WString& other) const;
    // Exchanges the two strings' buffers: a store of a string that is
    // dropped afterwards takes its buffer over instead of copying it.
    void Swap(WString& other) {
        std::swap(buffer, other.buffer);
        std::swap(length, other.length);
        std::swap(capacity, other.capacity);
    }

    // New heap blocks the caller frees with free(); byteCount, when asked
    // for, receives the block's bytes, NUL included.
    char* ToAnsi(int32_t* byteCount = nullptr) const;
    // For names and texts that are compared or hashed: a unit that the code
    // page lacks is its replacement character, never a similar letter.
    char* ToAnsiStrict() const;
    char* ToUtf8(int32_t* byteCount) const;

    uint32_t Hash() const;

  private:
    bool Holds(const char16_t* units) const;
    void SetCharAnew(char16_t unit);
    bool Reallocate(int64_t units);
    void AppendRaw(const char16_t* units, int32_t n);
};

static_assert(offsetof(WString, buffer) == 0 && offsetof(WString, length) == 4 &&
                  offsetof(WString, capacity) == 8 && sizeof(WString) == 12,
              "programs read WString fields by offset");

// Length of a NUL-terminated UTF-16 text.
int32_t WideLength(const char16_t* text);
// Length of a NUL-terminated 8-bit text, counted in the runtime's own code
// (not the C library's): for a text at a program's address, where a fault
// must arise in the runtime's code to become a runtime error.
int32_t NarrowLength(const char* text);

} // namespace zor
