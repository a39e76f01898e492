// Pointer lists through the standard functions: each table runs its steps on
// one list in order and checks the items after every step.
#include <gtest/gtest.h>

#include <vector>

#include "base/ptr_list.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// One call on the list: the arguments after the list, the int result when
// the function has one, and the items the list holds afterwards.
struct Step {
    const char* function;
    std::vector<Operand> args;
    // Points at one of the constants below, because an optional int needs a way to say that no
    // value is expected. With null, Run requires an empty stack instead.
    const int32_t* result; // null: no result
    // Items are small numbers stored as pointers and compared by value; nothing reads the memory
    // they would name.
    std::vector<uint32_t> items;
};

// Steps keep addresses, and a literal has none, so each expected result needs an object that
// outlives the tables.
const int32_t kMinusOne = -1, kZero = 0, kOne = 1, kTwo = 2;

class ListFunctions : public StdCallTest {
  protected:
    // The caller owns the list and must free it, through list_free or PtrList::Free.
    PtrList* NewList() {
        stack.count = 0;
        Call("list_create");
        return reinterpret_cast<PtrList*>(uintptr_t(stack.PopPointer()));
    }

    // Can be called several times on one list, so a test can look at the capacity between two
    // groups of steps. The stack is cleared before each step, and the list goes on first, beneath
    // the arguments.
    void Run(PtrList* list, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.function);
            stack.count = 0;
            stack.PushPointer(list);
            for (const Operand& a : step.args)
                Push(stack, a);
            Call(step.function);
            if (step.result)
                EXPECT_EQ(ResultInt(), *step.result);
            else
                EXPECT_EQ(stack.count, 0);
            ExpectItems(*list, step.items);
        }
    }

    // Reads the slots below count only; spare capacity holds nothing to compare. Count must not
    // pass capacity, or an item would lie outside the storage.
    static void ExpectItems(const PtrList& list, const std::vector<uint32_t>& items) {
        std::vector<uint32_t> got;
        for (int32_t i = 0; i < list.count; ++i)
            got.push_back(uint32_t(uintptr_t(list.Get(i))));
        EXPECT_EQ(got, items);
        EXPECT_LE(list.count, list.capacity);
    }
};

TEST_F(ListFunctions, CreateGivesAnEmptyRecord) {
    PtrList* list = NewList();
    ASSERT_NE(list, nullptr);
    // Creating a list allocates no storage for items; that waits until the first add or a set
    // capacity.
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list->capacity, 0);
    stack.PushPointer(list);
    Call("list_free");
    EXPECT_EQ(stack.count, 0);
}

TEST_F(ListFunctions, EditsInOrder) {
    PtrList* list = NewList();
    Run(list, {
                  {"list_add", {Ptr(10)}, nullptr, {10}},
                  {"list_add", {Ptr(20)}, nullptr, {10, 20}},
                  {"list_insert", {Int(0), Ptr(5)}, nullptr, {5, 10, 20}},
                  {"list_insert", {Int(2), Ptr(15)}, nullptr, {5, 10, 15, 20}},
                  {"list_insert", {Int(4), Ptr(25)}, nullptr, {5, 10, 15, 20, 25}},
                  {"list_set", {Int(1), Ptr(11)}, nullptr, {5, 11, 15, 20, 25}},
                  {"list_delete", {Int(0)}, nullptr, {11, 15, 20, 25}},
                  {"list_delete", {Int(3)}, nullptr, {11, 15, 20}},
                  {"list_exchange", {Int(0), Int(2)}, nullptr, {20, 15, 11}},
                  {"list_exchange", {Int(1), Int(1)}, nullptr, {20, 15, 11}},
              });
    stack.count = 0;
    stack.PushPointer(list);
    stack.PushInt(1);
    Call("list_get");
    EXPECT_EQ(stack.PopPointer(), 15u);
    EXPECT_EQ(stack.count, 0);
    // A list address that arrives as an int takes the converting pops; the
    // item is a pointer all the same.
    stack.PushInt(int32_t(reinterpret_cast<uintptr_t>(list)));
    stack.PushInt(2);
    Call("list_get");
    ASSERT_EQ(stack.count, 1);
    EXPECT_EQ(stack.slots[0].tag, kTagPointer);
    EXPECT_EQ(stack.PopPointer(), 11u);
    PtrList::Free(list);
}

