// The growable array of 32-bit items behind every runtime table and every
// program list. Programs read it as CPointerList (Data, Count, Capacity).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zor {

struct PtrList {
    void** items; // owned; null while capacity is 0
    int32_t count;
    int32_t capacity;

    // A heap record with all fields 0; programs may free it with the list functions.
    static PtrList* Create();
    static void Free(PtrList* list);

    // False when the heap refuses: the items stay, and the growth failure
    // of base/growth.h runs; Push and Insert then add nothing.
    bool SetCapacity(int32_t n);
    void* Get(int32_t index) const { return items[index]; }
    // Whether `index` names an item: 0 <= index < count.
    bool HoldsItem(int32_t index) const { return index >= 0 && index < count; }
    void Set(int32_t index, void* item) { items[index] = item; }
    void Push(void* item);
    void Insert(int32_t index, void* item);
    void Delete(int32_t index);
    int32_t IndexOf(const void* item) const;
    void Remove(const void* item);
    void Clear();
    void Exchange(int32_t i, int32_t j);

  private:
    bool Grow();
};

static_assert(offsetof(PtrList, items) == 0 && offsetof(PtrList, count) == 4 &&
                  offsetof(PtrList, capacity) == 8 && sizeof(PtrList) == 12,
              "programs read PtrList fields by offset");

} // namespace zor
