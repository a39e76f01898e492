// Process-wide names for addresses (global_get, global_set), behind a lock.
#pragma once

#include "base/ptr_list.h"
#include "platform/lock.h"

namespace zor {

class GlobalRegistry {
  public:
    struct Entry {
        char16_t* name; // owned copy
        void* value;    // not owned
    };

    GlobalRegistry();
    ~GlobalRegistry();
    GlobalRegistry(const GlobalRegistry&) = delete;
    GlobalRegistry& operator=(const GlobalRegistry&) = delete;

    // Exact UTF-16 comparison; the first match, or null.
    Entry* Find(const char16_t* name);
    void* Get(const char16_t* name);
    // Replaces the value of the entry with that name or appends a new entry.
    void Set(const char16_t* name, void* value);

  private:
    Entry* FindUnlocked(const char16_t* name);

    platform::Lock lock;
    PtrList* entries;
};

} // namespace zor