// Identity: the first equal item only, and its former index.
TEST_F(ListFunctions, RemoveAndIndexOfFindTheFirstEqualItem) {
    PtrList* list = NewList();
    // With 7, 8, 7 in the list, removing 8 returns 1, its place before the removal. Removing 7
    // then returns 0 and leaves the other 7. A null pointer is an ordinary item that can be found,
    // at 1 here, and -1 means not found.
    Run(list, {
                  {"list_add", {Ptr(7)}, nullptr, {7}},
                  {"list_add", {Ptr(8)}, nullptr, {7, 8}},
                  {"list_add", {Ptr(7)}, nullptr, {7, 8, 7}},
                  {"list_indexof", {Ptr(7)}, &kZero, {7, 8, 7}},
                  {"list_indexof", {Ptr(9)}, &kMinusOne, {7, 8, 7}},
                  {"list_remove", {Ptr(8)}, &kOne, {7, 7}},
                  {"list_remove", {Ptr(7)}, &kZero, {7}},
                  {"list_remove", {Ptr(9)}, &kMinusOne, {7}},
                  {"list_add", {Ptr(0)}, nullptr, {7, 0}},
                  {"list_indexof", {Ptr(0)}, &kOne, {7, 0}},
                  {"list_add", {Ptr(3)}, nullptr, {7, 0, 3}},
                  {"list_indexof", {Ptr(3)}, &kTwo, {7, 0, 3}},
              });
    PtrList::Free(list);
}

TEST_F(ListFunctions, CapacityAndClear) {
    PtrList* list = NewList();
    Run(list, {
                  {"list_set_capacity", {Int(10)}, nullptr, {}},
                  {"list_add", {Ptr(1)}, nullptr, {1}},
                  {"list_add", {Ptr(2)}, nullptr, {1, 2}},
                  {"list_add", {Ptr(3)}, nullptr, {1, 2, 3}},
              });
    // Three adds fitted into the reserved room, so the capacity did not move.
    EXPECT_EQ(list->capacity, 10);
    // Below the count only the items that fit stay.
    Run(list, {{"list_set_capacity", {Int(2)}, nullptr, {1, 2}}});
    // Shrinking sets the capacity exactly and drops the third item. The list is now full, so the
    // next add has to grow it.
    EXPECT_EQ(list->capacity, 2);
    Run(list, {{"list_add", {Ptr(4)}, nullptr, {1, 2, 4}}});
    Run(list, {{"list_clear", {}, nullptr, {}}});
    // Clearing gives the storage back as well as the items, yet the list stays usable, as the next
    // add shows.
    EXPECT_EQ(list->items, nullptr);
    EXPECT_EQ(list->capacity, 0);
    Run(list, {{"list_add", {Ptr(5)}, nullptr, {5}}, {"list_set_capacity", {Int(0)}, nullptr, {}}});
    // A capacity of 0 drops the remaining item and releases the storage, just as clearing does.
    EXPECT_EQ(list->items, nullptr);
    PtrList::Free(list);
}

// A capacity whose array does not fit the 32-bit address space (4 bytes a
// item: 2^30 items and more) raises "Out of memory" and leaves the list as
// it was, rather than wrapping to a small block that the list overruns.
TEST_F(ListFunctions, CapacityBeyondTheAddressSpaceRaisesOutOfMemory) {
    PtrList* list = NewList();
    Run(list, {{"list_add", {Ptr(1)}, nullptr, {1}}, {"list_add", {Ptr(2)}, nullptr, {1, 2}}});
    for (int32_t capacity : {0x40000000, 0x40000001, 0x7FFFFFFF}) {
        SCOPED_TRACE(capacity);
        stack.count = 0;
        stack.PushPointer(list);
        stack.PushInt(capacity);
        EXPECT_EQ(RaisedMessage("list_set_capacity"), u"Out of memory");
        EXPECT_EQ(list->capacity, 4);
        ExpectItems(*list, {1, 2});
    }
    PtrList::Free(list);
}

// The growth steps of PtrList: 4 up to 8, 16 up to 64, then a quarter.
TEST_F(ListFunctions, AddGrowsByThePtrListRule) {
    PtrList* list = NewList();
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 100; ++i) {
        stack.count = 0;
        stack.PushPointer(list);
        stack.PushPointerWord(uint32_t(i));
        Call("list_add");
        // Records a capacity only when it changes, so the vector lists the growth steps and not
        // one entry for each add.
        if (capacities.empty() || capacities.back() != list->capacity)
            capacities.push_back(list->capacity);
    }
    // Each step depends on the capacity being outgrown: 8 still adds 4 for 12, 12 adds 16 for 28,
    // and 60 adds 16 for 76. From there a quarter is added, rounded down: 76 + 19 = 95 and 95 + 23
    // = 118. The 96th add causes the last step, so 100 adds are enough.
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 8, 12, 28, 44, 60, 76, 95, 118}));
    PtrList::Free(list);
}

} // namespace
} // namespace zor::test
