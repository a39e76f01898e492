// String lists: a PtrList whose items are StringItem records that the list
// owns, each a text and an object pointer that the program attaches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ptr_list.h"
#include "base/wstring.h"

namespace zor {

struct StringItem {
    WString text;
    void* object; // not owned

    static StringItem* New(const char16_t* units, int32_t n, void* object);
};

static_assert(offsetof(StringItem, object) == 12 && sizeof(StringItem) == 16,
              "hash lists keep their key where a string item keeps its object");

// A view of a program's list as a string list. Indices are the caller's to
// keep in range.
struct StringList {
    PtrList& list;

    int32_t Count() const { return list.count; }
    StringItem& At(int32_t index) const { return *static_cast<StringItem*>(list.Get(index)); }

    void Add(const char16_t* units, int32_t n, void* object);
    void Insert(int32_t index, const char16_t* units, int32_t n);
    void Delete(int32_t index);
    // Frees every item and the item array.
    void Clear();

    int32_t IndexOf(const WString& text) const;
    int32_t IndexOfObject(const void* object) const;
    // The first item "name=value" of that name; an empty name matches nothing.
    int32_t IndexOfName(const WString& name) const;
    void GetValue(const WString& name, WString& value) const;
    void SetValue(const WString& name, const WString& value);

    // The texts joined by CR LF, no line break after the last.
    void GetText(WString& out) const;
    // Replaces the items by the lines of the text, which ends at n units or
    // at its first zero unit; the text may be one of the items' own.
    void SetText(const char16_t* text, int32_t n);

    // The quicksort that programs rely on for the order of equal items.
    void Sort(bool case_sensitive);

  private:
    // True when the n units at `units` touch the buffer of one of the items.
    bool HoldsUnits(const char16_t* units, int32_t n) const;
    void SortRange(int32_t left, int32_t right, bool case_sensitive);
};

} // namespace zor
