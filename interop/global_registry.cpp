/*
 * Keeps a list of named addresses that threads share. Find, Get and Set each take the lock once
 * and then scan the list from its start through FindUnlocked, which takes no lock itself. The
 * registry owns the entries and their names, which the destructor frees.
 */
#include "interop/global_registry.h"

#include <cstdlib>
#include <cstring>

#include "base/wstring.h"

namespace zor {

namespace {
// The loop stops at the first difference or the end of `a`: "ab" against "abc" compares zero with
// 'c' and fails.
bool SameText(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b)
        ++a, ++b;
    return *a == *b;
}
} // namespace

GlobalRegistry::GlobalRegistry() : entries(PtrList::Create()) {}

GlobalRegistry::~GlobalRegistry() {
    for (int32_t i = 0; i < entries->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries->Get(i));
        std::free(entry->name);
        delete entry;
    }
    PtrList::Free(entries);
}

GlobalRegistry::Entry* GlobalRegistry::FindUnlocked(const char16_t* name) {
    for (int32_t i = 0; i < entries->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries->Get(i));
        if (SameText(entry->name, name)) return entry;
    }
    return nullptr;
}

GlobalRegistry::Entry* GlobalRegistry::Find(const char16_t* name) {
    platform::LockGuard guard(lock);
    return FindUnlocked(name);
}

void* GlobalRegistry::Get(const char16_t* name) {
    platform::LockGuard guard(lock);
    Entry* entry = FindUnlocked(name);
    // A name stored with a null value gives the same answer as an absent one.
    return entry ? entry->value : nullptr;
}

void GlobalRegistry::Set(const char16_t* name, void* value) {
    platform::LockGuard guard(lock);
    if (Entry* entry = FindUnlocked(name)) {
        entry->value = value;
        return;
    }
    size_t bytes = (size_t(WideLength(name)) + 1) * sizeof(char16_t);
    Entry* entry = new Entry{static_cast<char16_t*>(std::malloc(bytes)), value};
    std::memcpy(entry->name, name, bytes);
    entries->Push(entry);
}

} // namespace zor
