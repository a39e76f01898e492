/*
 * Builds a pthread mutex inside the byte storage of Lock and reaches it again through Mutex. The
 * mutex is recursive: a thread that holds it may enter again, and must leave as often as it
 * entered.
 */
#include "platform/lock.h"

#include <pthread.h>

#include <new>

namespace zor::platform {

// The 48 must match the size of storage_ in Lock.
static_assert(sizeof(pthread_mutex_t) <= 48, "lock storage");

namespace {
pthread_mutex_t* Mutex(unsigned char* storage) {
    return reinterpret_cast<pthread_mutex_t*>(storage);
}
} // namespace

Lock::Lock() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(new (storage_) pthread_mutex_t, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Lock::~Lock() {
    pthread_mutex_destroy(Mutex(storage_));
}
void Lock::Enter() {
    pthread_mutex_lock(Mutex(storage_));
}
void Lock::Leave() {
    pthread_mutex_unlock(Mutex(storage_));
}

} // namespace zor::platform
