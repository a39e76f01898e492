#include "collections/hit_map.h"

#include <cstdlib>

namespace zor {

namespace {

// In 64 bits: an edge at either end of the 32-bit range has its tolerance
// band beyond it.
bool Near(int32_t edge, int32_t at, int32_t border) {
    return int64_t(edge) - border <= at && at <= int64_t(edge) + border;
}

} // namespace

MapTest MapItem::EdgeAt(int32_t x, int32_t y, int32_t border) const {
    if (y1 <= y && y <= y2) {
        if (Near(x1, x, border)) return kTestLeft;
        if (Near(x2, x, border)) return kTestRight;
    }
    if (x1 <= x && x <= x2) {
        if (Near(y1, y, border)) return kTestTop;
        if (Near(y2, y, border)) return kTestBottom;
    }
    return kTestNone;
}

HitMap* HitMap::Create() {
    HitMap* map = static_cast<HitMap*>(std::malloc(sizeof(HitMap)));
    PtrList* coords = PtrList::Create();
    if (!map || !coords) {
        std::free(map);
        PtrList::Free(coords);
        return nullptr;
    }
    *map = {1, coords};
    return map;
}

void HitMap::Free(HitMap* map) {
    if (!map) return;
    map->Clear();
    PtrList::Free(map->coords);
    std::free(map);
}

void HitMap::Clear() {
    for (int32_t i = 0; i < coords->count; ++i)
        std::free(At(i));
    coords->Clear();
}

MapItem* HitMap::Add(const MapRect& r, void* data, bool atFront) {
    MapItem* item = static_cast<MapItem*>(std::calloc(1, sizeof(MapItem)));
    if (!item) return nullptr;
    *item = {r.left, r.top, r.right, r.bottom, 0, 0, data, 1, {}};
    if (atFront)
        coords->Insert(0, item);
    else
        coords->Push(item);
    return item;
}

MapItem* HitMap::Find(const void* data) const {
    for (int32_t i = 0; i < coords->count; ++i)
        if (At(i)->data == data) return At(i);
    return nullptr;
}

MapItem* HitMap::ItemAt(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < coords->count; ++i) {
        MapItem* item = At(i);
        if (item->active && item->Contains(x, y)) {
            item->test = kTestNone;
            return item;
        }
    }
    return nullptr;
}

MapItem* HitMap::EdgeAt(int32_t x, int32_t y) const {
    for (int32_t i = 0; i < coords->count; ++i) {
        MapItem* item = At(i);
        if (!item->active) continue;
        MapTest test = item->EdgeAt(x, y, border);
        if (test != kTestNone) {
            item->test = test;
            return item;
        }
    }
    return nullptr;
}

void HitMap::RemoveData(const void* data) {
    if (MapItem* item = Find(data)) Remove(item);
}

void HitMap::Disable(const MapRect& r) {
    for (int32_t i = 0; i < coords->count; ++i)
        if (At(i)->active && At(i)->Inside(r)) At(i)->active = 0;
}

void HitMap::SetRect(const void* data, const MapRect& r) {
    if (MapItem* item = Find(data)) {
        item->x1 = r.left;
        item->y1 = r.top;
        item->x2 = r.right;
        item->y2 = r.bottom;
    }
}

} // namespace zor
