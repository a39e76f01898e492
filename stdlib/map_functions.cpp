// Hit-test maps: the standard functions over the map records of
// collections/. Rectangles come as addresses of tagRECT records.
#include <cstring>

#include "collections/hit_map.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void* PopAddress(EvalStack& stack) {
    return reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
}

// The address must be that of a live map, as it is dereferenced here.
HitMap& PopMap(EvalStack& stack) {
    return *static_cast<HitMap*>(PopAddress(stack));
}

// Copies the program's record byte for byte, so MapRect must keep the same layout as tagRECT, and
// later changes to the record do not reach the copy.
MapRect PopRect(EvalStack& stack) {
    MapRect r;
    std::memcpy(&r, PopAddress(stack), sizeof r);
    return r;
}

// The four bounds as pushed: X1, Y1, X2, Y2.
MapRect PopCoords(EvalStack& stack) {
    MapRect r;
    // Pops run opposite to the pushes: 10, 20, 110, 70 comes off as bottom 70, right 110, top 20,
    // left 10.
    r.bottom = stack.PopInt();
    r.right = stack.PopInt();
    r.top = stack.PopInt();
    r.left = stack.PopInt();
    return r;
}

void MapCreate(StdCall& call) {
    call.stack.PushPointer(HitMap::Create());
}

void MapFree(StdCall& call) {
    HitMap::Free(static_cast<HitMap*>(PopAddress(call.stack)));
}

void MapClear(StdCall& call) {
    PopMap(call.stack).Clear();
}

// Arguments come off last first: data, then the bounds, then the map.
template <bool kAtFront> void AddCoord(StdCall& call) {
    void* data = PopAddress(call.stack);
    MapRect r = PopCoords(call.stack);
    MapItem* item = PopMap(call.stack).Add(r, data, kAtFront);
    // The _top functions leave nothing on the stack, while the others push the address that Add
    // gives, so callers must treat the two kinds differently.
    if (!kAtFront) call.stack.PushPointer(item);
}

template <bool kAtFront> void AddRect(StdCall& call) {
    void* data = PopAddress(call.stack);
    MapRect r = PopRect(call.stack);
    MapItem* item = PopMap(call.stack).Add(r, data, kAtFront);
    if (!kAtFront) call.stack.PushPointer(item);
}

void MapFind(StdCall& call) {
    // Popped in its own statement because the data lies above the map.
    void* data = PopAddress(call.stack);
    call.stack.PushPointer(PopMap(call.stack).Find(data));
}

void MapGetCoord(StdCall& call) {
    int32_t y = call.stack.PopInt();
    int32_t x = call.stack.PopInt();
    call.stack.PushPointer(PopMap(call.stack).ItemAt(x, y));
}

void MapGetCoordData(StdCall& call) {
    int32_t y = call.stack.PopInt();
    int32_t x = call.stack.PopInt();
    MapItem* item = PopMap(call.stack).ItemAt(x, y);
    // Null stands for no item at the point as well as for an item whose data is null.
    call.stack.PushPointer(item ? item->data : nullptr);
}

void MapGetEdge(StdCall& call) {
    int32_t y = call.stack.PopInt();
    int32_t x = call.stack.PopInt();
    call.stack.PushPointer(PopMap(call.stack).EdgeAt(x, y));
}

// Takes an item's address, as the add and lookup functions push it, where MapRemoveData takes the
// data value given at the add.
void MapRemove(StdCall& call) {
    const MapItem* item = static_cast<const MapItem*>(PopAddress(call.stack));
    PopMap(call.stack).Remove(item);
}

void MapRemoveData(StdCall& call) {
    void* data = PopAddress(call.stack);
    PopMap(call.stack).RemoveData(data);
}

void MapDisableRect(StdCall& call) {
    MapRect r = PopRect(call.stack);
    PopMap(call.stack).Disable(r);
}

// Here the rectangle is on top and the data below it, the reverse of AddRect, so the two pops
// cannot be swapped.
void MapSetRect(StdCall& call) {
    MapRect r = PopRect(call.stack);
    void* data = PopAddress(call.stack);
    PopMap(call.stack).SetRect(data, r);
}

// A name's template argument also fixes its stack effect, so switching true and false here changes
// what the program finds on the stack.
const StdEntry kEntries[] = {
    {"map_create", MapCreate},
    {"map_free", MapFree},
    {"map_clear", MapClear},
    {"map_add_coord", AddCoord<false>},
    {"map_add_coord_top", AddCoord<true>},
    {"map_add_rect", AddRect<false>},
    {"map_add_rect_top", AddRect<true>},
    {"map_find", MapFind},
    {"map_get_coord", MapGetCoord},
    {"map_get_coord_data", MapGetCoordData},
    {"map_get_edge", MapGetEdge},
    {"map_remove", MapRemove},
    {"map_remove_data", MapRemoveData},
    {"map_disable_rect", MapDisableRect},
    {"map_set_rect", MapSetRect},
};

} // namespace

StdFamily MapFunctions() {
    return Family(kEntries);
}

} // namespace zor
