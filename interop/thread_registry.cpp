/*
 * Keeps a list that pairs thread ids with evaluation stacks; registering, removing and finding
 * take the same lock, and OwnThreadStack ties one such pair to its own lifetime.
 */
#include "interop/thread_registry.h"

#include "platform/thread.h"

namespace zor {

ThreadRegistry::ThreadRegistry() : entries(PtrList::Create()) {}

ThreadRegistry::~ThreadRegistry() {
    // No lock is taken here, so other threads must be done with the registry by now.
    for (int32_t i = 0; i < entries->count; ++i)
        delete static_cast<Entry*>(entries->Get(i));
    PtrList::Free(entries);
}

void ThreadRegistry::Register(uint32_t threadId, EvalStack* stack) {
    platform::LockGuard guard(lock);
    // Ids are not checked for duplicates: a thread registered twice needs two Unregister calls.
    entries->Push(new Entry{threadId, stack});
}

void ThreadRegistry::Unregister(uint32_t threadId) {
    platform::LockGuard guard(lock);
    for (int32_t i = 0; i < entries->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries->Get(i));
        if (entry->thread_id != threadId) continue;
        entries->Delete(i);
        delete entry;
        return;
    }
}

EvalStack* ThreadRegistry::Find(uint32_t threadId) {
    // The lock covers the search only; the returned stack stays valid just as long as its owner
    // keeps it.
    platform::LockGuard guard(lock);
    for (int32_t i = 0; i < entries->count; ++i) {
        Entry* entry = static_cast<Entry*>(entries->Get(i));
        if (entry->thread_id == threadId) return entry->stack;
    }
    return nullptr;
}

EvalStack* ThreadRegistry::FindCurrent() {
    return Find(platform::CurrentThreadId());
}

OwnThreadStack::OwnThreadStack(ThreadRegistry& registry)
    : owner(registry), thread_id(platform::CurrentThreadId()) {
    // Members are constructed before this body runs, so the stack is ready once other threads can
    // find it.
    owner.Register(thread_id, &own_stack);
}

OwnThreadStack::~OwnThreadStack() {
    owner.Unregister(thread_id);
}

} // namespace zor
