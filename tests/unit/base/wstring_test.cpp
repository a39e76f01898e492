#include "base/wstring.h"

#include <gtest/gtest.h>

namespace zor {
namespace {

TEST(WString, AppendKeepsRoomyBuffer) {
    WString s;
    s.AssignNarrow("abcdefghij");
    s.length = 5;
    s.buffer[5] = 0;
    char16_t* before = s.buffer;
    WString t;
    t.AssignNarrow("xyz");
    s.Append(t);
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(s.length, 8);
    EXPECT_EQ(s.capacity, 10);
}

} // namespace
} // namespace zor
