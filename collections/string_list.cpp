#include "collections/string_list.h"

#include <algorithm>
#include <cstdint>
#include <emmintrin.h>
#include <string>

namespace zor {

StringItem* StringItem::New(const char16_t* units, int32_t n, void* object) {
    StringItem* item = new StringItem;
    item->text.AppendUnits(units, n);
    item->object = object;
    return item;
}

void StringList::Add(const char16_t* units, int32_t n, void* object) {
    list.Push(StringItem::New(units, n, object));
}

void StringList::Insert(int32_t index, const char16_t* units, int32_t n) {
    list.Insert(index, StringItem::New(units, n, nullptr));
}

void StringList::Delete(int32_t index) {
    delete &At(index);
    list.Delete(index);
}

void StringList::Clear() {
    for (int32_t i = 0; i < Count(); ++i)
        delete &At(i);
    list.Clear();
}

// Every unit counts, zero units too: same length and the same units.
int32_t StringList::IndexOf(const WString& text) const {
    const char16_t* units = text.CStr();
    for (int32_t i = 0; i < Count(); ++i) {
        const WString& item = At(i).text;
        if (item.length == text.length && std::equal(units, units + text.length, item.CStr()))
            return i;
    }
    return -1;
}

int32_t StringList::IndexOfObject(const void* object) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (At(i).object == object) return i;
    return -1;
}

namespace {

// The position of the first "=", or -1.
int32_t EqualsSign(const WString& text) {
    const char16_t* units = text.CStr();
    for (int32_t i = 0; i < text.length; ++i)
        if (units[i] == u'=') return i;
    return -1;
}

bool HasName(const WString& text, const WString& name) {
    int32_t sign = EqualsSign(text);
    if (sign != name.length) return false;
    const char16_t* a = text.CStr();
    const char16_t* b = name.CStr();
    for (int32_t i = 0; i < sign; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

} // namespace

int32_t StringList::IndexOfName(const WString& name) const {
    if (name.length == 0) return -1;
    for (int32_t i = 0; i < Count(); ++i)
        if (HasName(At(i).text, name)) return i;
    return -1;
}

void StringList::GetValue(const WString& name, WString& value) const {
    int32_t index = IndexOfName(name);
    int32_t skip = name.length + 1; // the name may be the value's own variable
    value.Clear();
    if (index < 0) return;
    const WString& text = At(index).text;
    value.AppendUnits(text.CStr() + skip, text.length - skip);
}

void StringList::SetValue(const WString& name, const WString& value) {
    int32_t index = IndexOfName(name);
    if (index >= 0) {
        WString& text = At(index).text;
        text.length = name.length + 1;
        text.buffer[text.length] = 0;
        text.Append(value);
        return;
    }
    StringItem* item = StringItem::New(name.CStr(), name.length, nullptr);
    item->text.AppendNarrow("=");
    item->text.Append(value);
    list.Push(item);
}

void StringList::GetText(WString& out) const {
    // Room for the items and their line breaks, and never less than two
    // units beyond the items (the capacity that an empty or one-item list
    // has always given), so the joins below never reallocate while the
    // text is not empty.
    int64_t items = 0;
    for (int32_t i = 0; i < Count(); ++i)
        items += At(i).text.length;
    int64_t breaks = Count() > 1 ? 2 * int64_t(Count() - 1) : 0;
    out.Clear();
    out.Reserve(int32_t(std::min<int64_t>(items + std::max<int64_t>(breaks, 2), INT32_MAX)));
    for (int32_t i = 0; i < Count(); ++i) {
        if (i > 0) out.AppendUnits(u"\r\n", 2);
        out.Append(At(i).text);
    }
}

namespace {

// The end of the line that starts at `i`: a CR, LF or NUL unit, or n. Units
// above CR are the common case: eight at a time with SSE2 pass over them,
// and one test each finds the others.
int32_t LineEnd(const char16_t* text, int32_t i, int32_t n) {
    const __m128i cr = _mm_set1_epi16(short(u'\r'));
    for (; i + 8 <= n; i += 8) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        // Zero where a unit is CR or below.
        __m128i above = _mm_subs_epu16(units, cr);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128()))) break;
    }
    for (; i < n; ++i) {
        char16_t unit = text[i];
        if (unit > u'\r') continue;
        if (unit == 0 || unit == u'\r' || unit == u'\n') break;
    }
    return i;
}

} // namespace

