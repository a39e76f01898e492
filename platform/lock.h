// A recursive mutual-exclusion lock (a critical section).
#pragma once

#include <cstdint>

namespace zor::platform {

// Keeps the system's mutex in raw bytes inside the object, so users of this header need no
// threading header. LockGuard enters a lock on construction and leaves it when its scope ends.
class Lock {
  public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Enter();
    void Leave();

  private:
    alignas(8) unsigned char storage_[48];
};

class LockGuard {
  public:
    explicit LockGuard(Lock& lock) : lock(lock) { lock.Enter(); }
    ~LockGuard() { lock.Leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

  private:
    Lock& lock;
};

} // namespace zor::platform
