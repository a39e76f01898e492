// The evaluation stack of every thread that runs program code, by the
// thread's system id, behind a lock. The registry owns its entries, not the
// stacks.
#pragma once

#include <cstdint>

#include "base/ptr_list.h"
#include "platform/lock.h"
#include "vm/eval_stack.h"

namespace zor {

class ThreadRegistry {
  public:
    ThreadRegistry();
    ~ThreadRegistry();
    ThreadRegistry(const ThreadRegistry&) = delete;
    ThreadRegistry& operator=(const ThreadRegistry&) = delete;

    void Register(uint32_t threadId, EvalStack* stack);
    // Removes the first entry with that id.
    void Unregister(uint32_t threadId);
    // The stack of the first entry with that id, or null.
    EvalStack* Find(uint32_t threadId);
    // The calling thread's stack, or null.
    EvalStack* FindCurrent();

  private:
    struct Entry {
        uint32_t thread_id;
        EvalStack* stack;
    };

    platform::Lock lock;
    PtrList* entries;
};

// A new empty stack for the calling thread, registered for as long as this
// object lives: the whole life of a thread the runtime starts program code
// on, or one call on a thread that native code created.
class OwnThreadStack {
  public:
    explicit OwnThreadStack(ThreadRegistry& registry);
    // Unregisters the thread before the stack goes.
    ~OwnThreadStack();
    OwnThreadStack(const OwnThreadStack&) = delete;
    OwnThreadStack& operator=(const OwnThreadStack&) = delete;

    EvalStack& stack() { return own_stack; }

  private:
    ThreadRegistry& owner;
    uint32_t thread_id;
    EvalStack own_stack;
};

} // namespace zor
