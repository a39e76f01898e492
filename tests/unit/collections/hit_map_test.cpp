// Hit-test maps and hash lists: inclusive bounds, the order of edges, the
// front item winning, inactive and removed items, and entries by hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "collections/hash_list.h"
#include "collections/hit_map.h"
#include "collections/string_list.h"

namespace zor {
namespace {

// Frees the map at the end of the scope, also when a failed assertion leaves the test early.
struct OwnMap {
    HitMap* map = HitMap::Create();
    ~OwnMap() { HitMap::Free(map); }
};

// The data is an identity that the map stores and compares; these small numbers are never
// dereferenced.
void* Data(uintptr_t n) {
    return reinterpret_cast<void*>(n);
}

TEST(HitMap, CreatesWithBorderOneAndNoItems) {
    OwnMap own;
    EXPECT_EQ(own.map->border, 1);
    EXPECT_EQ(own.map->coords->count, 0);
    MapItem* item = own.map->Add({1, 2, 3, 4}, Data(5), false);
    EXPECT_EQ(item->tag, 0);
    EXPECT_EQ(item->test, 0);
    EXPECT_EQ(item->active, 1);
    // Or-ing the bytes checks in one comparison that all three are zero.
    EXPECT_EQ(item->unused[0] | item->unused[1] | item->unused[2], 0);
    EXPECT_EQ(item->data, Data(5));
}

TEST(HitMap, BoundsAreInclusive) {
    OwnMap own;
    MapItem* item = own.map->Add({10, 10, 20, 20}, Data(1), false);
    struct Case {
        int32_t x, y;
        bool inside;
    };
    const Case cases[] = {{10, 10, true}, {20, 20, true}, {15, 15, true},  {21, 15, false},
                          {9, 15, false}, {15, 9, false}, {15, 21, false}, {20, 10, true}};
    for (const Case& c : cases) {
        // Set to another value before each probe, so that the reset to kTestNone by a hit in
        // ItemAt is visible.
        item->test = kTestLeft;
        EXPECT_EQ(own.map->ItemAt(c.x, c.y), c.inside ? item : nullptr) << c.x << "," << c.y;
        if (c.inside) {
            EXPECT_EQ(item->test, kTestNone);
        }
    }
}

TEST(HitMap, EdgesAtSidesAndCorners) {
    struct Case {
        int32_t border, x, y;
        int32_t test; // kTestNone: no item
    };
    // A side matches when the point is within `border` of it, inside or outside, and within the
    // item's extent along that side. So 9,10 hits the left edge with border 1, while 9,9 is
    // outside both extents and hits nothing. Where bands overlap, left goes before right, and both
    // before top and bottom. With border 8 the point 16,16 is nearer to the right edge but still
    // counts as left; 19,15 is 9 away from the left and so counts as right.
    const Case cases[] = {
        {1, 9, 15, kTestLeft},    {1, 11, 15, kTestLeft},   {1, 21, 15, kTestRight},
        {1, 19, 15, kTestRight},  {1, 15, 9, kTestTop},     {1, 15, 11, kTestTop},
        {1, 15, 21, kTestBottom}, {1, 15, 19, kTestBottom}, {1, 15, 15, kTestNone},
        {1, 10, 10, kTestLeft},   {1, 20, 10, kTestRight},  {1, 10, 20, kTestLeft},
        {1, 20, 20, kTestRight},  {1, 8, 15, kTestNone},    {1, 9, 9, kTestNone},
        {1, 9, 10, kTestLeft},    {1, 10, 9, kTestTop},     {3, 7, 15, kTestLeft},
        {3, 6, 15, kTestNone},    {3, 15, 23, kTestBottom}, {3, 13, 15, kTestLeft},
        {3, 14, 15, kTestNone},   {0, 9, 15, kTestNone},    {0, 10, 15, kTestLeft},
        {8, 14, 14, kTestLeft},   {8, 15, 15, kTestLeft},   {8, 16, 16, kTestLeft},
        {8, 19, 15, kTestRight},
    };
    for (const Case& c : cases) {
        OwnMap own;
        own.map->border = c.border;
        MapItem* item = own.map->Add({10, 10, 20, 20}, Data(1), false);
        // A marker that no edge uses: a miss must leave the item's field untouched.
        item->test = 99;
        MapItem* found = own.map->EdgeAt(c.x, c.y);
        SCOPED_TRACE(std::to_string(c.border) + ": " + std::to_string(c.x) + "," +
                     std::to_string(c.y));
        if (c.test == kTestNone) {
            EXPECT_EQ(found, nullptr);
            EXPECT_EQ(item->test, 99);
        } else {
            EXPECT_EQ(found, item);
            EXPECT_EQ(item->test, c.test);
        }
    }
}

// Items that reach the ends of the 32-bit range: their edges lie there and
// the bands around them go beyond without wrapping.
TEST(HitMap, EdgesAtTheEndsOfTheRange) {
    constexpr int32_t kMin = INT32_MIN, kMax = INT32_MAX;
    struct Case {
        MapRect item;
        int32_t x, y;
        int32_t test; // kTestNone: no edge
        bool inside;
    };
    // These rows use the default border of 1. For an item from kMin to kMax probed at kMax, the
    // distance to the left edge is 2^32 - 1, which wraps to -1 in 32 bits and would pass for a hit
    // on the left. The row from kMax to kMax has both edges at one x, and left wins again.
    const Case cases[] = {
        {{kMin, 0, 0, 10}, kMin, 5, kTestLeft, true},
        {{kMin, 0, 0, 10}, kMin + 1, 5, kTestLeft, true},
        {{kMin, 0, 0, 10}, kMin + 2, 5, kTestNone, true},
        {{0, 0, kMax, 10}, kMax, 5, kTestRight, true},
        {{0, 0, kMax, 10}, kMax - 1, 5, kTestRight, true},
        {{kMin, 0, kMax, 10}, kMin, 5, kTestLeft, true},
        {{kMin, 0, kMax, 10}, kMax, 5, kTestRight, true},
        {{0, kMin, 10, 0}, 5, kMin, kTestTop, true},
        {{0, 0, 10, kMax}, 5, kMax, kTestBottom, true},
        {{0, kMin, 10, kMax}, 5, kMax, kTestBottom, true},
        {{kMax, 0, kMax, 10}, kMax, 5, kTestLeft, true},
        {{kMin, 0, kMin, 10}, kMin, 12, kTestNone, false},
    };
    for (const Case& c : cases) {
        OwnMap own;
        MapItem* item = own.map->Add(c.item, Data(1), false);
        SCOPED_TRACE(std::to_string(c.item.left) + ".." + std::to_string(c.item.right) + " at " +
                     std::to_string(c.x) + "," + std::to_string(c.y));
        // Edge and inside are separate questions: kMin + 2 is past the left band but still inside
        // the item.
        EXPECT_EQ(own.map->EdgeAt(c.x, c.y), c.test == kTestNone ? nullptr : item);
        if (c.test != kTestNone) {
            EXPECT_EQ(item->test, c.test);
        }
        EXPECT_EQ(own.map->ItemAt(c.x, c.y), c.inside ? item : nullptr);
    }
}

// The last argument of Add chooses the end: false puts the item behind the others, true before
// them. Both searches stop at the first match, so the older item wins in one map and the newer in
// the other.
TEST(HitMap, TheFirstItemWinsAndTheFrontIsFirst) {
    OwnMap back, front;
    MapItem* a = back.map->Add({0, 0, 10, 10}, Data(1), false);
    back.map->Add({0, 0, 10, 10}, Data(2), false);
    EXPECT_EQ(back.map->ItemAt(5, 5), a);
    EXPECT_EQ(back.map->EdgeAt(0, 5), a);
    front.map->Add({0, 0, 10, 10}, Data(1), true);
    MapItem* b = front.map->Add({0, 0, 10, 10}, Data(2), true);
    EXPECT_EQ(front.map->ItemAt(5, 5), b);
    EXPECT_EQ(front.map->EdgeAt(10, 5), b);
}

TEST(HitMap, InactiveItemsAreSkippedButFound) {
    OwnMap own;
    MapItem* inner = own.map->Add({10, 10, 20, 20}, Data(1), false);
    MapItem* across = own.map->Add({90, 90, 110, 110}, Data(2), false);
    MapItem* under = own.map->Add({0, 0, 200, 200}, Data(3), false);
    // Only items lying wholly within the rectangle are switched off. The second reaches to 110 and
    // the third to 200, so both stay active.
    own.map->Disable({0, 0, 100, 100});
    EXPECT_EQ(inner->active, 0);
    EXPECT_EQ(across->active, 1);
    EXPECT_EQ(own.map->ItemAt(15, 15), under);
    // The point is on the left edge of the disabled item, and the edges of the large one at 0 and
    // 200 are too far away to answer instead.
    EXPECT_EQ(own.map->EdgeAt(10, 15), nullptr);
    EXPECT_EQ(own.map->Find(Data(1)), inner);
    EXPECT_EQ(own.map->ItemAt(95, 95), across);
}

TEST(HitMap, RemovedItemsStayValidAndSetRectMovesTheFirstMatch) {
    OwnMap own;
    MapItem* a = own.map->Add({0, 0, 10, 10}, Data(1), false);
    MapItem* b = own.map->Add({0, 0, 10, 10}, Data(2), false);
    MapItem* c = own.map->Add({0, 0, 10, 10}, Data(2), false);
    // Takes the item out of the map without freeing it; the block passes to the caller, who frees
    // it below.
    own.map->Remove(a);
    EXPECT_EQ(own.map->ItemAt(5, 5), b);
    a->tag = 7; // still the program's block
    // Two items carry this data, and only the first of them moves; the other still answers at 5,5.
    own.map->SetRect(Data(2), {50, 50, 60, 60});
    EXPECT_EQ(own.map->ItemAt(55, 55), b);
    EXPECT_EQ(own.map->ItemAt(5, 5), c);
    own.map->RemoveData(Data(2));
    EXPECT_EQ(own.map->Find(Data(2)), c);
    // Data that no item carries makes both calls do nothing.
    own.map->RemoveData(Data(9));
    own.map->SetRect(Data(9), {0, 0, 1, 1});
    EXPECT_EQ(own.map->coords->count, 1);
    // The third item is still in the map, so only the two removed ones are freed here.
    std::free(a);
    std::free(b);
    own.map->Clear();
    EXPECT_EQ(own.map->coords->items, nullptr);
}

TEST(HashList, EntriesAreFoundByHash) {
    PtrList* record = PtrList::Create();
    // The list works on the caller's record, so changes made through it show in `record` directly.
    HashList list{*record};
    WString a, b, c, same;
    a.AssignWide(u"alpha");
    b.AssignWide(u"beta");
    c.AssignWide(u"gamma");
    list.Add(a);
    list.Add(b);
    list.Add(a);
    EXPECT_EQ(list.IndexOf(a), 0);
    EXPECT_EQ(list.IndexOf(b), 1);
    EXPECT_EQ(list.IndexOf(c), -1);
    const StringItem* entry = static_cast<const StringItem*>(record->Get(1));
    // An entry does not keep the text: the hash is stored in the object pointer and the text stays
    // empty.
    EXPECT_EQ(entry->text.length, 0);
    EXPECT_EQ(uint32_t(uintptr_t(entry->object)), b.Hash());
    // The pointers are saved before the removals, since a removed entry can no longer be reached
    // through the record.
    std::vector<void*> records(record->items, record->items + record->count);
    list.Remove(a); // the first only
    // With the first entry gone, b moves to 0 and the second entry for a to 1.
    EXPECT_EQ(list.IndexOf(a), 1);
    list.Remove(c);
    EXPECT_EQ(record->count, 2);
    // Two texts of one hash are one entry.
    a.AssignWide(u"Aabcd");
    same.AssignWide(u"Qabcc");
    ASSERT_EQ(a.Hash(), same.Hash());
    list.Add(a);
    // Added after the snapshot, so this entry has to be noted separately to be deleted at the end.
    records.push_back(record->Get(2));
    // The entry was added for the other text; lookup compares hashes alone and cannot tell the two
    // apart.
    EXPECT_EQ(list.IndexOf(same), 2);
    list.Remove(same);
    EXPECT_EQ(list.IndexOf(a), -1);
    // The records stay the caller's to free.
    for (void* r : records)
        delete static_cast<StringItem*>(r);
    PtrList::Free(record);
}

} // namespace
} // namespace zor
