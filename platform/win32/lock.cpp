/*
 * Wraps a critical section, which its owning thread may enter again if it leaves as often. The
 * constructor builds it inside storage_; the other members cast that storage back.
 */
#include "platform/lock.h"

#include <new>

#include "platform/win32/wide.h"

namespace zor::platform {

static_assert(sizeof(CRITICAL_SECTION) <= 48, "lock storage");

Lock::Lock() {
    InitializeCriticalSection(new (storage_) CRITICAL_SECTION);
}
Lock::~Lock() {
    DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void Lock::Enter() {
    EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}
void Lock::Leave() {
    LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_));
}

} // namespace zor::platform
