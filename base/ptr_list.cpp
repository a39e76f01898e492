/*
 * A full array grows before an item goes in, through Grow and then SetCapacity; removals close the
 * gap but keep the capacity. Only the array and the record are freed here, never what the items
 * point to. Callers keep their indexes in range.
 */
#include "base/ptr_list.h"

#include <cstdlib>
#include <cstring>

namespace zor {

PtrList* PtrList::Create() {
    return static_cast<PtrList*>(std::calloc(1, sizeof(PtrList)));
}

void PtrList::Free(PtrList* list) {
    if (!list) return;
    std::free(list->items);
    std::free(list);
}

void PtrList::SetCapacity(int32_t n) {
    if (n == capacity) return;
    if (n <= 0) {
        Clear();
        return;
    }
    items = static_cast<void**>(std::realloc(items, size_t(n) * sizeof(void*)));
    capacity = n;
    // Shrinking below count drops the items at the end.
    if (count > n) count = n;
}

// Steps of 4 up to 8, of 16 up to 64, then a quarter of the capacity.
void PtrList::Grow() {
    // From empty, the capacities run 0, 4, 8, 12, 28, 44, 60, 76, 95.
    int32_t delta = capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4;
    SetCapacity(capacity + delta);
}

void PtrList::Push(void* item) {
    if (count == capacity) Grow();
    items[count++] = item;
}

void PtrList::Insert(int32_t index, void* item) {
    if (count == capacity) Grow();
    std::memmove(items + index + 1, items + index, size_t(count - index) * sizeof(void*));
    items[index] = item;
    ++count;
}

void PtrList::Delete(int32_t index) {
    // Lowered first, so that count - index is the number of items behind the deleted one.
    --count;
    std::memmove(items + index, items + index + 1, size_t(count - index) * sizeof(void*));
}

int32_t PtrList::IndexOf(const void* item) const {
    for (int32_t i = 0; i < count; ++i)
        if (items[i] == item) return i;
    return -1;
}

void PtrList::Remove(const void* item) {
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