bool StringList::HoldsUnits(const char16_t* units, int32_t n) const {
    uintptr_t begin = uintptr_t(units);
    uintptr_t end = begin + uintptr_t(n > 0 ? n : 0) * sizeof(char16_t);
    for (int32_t i = 0; i < Count(); ++i) {
        const WString& text = At(i).text;
        if (!text.buffer) continue;
        // The buffer holds its capacity and the terminating zero.
        uintptr_t start = uintptr_t(text.buffer);
        uintptr_t stop = start + uintptr_t(text.capacity) * sizeof(char16_t);
        if (begin <= stop && end >= start) return true;
    }
    return false;
}

// The old items take the new lines in order, each as a new item would be
// (its buffer sized to the line, none for an empty line, no object), so
// that a list set again and again makes no records; the item array starts
// over as Clear leaves it, and the items left over go.
void StringList::SetText(const char16_t* text, int32_t n) {
    // A text that one of the items holds would change under the reuse: the
    // lines come from a copy.
    if (HoldsUnits(text, n)) {
        std::u16string copy(text, size_t(n > 0 ? n : 0));
        SetText(copy.data(), int32_t(copy.size()));
        return;
    }
    PtrList old = list;
    list = PtrList{};
    int32_t reused = 0;
    auto line = [&](const char16_t* units, int32_t length) {
        if (reused == old.count) {
            Add(units, length, nullptr);
            return;
        }
        StringItem* item = static_cast<StringItem*>(old.Get(reused++));
        WString& kept = item->text;
        if (length == 0 || !kept.buffer) {
            kept.Clear();
        } else {
            // Emptied in place: the append below resizes the buffer to the line.
            kept.buffer[0] = 0;
            kept.length = 0;
        }
        kept.AppendUnits(units, length);
        item->object = nullptr;
        list.Push(item);
    };
    int32_t start = 0;
    int32_t i = 0;
    while ((i = LineEnd(text, i, n)) < n && text[i]) {
        char16_t unit = text[i];
        line(text + start, i - start);
        i += unit == u'\r' && i + 1 < n && text[i + 1] == u'\n' ? 2 : 1;
        start = i;
    }
    if (i > start) line(text + start, i - start);
    for (int32_t k = reused; k < old.count; ++k)
        delete static_cast<StringItem*>(old.Get(k));
    old.Clear();
}

namespace {

char16_t Fold(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + 32) : unit;
}

// Ordinal over unsigned units; a text that is a prefix of the other is less.
int Compare(const WString& a, const WString& b, bool case_sensitive) {
    const char16_t* x = a.CStr();
    const char16_t* y = b.CStr();
    int32_t n = a.length < b.length ? a.length : b.length;
    for (int32_t i = 0; i < n; ++i) {
        char16_t u = case_sensitive ? x[i] : Fold(x[i]);
        char16_t v = case_sensitive ? y[i] : Fold(y[i]);
        if (u != v) return u < v ? -1 : 1;
    }
    return a.length < b.length ? -1 : a.length > b.length ? 1 : 0;
}

} // namespace

void StringList::Sort(bool case_sensitive) {
    if (Count() > 1) SortRange(0, Count() - 1, case_sensitive);
}

// Hoare partition around the item at P, which is followed by index as it moves.
void StringList::SortRange(int32_t left, int32_t right, bool case_sensitive) {
    int32_t i;
    do {
        i = left;
        int32_t j = right;
        int32_t p = (left + right) / 2;
        do {
            while (Compare(At(i).text, At(p).text, case_sensitive) < 0)
                ++i;
            while (Compare(At(j).text, At(p).text, case_sensitive) > 0)
                --j;
            if (i <= j) {
                if (i != j) list.Exchange(i, j);
                if (p == i)
                    p = j;
                else if (p == j)
                    p = i;
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j) SortRange(left, j, case_sensitive);
        left = i;
    } while (i < right);
}

} // namespace zor
