/*
 * Checks PtrList, a growable array of raw pointers, through its operations and its readable items,
 * count and capacity. Small integers cast to pointers serve as items, so contents compare as plain
 * number lists. The fixture creates a fresh list before each test and frees it afterwards; Fill
 * appends through Push and Items reads back through Get. Expected capacities are exact, so a
 * change of the growth steps fails several tests at once.
 */
#include "base/ptr_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/growth.h"

namespace zor {
namespace {

// The result is only stored and compared, never dereferenced, so the number need not be a valid
// address. Item(0) is a null pointer, which the list has to count like other items.
void* Item(intptr_t n) {
    return reinterpret_cast<void*>(n);
}

std::vector<intptr_t> Items(const PtrList& list) {
    std::vector<intptr_t> out;
    for (int32_t i = 0; i < list.count; ++i)
        out.push_back(reinterpret_cast<intptr_t>(list.Get(i)));
    return out;
}

class PtrListTest : public ::testing::Test {
  protected:
    void SetUp() override { list = PtrList::Create(); }
    void TearDown() override { PtrList::Free(list); }
    void Fill(std::initializer_list<intptr_t> items) {
        for (intptr_t n : items)
            list->Push(Item(n));
    }
    PtrList* list = nullptr;
};

TEST_F(PtrListTest, CreateGivesAnEmptyRecord) {
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->capacity, 0);
    EXPECT_EQ(list->IndexOf(Item(1)), -1);
    PtrList::Free(nullptr);
}

TEST_F(PtrListTest, GrowthSteps) {
    // Steps of 4 up to 8, of 16 up to 64, then a quarter rounded down.
    struct Case {
        int32_t pushes;
        int32_t capacity;
    };
    // From 12 the step is 16, giving 28, 44, 60 and 76, since 60 is still within 64. From 76 it is
    // 76 / 4 = 19, giving 95, and then 95 / 4 = 23, giving 118.
    const Case cases[] = {{1, 4},   {4, 4},   {5, 8},   {9, 12},  {13, 28},
                          {61, 76}, {65, 76}, {76, 76}, {77, 95}, {96, 118}};
    for (const Case& c : cases) {
        PtrList* grown = PtrList::Create();
        for (int32_t i = 0; i < c.pushes; ++i)
            grown->Push(Item(i));
        EXPECT_EQ(grown->capacity, c.capacity) << c.pushes << " pushes";
        EXPECT_EQ(grown->count, c.pushes);
        EXPECT_EQ(reinterpret_cast<intptr_t>(grown->Get(c.pushes - 1)), c.pushes - 1);
        PtrList::Free(grown);
    }
}

TEST_F(PtrListTest, InsertGrowsLikePush) {
    // Inserting at 0 shifts the earlier items up, hence the reversed order; the ninth item finds 8
    // slots full and takes the step to 12.
    for (int32_t i = 0; i < 9; ++i)
        list->Insert(0, Item(i));
    EXPECT_EQ(list->capacity, 12);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{8, 7, 6, 5, 4, 3, 2, 1, 0}));
}

TEST_F(PtrListTest, InsertAndDelete) {
    Fill({1, 2, 3});
    list->Insert(1, Item(9));
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{1, 9, 2, 3}));
    list->Insert(4, Item(7)); // at count: appends
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{1, 9, 2, 3, 7}));
    list->Delete(0);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{9, 2, 3, 7}));
    list->Delete(3);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{9, 2, 3}));
    list->Delete(1);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{9, 3}));
    // The fifth item raised the capacity from 4 to 8, and the deletions do not shrink it.
    EXPECT_EQ(list->capacity, 8);
}

TEST_F(PtrListTest, IndexOfAndRemoveTakeTheLowerDuplicate) {
    Fill({5, 6, 5, 7});
    EXPECT_EQ(list->IndexOf(Item(5)), 0);
    EXPECT_EQ(list->IndexOf(Item(7)), 3);
    EXPECT_EQ(list->IndexOf(Item(8)), -1);
    list->Remove(Item(5));
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{6, 5, 7}));
    list->Remove(Item(8));
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{6, 5, 7}));
    list->Remove(Item(5));
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{6, 7}));
}

TEST_F(PtrListTest, SetAndExchange) {
    Fill({1, 2, 3});
    list->Set(1, Item(8));
    list->Exchange(0, 2);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{3, 8, 1}));
    list->Exchange(1, 1);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{3, 8, 1}));
}

TEST_F(PtrListTest, SetCapacityIsExact) {
    Fill({1, 2, 3});
    list->SetCapacity(100);
    EXPECT_EQ(list->capacity, 100);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{1, 2, 3}));
    void** before = list->items;
    list->SetCapacity(100);
    // Asking for the present capacity keeps the same block.
    EXPECT_EQ(list->items, before);
    list->SetCapacity(3);
    EXPECT_EQ(list->capacity, 3);
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{1, 2, 3}));
    // Full at 3: the next push grows by 4.
    list->Push(Item(4));
    EXPECT_EQ(list->capacity, 7);
}

// The failure handler below captures nothing, so its count has to live outside the test body.
int gGrowthFailures = 0;

// An array of 2^30 items or more does not fit a 32-bit address space (its
// size in bytes wraps): the heap is not asked, the failure runs once and
// the items stay.
TEST_F(PtrListTest, ArraysThatCannotGrowKeepTheirItems) {
    SetGrowthFailure([] { ++gGrowthFailures; });
    Fill({1, 2, 3});
    void** before = list->items;
    // At four bytes a pointer, 0x40000001 items wrap to 4 bytes, so a check made after the
    // multiplication would see a tiny request.
    for (int32_t n : {0x40000000, 0x40000001, INT32_MAX}) {
        SCOPED_TRACE(n);
        gGrowthFailures = 0;
        EXPECT_FALSE(list->SetCapacity(n));
        EXPECT_EQ(gGrowthFailures, 1);
        EXPECT_EQ(list->items, before);
        EXPECT_EQ(list->capacity, 4);
        EXPECT_EQ(Items(*list), (std::vector<intptr_t>{1, 2, 3}));
    }
    // The handler would otherwise stay installed for the tests that run later.
    SetGrowthFailure(nullptr);
}

TEST_F(PtrListTest, ClearFreesTheItems) {
    Fill({1, 2, 3, 4, 5});
    list->Clear();
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->capacity, 0);
    // The cleared list is usable without another Create, and growth starts over at 4.
    list->Push(Item(6));
    EXPECT_EQ(Items(*list), (std::vector<intptr_t>{6}));
    EXPECT_EQ(list->capacity, 4);
}

} // namespace
} // namespace zor
