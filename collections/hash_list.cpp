/*
 * The hash of a text is its whole identity here: Add stores it in a new record's object pointer,
 * and IndexOf, which Remove builds on, compares it with one entry after another.
 */
#include "collections/hash_list.h"

#include "collections/string_list.h"

namespace zor {

namespace {

uint32_t KeyOf(const void* record) {
    return uint32_t(uintptr_t(static_cast<const StringItem*>(record)->object));
}

} // namespace

// Looks for no earlier entry, so a text added twice takes two calls of Remove to go.
void HashList::Add(const WString& text) {
    list.Push(StringItem::New(u"", 0, reinterpret_cast<void*>(uintptr_t(text.Hash()))));
}

int32_t HashList::IndexOf(const WString& text) const {
    uint32_t key = text.Hash();
    for (int32_t i = 0; i < list.count; ++i)
        if (KeyOf(list.Get(i)) == key) return i;
    return -1;
}

void HashList::Remove(const WString& text) {
    int32_t index = IndexOf(text);
    if (index >= 0) list.Delete(index);
}

} // namespace zor
