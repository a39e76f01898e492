/*
 * Checks a table that maps UTF-16 names to untyped pointers. Each test builds its own registry and
 * fills it with Set; Get then gives the stored pointer, or null for an unknown name, and Find
 * gives the entry behind it. Setting a name again must keep its entry in place, so the pointer
 * from an earlier Find still matches. The last test shares one registry between two threads and
 * checks it after both have joined.
 */
#include "interop/global_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace zor {
namespace {

// Only the addresses matter: three distinct non-null values to store.
int a, b, c;

TEST(GlobalRegistry, SetReplacesTheValueOfAnExistingName) {
    GlobalRegistry registry;
    registry.Set(u"Application", &a);
    GlobalRegistry::Entry* first = registry.Find(u"Application");
    ASSERT_NE(first, nullptr);
    registry.Set(u"Application", &b);
    EXPECT_EQ(registry.Find(u"Application"), first);
    EXPECT_EQ(registry.Get(u"Application"), &b);
}

TEST(GlobalRegistry, NamesCompareExactly) {
    GlobalRegistry registry;
    registry.Set(u"System", &a);
    registry.Set(u"Sys", &b);
    registry.Set(u"\u00C9t\u00E9", &c);
    struct Case {
        const char16_t* name;
        void* value;
    };
    const Case cases[] = {
        {u"System", &a},      {u"Sys", &b},         {u"\u00C9t\u00E9", &c},
        {u"system", nullptr}, {u"SYSTEM", nullptr}, {u"Systems", nullptr},
        {u"Sy", nullptr},     {u"", nullptr},       {u"Unknown", nullptr},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(registry.Get(k.name), k.value) << std::u16string(k.name).size();
        EXPECT_EQ(registry.Find(k.name) != nullptr, k.value != nullptr);
    }
}

TEST(GlobalRegistry, KeepsItsOwnCopyOfTheName) {
    GlobalRegistry registry;
    char16_t name[] = u"Window";
    registry.Set(name, &a);
    name[0] = u'X';
    EXPECT_EQ(registry.Get(u"Window"), &a);
    EXPECT_EQ(registry.Get(name), nullptr);
}

TEST(GlobalRegistry, ConcurrentSetsAndGets) {
    GlobalRegistry registry;
    auto work = [&registry](char16_t prefix, void* value) {
        for (int i = 0; i < 200; ++i) {
            std::u16string name(1, prefix);
            // The 200 rounds set 50 names four times each, so names are both added and replaced: i
            // = 0 gives "ax" and i = 4 "axxxxx".
            name += std::u16string(size_t(i % 50) + 1, u'x');
            registry.Set(name.c_str(), value);
            registry.Get(name.c_str());
        }
    };
    std::thread one(work, u'a', &a), two(work, u'b', &b);
    one.join();
    two.join();
    EXPECT_EQ(registry.Get(u"ax"), &a);
    EXPECT_EQ(registry.Get(u"bxxxxx"), &b);
}

} // namespace
} // namespace zor
