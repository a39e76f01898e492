// What the fault handler asks of zor.exe's heap (win32/heap.cpp).
#pragma once

namespace zor::platform {

// Whether the calling thread is inside a heap operation, whose records may
// then be half-changed.
bool HeapBusyOnThisThread();
// Lets go of the heap's lock that the calling thread holds, before the last
// report of a fault that ends the process: the report allocates.
void AbandonHeapLock();

} // namespace zor::platform
