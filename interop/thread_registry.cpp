#include "interop/thread_registry.h"

#include "platform/thread.h"

namespace zor {

ThreadRegistry::ThreadRegistry() : entries_(PtrList::Create()) {}

ThreadRegistry::~ThreadRegistry() {
    for (int32_t i = 0; i < entries_->count; ++i)
        delete static_cast<Entry*>(entries_->Get(i));
    PtrList::Free(entries_);
}

void ThreadRegistry::Register(uint32_t threadId, EvalStack* stack) {
    platform::LockGuard guard(lock_);
    entries_->Push(new Entry{threadId, stack});
}

void ThreadRegistry::Unregister(uint32_t threadId) {
    platform::LockGuard guard(lock_);
    for (int32_t i = 0; i < entries_->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries_->Get(i));
        if (entry->threadId != threadId) continue;
        entries_->Delete(i);
        delete entry;
        return;
    }
}

EvalStack* ThreadRegistry::Find(uint32_t threadId) {
    platform::LockGuard guard(lock_);
    for (int32_t i = 0; i < entries_->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries_->Get(i));
        if (entry->threadId == threadId) return entry->stack;
    }
    return nullptr;
}

EvalStack* ThreadRegistry::FindCurrent() {
    return Find(platform::CurrentThreadId());
}

OwnThreadStack::OwnThreadStack(ThreadRegistry& registry)
    : registry_(registry), threadId_(platform::CurrentThreadId()) {
    registry_.Register(threadId_, &stack_);
}

OwnThreadStack::~OwnThreadStack() {
    registry_.Unregister(threadId_);
}

} // namespace zor
