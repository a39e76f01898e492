// Hit-test maps: rectangles that a program has drawn, each with its data
// pointer, looked up by a point. Programs read the map as CMap (its item
// list, like every list of the runtime's records, is a pointer to a PtrList
// record) and its items as CMapCoord, so both records keep these offsets.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ptr_list.h"

namespace zor {

// What the last lookup found at an item.
enum MapTest : int32_t {
    kTestLeft = 0,
    kTestTop = 1,
    kTestRight = 2,
    kTestBottom = 3,
    kTestNone = 4
};

// Four int32 in the order left, top, right, bottom, as tagRECT.
struct MapRect {
    int32_t left, top, right, bottom;
};

struct MapItem {
    int32_t x1, y1, x2, y2; // inclusive bounds
    int32_t test;           // MapTest
    int32_t tag;            // the program's
    void* data;             // not owned
    uint8_t active;
    uint8_t unused[3];

    bool Contains(int32_t x, int32_t y) const { return x1 <= x && x <= x2 && y1 <= y && y <= y2; }
    bool Inside(const MapRect& r) const {
        return x1 >= r.left && x2 <= r.right && y1 >= r.top && y2 <= r.bottom;
    }
    // The edge within `border` of the point, vertical edges first, left
    // before right; kTestNone when none.
    MapTest EdgeAt(int32_t x, int32_t y, int32_t border) const;
};

static_assert(offsetof(MapItem, test) == 16 && offsetof(MapItem, data) == 24 &&
                  offsetof(MapItem, active) == 28 && sizeof(MapItem) == 32,
              "programs read map items as CMapCoord");

// Lookups scan from index 0 and the first match wins, so an item added at
// the front is found before the items under it.
struct HitMap {
    int32_t border;  // edge tolerance; the runtime sets it only at creation
    PtrList* coords; // MapItem records, owned with the list record

    // Null when either record cannot be allocated.
    static HitMap* Create();
    static void Free(HitMap* map);
    void Clear();

    MapItem* Add(const MapRect& r, void* data, bool atFront);
    MapItem* Find(const void* data) const;
    // The first active item containing the point, or at one of its edges;
    // its `test` records what was found.
    MapItem* ItemAt(int32_t x, int32_t y) const;
    MapItem* EdgeAt(int32_t x, int32_t y) const;

    // Out of the list only: the program may still hold the item.
    void Remove(const MapItem* item) { coords->Remove(item); }
    void RemoveData(const void* data);
    void Disable(const MapRect& r);
    void SetRect(const void* data, const MapRect& r);

  private:
    MapItem* At(int32_t index) const { return static_cast<MapItem*>(coords->Get(index)); }
};

static_assert(offsetof(HitMap, coords) == 4, "programs read the map as CMap");

} // namespace zor
