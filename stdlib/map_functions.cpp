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

HitMap& Map(const StdArgs& call) {
    return *call.PointerTo<HitMap>(0);
}

// A rectangle is read as soon as it is popped, the arguments below it still
// on the stack: the functions that take one pop their own.
MapRect PopRect(EvalStack& stack) {
    MapRect r;
    std::memcpy(&r, PopAddress(stack), sizeof r);
    return r;
}

void MapCreate(StdArgs& call) {
    call.stack.PushPointer(HitMap::Create());
}

void MapFree(StdArgs& call) {
    HitMap::Free(call.PointerTo<HitMap>(0));
}

void MapClear(StdArgs& call) {
    Map(call).Clear();
}

// The four bounds as pushed: X1, Y1, X2, Y2.
template <bool kAtFront> void AddCoord(StdArgs& call) {
    MapRect r;
    r.left = call.Int(1);
    r.top = call.Int(2);
    r.right = call.Int(3);
    r.bottom = call.Int(4);
    MapItem* item = Map(call).Add(r, call.PointerTo<void>(5), kAtFront);
    if (!kAtFront) call.stack.PushPointer(item);
}

template <bool kAtFront> void AddRect(StdCall& call) {
    void* data = PopAddress(call.stack);
    MapRect r = PopRect(call.stack);
    MapItem* item = PopMap(call.stack).Add(r, data, kAtFront);
    if (!kAtFront) call.stack.PushPointer(item);
}

void MapFind(StdArgs& call) {
    call.stack.PushPointer(Map(call).Find(call.PointerTo<void>(1)));
}

void MapGetCoord(StdArgs& call) {
    call.stack.PushPointer(Map(call).ItemAt(call.Int(1), call.Int(2)));
}

void MapGetCoordData(StdArgs& call) {
    MapItem* item = Map(call).ItemAt(call.Int(1), call.Int(2));
    call.stack.PushPointer(item ? item->data : nullptr);
}

void MapGetEdge(StdArgs& call) {
    call.stack.PushPointer(Map(call).EdgeAt(call.Int(1), call.Int(2)));
}

void MapRemove(StdArgs& call) {
    Map(call).Remove(call.PointerTo<const MapItem>(1));
}

void MapRemoveData(StdArgs& call) {
    Map(call).RemoveData(call.PointerTo<void>(1));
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

const StdEntry kEntries[] = {
    ZOR_STD_ROW("map_create", "", 'p', MapCreate),
    ZOR_STD_ROW("map_free", "p", '-', MapFree),
    ZOR_STD_ROW("map_clear", "p", '-', MapClear),
    ZOR_STD_ROW("map_add_coord", "piiiip", 'p', AddCoord<false>),
    ZOR_STD_ROW("map_add_coord_top", "piiiip", '-', AddCoord<true>),
    OwnPops("map_add_rect", "ppp", 'p', AddRect<false>),
    OwnPops("map_add_rect_top", "ppp", '-', AddRect<true>),
    ZOR_STD_ROW("map_find", "pp", 'p', MapFind),
    ZOR_STD_ROW("map_get_coord", "pii", 'p', MapGetCoord),
    ZOR_STD_ROW("map_get_coord_data", "pii", 'p', MapGetCoordData),
    ZOR_STD_ROW("map_get_edge", "pii", 'p', MapGetEdge),
    ZOR_STD_ROW("map_remove", "pp", '-', MapRemove),
    ZOR_STD_ROW("map_remove_data", "pp", '-', MapRemoveData),
    OwnPops("map_disable_rect", "pp", '-', MapDisableRect),
    OwnPops("map_set_rect", "ppp", '-', MapSetRect),
};

} // namespace

StdFamily MapFunctions() {
    return Family(kEntries);
}

} // namespace zor
