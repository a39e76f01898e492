#include "base/name_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace zor {
namespace {

TEST(NameHash, NarrowNames) {
    struct Case {
        const char* name;
        uint32_t hash;
    };
    const Case cases[] = {
        {"", 0x00000000u},
        {"abc", 0x00187163u},
        {"Chr", 0x0010F472u},
        {"abcdefgh", 0x4D7D3F06u}, // long enough for the rotation to wrap
        // Bytes from 0x80 count as negative.
        {"\x80", 0xFFFFFF80u},
        {"\xE9"
         "a",
         0xFFFFF560u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NameHash(c.name), c.hash) << c.name;
}

TEST(NameHash, WideUnits) {
    struct Case {
        std::u16string name;
        uint32_t hash;
    };
    const Case cases[] = {
        {u"", 0x00000000u},
        {u"abc", 0x00187163u},
        {u"Chr", 0x0010F472u},
        {u"abcdefgh", 0x4D7D3F06u},
        // Units count unsigned.
        {u"\u00E9a", 0x000074E1u},
        {u"\uFFFF", 0x0000FFFFu},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(NameHashWide(c.name.data(), int32_t(c.name.size())), c.hash) << i;
    }
}

TEST(NameHash, WideCountsExactlyNUnits) {
    // Units behind n, a NUL among them, do not count.
    const char16_t units[] = {u'a', u'b', u'c', u'd', 0};
    EXPECT_EQ(NameHashWide(units, 3), 0x00187163u);
    EXPECT_EQ(NameHashWide(units, 0), 0u);
    const char16_t withNul[] = {u'a', 0, u'b'};
    EXPECT_NE(NameHashWide(withNul, 3), NameHashWide(withNul, 1));
}

} // namespace
} // namespace zor
