// The indices that programs pass into their lists. The list records keep no
// check of their own (the runtime's tables stay in range by construction);
// every standard function that takes an index from a program checks it here,
// once its arguments are popped, so that a bad index raises a runtime error
// instead of reaching outside the item array.
#pragma once

#include <cstdint>

#include "base/ptr_list.h"

namespace zor {

// Raises "List index out of bounds (N)".
[[noreturn]] void RaiseListIndexError(int32_t index);

// An item of the list: 0 <= index < Count.
inline void CheckItemIndex(const PtrList& list, int32_t index) {
    if (!list.HoldsItem(index)) RaiseListIndexError(index);
}

// A place for a new item: 0 <= index <= Count.
inline void CheckInsertIndex(const PtrList& list, int32_t index) {
    if (index < 0 || index > list.count) RaiseListIndexError(index);
}

} // namespace zor
