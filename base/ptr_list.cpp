/*
 * Stores pointers in one heap block without ever freeing what they point to. Push and Insert call
 * Grow when the block is full, and Grow enlarges it through SetCapacity. Indexes go unchecked, so
 * callers must keep them in range.
 */
#include "base/ptr_list.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/growth.h"

namespace zor {

PtrList* PtrList::Create() {
    return static_cast<PtrList*>(std::calloc(1, sizeof(PtrList)));
}

void PtrList::Free(PtrList* list) {
    if (!list) return;
    std::free(list->items);
    std::free(list);
}

// Exact growth. When the heap refuses, or the array would not fit the
// address space, the items stay as they were.
bool PtrList::SetCapacity(int32_t n) {
    if (n == capacity) return true;
    if (n <= 0) {
        Clear();
        return true;
    }
    void* block = size_t(n) <= SIZE_MAX / sizeof(void*)
                      ? std::realloc(items, size_t(n) * sizeof(void*))
                      : nullptr;
    if (!block) {
        GrowthFailed();
        return false;
    }
    items = static_cast<void**>(block);
    capacity = n;
    // Shrinking drops the items past n from the end.
    if (count > n) count = n;
    return true;
}

// Steps of 4 up to 8, of 16 up to 64, then a quarter of the capacity.
bool PtrList::Grow() {
    // From empty the capacities run 4, 8, 12, 28, 44, 60, 76, 95.
    int32_t delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    return SetCapacity(capacity + delta);
}

void PtrList::Push(void* item) {
    if (count == capacity && !Grow()) return;
    items[count++] = item;
}

void PtrList::Insert(int32_t index, void* item) {
    if (count == capacity && !Grow()) return;
    // With index equal to count this moves nothing and the item is appended.
    std::memmove(items + index + 1, items + index, size_t(count - index) * sizeof(void*));
    items[index] = item;
    ++count;
}

void PtrList::Delete(int32_t index) {
    // Lowered first, so count - index is the number of items behind the gap: deleting 1 of 5 moves
    // 3.
    --count;
    std::memmove(items + index, items + index + 1, size_t(count - index) * sizeof(void*));
}

int32_t PtrList::IndexOf(const void* item) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == item) return i;
    return -1;
}

void PtrList::Remove(const void* item) {
    // Only the first match goes; later duplicates stay.
    int32_t i = IndexOf(item);
    if (i >= 0) Delete(i);
}

void PtrList::Clear() {
    std::free(items);
    items = nullptr;
    count = 0;
    capacity = 0;
}

void PtrList::Exchange(int32_t i, int32_t j) {
    void* t = items[i];
    items[i] = items[j];
    items[j] = t;
}

} // namespace zor
