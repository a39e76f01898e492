/*
 * Turns a function number into an address, loading its library on first use and keeping the result
 * in one atomic slot per function. Bound and Probe share these slots and differ only in whether a
 * miss reaches the callback from SetBindingFailure. BindByName reports misses too but bypasses the
 * slots.
 */
#include "platform/win32/lazy_imports.h"

#include <atomic>

#include "platform/library.h"

namespace zor::platform {

namespace {

BindingFailure gFailure = nullptr;

const char* const kFiles[] = {
#define ZOR_LAZY_LIBRARY_FILE(id, file) file,
    ZOR_LAZY_LIBRARIES(ZOR_LAZY_LIBRARY_FILE)
#undef ZOR_LAZY_LIBRARY_FILE
};

struct Entry {
    lazy::Library library;
    const char* name;
};

// Expanded from the same list as the Function enum, so an enumerator indexes both this table and
// gAddresses; kFiles pairs with Library likewise.
const Entry kEntries[] = {
#define ZOR_LAZY_ENTRY(library, name) {lazy::k##library, #name},
    ZOR_LAZY_FUNCTIONS(ZOR_LAZY_ENTRY)
#undef ZOR_LAZY_ENTRY
};
constexpr int32_t kFunctionCount = sizeof kEntries / sizeof kEntries[0];

// Threads that bind the same function at once find the same address and
// store it twice; each loading counts the library once more, and it is
// never freed.
std::atomic<void*> gAddresses[kFunctionCount];

void* Find(const char* file, const char* name) {
    HMODULE module = LoadLibraryA(file);
    return module ? reinterpret_cast<void*>(GetProcAddress(module, name)) : nullptr;
}

void* Bind(lazy::Function function, bool tell) {
    std::atomic<void*>& slot = gAddresses[function];
    void* address = slot.load(std::memory_order_acquire);
    if (address) return address;
    const Entry& entry = kEntries[function];
    address = tell ? lazy::BindByName(kFiles[entry.library], entry.name)
                   : Find(kFiles[entry.library], entry.name);
    // A miss is not stored, so the next call searches again and may report again.
    if (address) slot.store(address, std::memory_order_release);
    return address;
}

} // namespace

void SetBindingFailure(BindingFailure failure) {
    gFailure = failure;
}

namespace lazy {

void* Bound(Function function) {
    return Bind(function, true);
}

void* Probe(Function function) {
    return Bind(function, false);
}

void* BindByName(const char* file, const char* name) {
    void* address = Find(file, name);
    // A callback that does not return keeps the caller from seeing the null.
    if (!address && gFailure) gFailure(file, name);
    return address;
}

} // namespace lazy

} // namespace zor::platform
