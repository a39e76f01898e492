// Hash lists: a PtrList of string-item records that keep only the NameHash
// of a string, in the place of the item's object. Two strings of one hash
// are therefore the same entry.
#pragma once

#include <cstdint>

#include "base/ptr_list.h"
#include "base/wstring.h"

namespace zor {

struct HashList {
    PtrList& list;

    void Add(const WString& text);
    // The first entry of the text's hash, or -1.
    int32_t IndexOf(const WString& text) const;
    // Takes the first such entry out of the list; the record is not freed,
    // as neither the list functions nor the program's list free it.
    void Remove(const WString& text);
};

} // namespace zor
