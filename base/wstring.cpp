#include "base/wstring.h"

#include <cstdlib>
#include <cstring>

#include "base/copy_units.h"
#include "base/growth.h"
#include "base/name_hash.h"
#include "platform/text.h"

namespace zor {

namespace {
const char16_t kEmptyText[1] = {0};
} // namespace

int32_t WideLength(const char16_t* text) {
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

int32_t NarrowLength(const char* text) {
    int32_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Forgets the buffer without freeing it, so it fits only a fresh record or one whose block is
// already freed.
void WString::Init() {
    buffer = nullptr;
    length = 0;
    capacity = 0;
}

void WString::Clear() {
    std::free(buffer);
    Init();
}

const char16_t* WString::CStr() const {
    return buffer ? buffer : kEmptyText;
}

namespace {
// A text of 2^30 units or more never fits a 32-bit heap.
constexpr int64_t kMaxUnits = 0x40000000;
} // namespace

// Exact growth: room for `units` code units plus the NUL, never more. When
// the heap refuses, the buffer and its content stay as they were.
bool WString::Reallocate(int64_t units) {
    void* block = units >= 0 && units < kMaxUnits
                      ? std::realloc(buffer, (size_t(units) + 1) * sizeof(char16_t))
                      : nullptr;
    if (block) {
        buffer = static_cast<char16_t*>(block);
        capacity = int32_t(units);
        return true;
    }
    GrowthFailed();
    return false;
}

// Whether `units` points into this string's own buffer (s.Append(s) and kin),
// which a reallocation may move or free.
bool WString::Holds(const char16_t* units) const {
    uintptr_t p = uintptr_t(units), start = uintptr_t(buffer);
    // The end counts as inside: with capacity n, unit n is the place of the NUL, a valid empty
    // text.
    return buffer && p >= start && p <= start + size_t(capacity) * sizeof(char16_t);
}

void WString::AssignWide(const char16_t* text) {
    int32_t n = WideLength(text);
    if (Holds(text)) {
        // Moved to the front first, the text survives the reallocation.
        std::memmove(buffer, text, (size_t(n) + 1) * sizeof(char16_t));
        length = n;
        Reallocate(n);
    } else {
        if (!Reallocate(n)) return;
        CopyUnits(buffer, text, n + 1);
    }
    length = n;
}

void WString::AssignNarrow(const char* text) {
    int32_t n = int32_t(std::strlen(text));
    if (!Reallocate(n)) return;
    // Runs up to and including n, which copies the NUL. Byte 0xE9 becomes unit 0x00E9, not 0xFFE9.
    for (int32_t i = 0; i <= n; ++i)
        buffer[i] = char16_t(static_cast<unsigned char>(text[i]));
    length = n;
}

void WString::Copy(const WString& other) {
    if (&other == this) return;
    int32_t n = other.length;
    if (n <= 0) {
        Clear();
        return;
    }
    if ((!buffer || capacity < n) && !Reallocate(n)) return;
    CopyUnits(buffer, other.buffer, n);
    buffer[n] = 0;
    length = n;
}

void WString::AppendRaw(const char16_t* units, int32_t n) {
    int64_t total = int64_t(length) + n;
    if (!buffer || capacity < total) {
        ptrdiff_t own = Holds(units) ? units - buffer : -1;
        if (!Reallocate(total)) return;
        if (own >= 0) units = buffer + own;
    }
    // The units may lie in this buffer, but not across its end.
    char16_t* end = buffer + length;
    if (units < end + n && units + n > end)
        std::memmove(end, units, size_t(n) * sizeof(char16_t));
    else
        CopyUnits(end, units, n);
    buffer[total] = 0;
    length = int32_t(total);
}

void WString::Append(const WString& other) {
    if (other.length <= 0) return;
    if (length == 0) {
        Copy(other);
        return;
    }
    AppendRaw(other.buffer, other.length);
}

void WString::AppendWide(const char16_t* text) {
    int32_t n = WideLength(text);
    // Bit 30 is set in each int32_t length of 2^30 or more; such a text is ignored without raising
    // the failure.
    if (n == 0 || (n & 0x40000000)) return;
    if (length == 0) {
        AssignWide(text);
        return;
    }
    AppendRaw(text, n);
}

void WString::AppendNarrow(const char* text) {
    int32_t n = int32_t(std::strlen(text));
    int32_t old = length;
    // Sizes the block exactly even when there is room, so this also gives back spare space from
    // Reserve.
    if (!Reallocate(int64_t(old) + n)) return;
    for (int32_t i = 0; i <= n; ++i)
        buffer[old + i] = char16_t(static_cast<unsigned char>(text[i]));
    length = old + n;
}

void WString::AppendUnits(const char16_t* units, int32_t n) {
    if (n <= 0) return;
    if (length == 0) {
        if (!Reallocate(n)) return;
        CopyUnits(buffer, units, n);
        buffer[n] = 0;
        length = n;
        return;
    }
    AppendRaw(units, n);
}

void WString::Reserve(int32_t n) {
    if (n <= 0) {
        Clear();
        return;
    }
    if (!buffer || capacity < n) {
        bool fresh = !buffer;
        if (!Reallocate(n)) return;
        // A new block has no defined content, and CStr must still read as an empty text.
        if (fresh) buffer[0] = 0;
    }
}

// SetChar where the buffer is not one unit yet.
void WString::SetCharAnew(char16_t unit) {
    if (!Reallocate(1)) return;
    buffer[0] = unit;
    buffer[1] = 0;
    length = 1;
}

// The lengths must match; after that the comparison ends at this string's first zero unit, and
// what lies behind it does not count.
bool WString::Equals(const WString& other) const {
    if (length != other.length) return false;
    const char16_t* a = CStr();
    const char16_t* b = other.CStr();
    for (int32_t i = 0; i < length && a[i]; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

char* WString::ToAnsi(int32_t* byteCount) const {
    int32_t bytes = 0;
    char* out = platform::WideToAnsi(CStr(), length, &bytes);
    if (byteCount) *byteCount = bytes + 1;
    return out;
}

char* WString::ToAnsiStrict() const {
    return platform::WideToAnsiStrict(CStr(), length);
}

// Three bytes per unit is the UTF-8 worst case (a lone unit of the basic plane).
char* WString::ToUtf8(int32_t* byteCount) const {
    // A surrogate pair takes four bytes for its two units, within the six reserved. For the single
    // unit U+20AC room is 3 and byteCount becomes 4, NUL included.
    size_t room = 3 * size_t(length);
    char* out = static_cast<char*>(std::malloc(room + 1));
    int32_t n = platform::Utf16ToUtf8(CStr(), length, out, int32_t(room));
    out[n] = 0;
    if (byteCount) *byteCount = n + 1;
    return out;
}

uint32_t WString::Hash() const {
    return NameHashWide(CStr(), length);
}

} // namespace zor
