/*
 * Checks WString, a string of 16-bit units with a public buffer, length and capacity. Capacity
 * counts units without the closing NUL, and a string without a buffer still reads as empty text.
 * Beside the resulting text, the tests pin when an operation keeps its buffer and when it
 * reallocates to the exact size: Copy and Append keep one with room, while the Assign calls and
 * AppendNarrow do not. The rest covers conversions to bytes, sources that lie in the string's own
 * buffer, refused growth and the hash.
 */
#include "base/wstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/growth.h"
#include "base/name_hash.h"

namespace zor {
namespace {

// Takes the length from the field instead of searching for the NUL, so a wrong length shows in the
// comparison. CStr also serves strings without a buffer.
std::u16string Text(const WString& s) {
    return std::u16string(s.CStr(), size_t(s.length));
}

// A string holding `text` in a buffer of `capacity` units.
void MakeRoomy(WString& s, const char* text, int32_t capacity) {
    // Clear has to come first: Reserve leaves a buffer that already has room alone, so an old,
    // larger one would keep its capacity. The text must fit in `capacity`, as the loop does not
    // check it.
    s.Clear();
    s.Reserve(capacity);
    int32_t n = 0;
    for (; text[n]; ++n)
        s.buffer[n] = char16_t(text[n]);
    s.buffer[n] = 0;
    s.length = n;
}

TEST(WString, AppendKeepsRoomyBuffer) {
    WString s;
    s.AssignNarrow("abcdefghij");
    // Shortening by hand leaves capacity 10, so the three appended units fit (5 + 3 = 8) and the
    // buffer must stay where it is.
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

TEST(WString, AppendGrowsExactlyWhenShort) {
    WString s, t;
    s.AssignNarrow("abc");
    t.AssignNarrow("de");
    s.Append(t);
    EXPECT_EQ(Text(s), u"abcde");
    EXPECT_EQ(s.length, 5);
    // Growth has no reserve, unlike that of PtrList: 3 + 2 units give a capacity of exactly 5.
    EXPECT_EQ(s.capacity, 5);
    EXPECT_EQ(s.buffer[5], 0);
}

TEST(WString, AppendOfEmptyOrToEmpty) {
    WString s, empty, t;
    s.AssignNarrow("ab");
    char16_t* before = s.buffer;
    s.Append(empty);
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(Text(s), u"ab");

    // An empty target behaves as Copy: exactly the other's length.
    t.Append(s);
    EXPECT_EQ(Text(t), u"ab");
    EXPECT_EQ(t.capacity, 2);
}

TEST(WString, NewStringIsNullAndEmpty) {
    WString s;
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 0);
    // CStr gives readable empty text even while the buffer is null.
    EXPECT_EQ(s.CStr()[0], 0);
}

TEST(WString, AssignWideIsAlwaysExact) {
    WString s;
    MakeRoomy(s, "abcde", 10);
    s.AssignWide(u"xy");
    EXPECT_EQ(Text(s), u"xy");
    EXPECT_EQ(s.length, 2);
    EXPECT_EQ(s.capacity, 2); // shrinks too
    s.AssignWide(u"longer text");
    EXPECT_EQ(Text(s), u"longer text");
    EXPECT_EQ(s.capacity, 11);
}

TEST(WString, AssignWideOfEmptyKeepsOnlyTheNul) {
    WString s;
    s.AssignNarrow("abc");
    s.AssignWide(u"");
    // Capacity 0 therefore does not imply a null buffer: here one exists and holds the NUL.
    ASSERT_NE(s.buffer, nullptr);
    EXPECT_EQ(s.buffer[0], 0);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 0);
}

TEST(WString, AssignNarrowWidensEachByte) {
    WString s;
    s.AssignNarrow("\xE9");
    ASSERT_EQ(s.length, 1);
    // Bytes are zero-extended. Widening through a signed char would turn 0xE9 into 0xFFE9.
    EXPECT_EQ(s.buffer[0], char16_t(0x00E9));
    EXPECT_EQ(s.buffer[1], 0);
    s.AssignNarrow("a\xFF\x80");
    EXPECT_EQ(Text(s), (std::u16string{u'a', char16_t(0xFF), char16_t(0x80)}));
    EXPECT_EQ(s.capacity, 3);
}

TEST(WString, CopyFromEmptyFreesTheBuffer) {
    WString s, empty, other;
    s.AssignNarrow("abc");
    s.Copy(empty);
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 0);
    // The shared empty text, the same for every bufferless string.
    EXPECT_EQ(s.CStr(), other.CStr());
    EXPECT_EQ(s.CStr()[0], 0);

    // A buffer holding only the NUL counts as empty as well.
    WString nulOnly;
    nulOnly.AssignWide(u"");
    s.AssignNarrow("abc");
    s.Copy(nulOnly);
    EXPECT_EQ(s.buffer, nullptr);
}

TEST(WString, CopyReallocatesOnlyWhenShort) {
    WString s, shorter, longer;
    MakeRoomy(s, "abcde", 10);
    char16_t* before = s.buffer;
    shorter.AssignNarrow("xyz");
    s.Copy(shorter);
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(Text(s), u"xyz");
    EXPECT_EQ(s.length, 3);
    // Copying a shorter text keeps the spare room, where AssignWide would have shrunk it to 3.
    EXPECT_EQ(s.capacity, 10);

    // Twelve units exceed the capacity of 10, so the buffer is replaced by one of exactly 12.
    longer.AssignNarrow("0123456789AB");
    s.Copy(longer);
    EXPECT_EQ(Text(s), u"0123456789AB");
    EXPECT_EQ(s.capacity, 12);
    EXPECT_EQ(s.buffer[12], 0);
}

TEST(WString, AppendWide) {
    WString s;
    s.AssignNarrow("ab");
    char16_t* before = s.buffer;
    s.AppendWide(u"");
    EXPECT_EQ(s.buffer, before);
    EXPECT_EQ(Text(s), u"ab");
    EXPECT_EQ(s.capacity, 2);

    s.AppendWide(u"c\u65E5");
    EXPECT_EQ(Text(s), u"abc\u65E5");
    EXPECT_EQ(s.capacity, 4);

    // An empty target is assigned, exactly.
    WString t;
    t.AppendWide(u"xyz");
    EXPECT_EQ(Text(t), u"xyz");
    EXPECT_EQ(t.capacity, 3);
}

TEST(WString, AppendNarrowAlwaysReallocatesExactly) {
    WString s;
    MakeRoomy(s, "abcde", 10);
    // The 7 units would fit in the roomy buffer of 10, yet the capacity drops to 7.
    s.AppendNarrow("f\xE9");
    EXPECT_EQ(Text(s), (std::u16string{u'a', u'b', u'c', u'd', u'e', u'f', char16_t(0xE9)}));
    EXPECT_EQ(s.length, 7);
    EXPECT_EQ(s.capacity, 7);
    EXPECT_EQ(s.buffer[7], 0);

    WString t;
    t.AppendNarrow("xy");
    EXPECT_EQ(Text(t), u"xy");
    EXPECT_EQ(t.capacity, 2);
}

TEST(WString, AppendUnits) {
    // Callers put a NUL behind the n units.
    char16_t units[] = {u'x', u'y', u'z', 0};
    // Ends the source behind its first two units, as the calls with n = 2 need.
    units[2] = 0;
    WString s;
    s.AppendUnits(units, 0);
    EXPECT_EQ(s.buffer, nullptr);
    s.AppendUnits(units, 2);
    EXPECT_EQ(Text(s), u"xy");
    EXPECT_EQ(s.capacity, 2);
    s.AppendUnits(units, 2);
    EXPECT_EQ(Text(s), u"xyxy");
    EXPECT_EQ(s.capacity, 4);
    EXPECT_EQ(s.buffer[4], 0);
    // A negative count appends nothing, just as zero does.
    s.AppendUnits(units, -1);
    EXPECT_EQ(Text(s), u"xyxy");
}

TEST(WString, Reserve) {
    WString s;
    s.Reserve(5);
    ASSERT_NE(s.buffer, nullptr);
    EXPECT_EQ(s.buffer[0], 0);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 5);

    // Assigning cuts the reserved 5 units back to exactly 3, which is the capacity the next
    // Reserve meets.
    s.AssignNarrow("abc");
    s.Reserve(2); // already room: unchanged
    EXPECT_EQ(s.capacity, 3);
    s.Reserve(8);
    EXPECT_EQ(Text(s), u"abc");
    EXPECT_EQ(s.capacity, 8);

    // Zero is a special case: it frees the buffer and drops the text, although 8 units would
    // already be room enough.
    s.Reserve(0);
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 0);
}

TEST(WString, SetCharAndClear) {
    WString s;
    s.AssignNarrow("abcdef");
    // Replaces the whole text by one unit and shrinks the capacity from 6 to 1; it does not set a
    // character at a position.
    s.SetChar(u'\u65E5');
    EXPECT_EQ(Text(s), u"\u65E5");
    EXPECT_EQ(s.length, 1);
    EXPECT_EQ(s.capacity, 1);
    EXPECT_EQ(s.buffer[1], 0);
    s.Clear();
    EXPECT_EQ(s.buffer, nullptr);
    EXPECT_EQ(s.length, 0);
    EXPECT_EQ(s.capacity, 0);
}

TEST(WString, Equals) {
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    // The prefix pairs run in both directions, so comparing only up to the end of one side would
    // fail.
    const Case cases[] = {
        {u"abc", u"abc", true},       {u"abc", u"abd", false}, {u"abc", u"ab", false},
        {u"ab", u"abc", false},       {u"", u"", true},        {u"", u"a", false},
        {u"\u65E5", u"\u65E5", true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        WString a, b;
        a.AssignWide(cases[i].a);
        b.AssignWide(cases[i].b);
        EXPECT_EQ(a.Equals(b), cases[i].equal);
    }
    // A bufferless string equals one holding only the NUL.
    WString none, nul;
    nul.AssignWide(u"");
    EXPECT_TRUE(none.Equals(nul));
    EXPECT_TRUE(nul.Equals(none));
}

TEST(WString, ToUtf8) {
    struct Case {
        const char16_t* text;
        std::string bytes; // without the NUL
    };
    // The three-unit row needs 9 bytes and the NUL, 10 in all, where twice the length plus two
    // gives just 8. The last row is a surrogate pair: two units become one sequence of four bytes,
    // not two of three.
    const Case cases[] = {
        {u"", ""},
        {u"abc", "abc"},
        {u"caf\u00E9", "caf\xC3\xA9"},
        // Three bytes for every unit: more than twice the length plus two.
        {u"\u65E5\u672C\u8A9E", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        WString s;
        s.AssignWide(c.text);
        int32_t count = -1;
        char* utf8 = s.ToUtf8(&count);
        ASSERT_NE(utf8, nullptr);
        // The count includes the NUL: "abc" gives 4. Starting it at -1 reveals a call that does
        // not write it.
        EXPECT_EQ(count, int32_t(c.bytes.size() + 1)) << c.bytes;
        EXPECT_EQ(std::string(utf8, c.bytes.size()), c.bytes);
        EXPECT_EQ(utf8[c.bytes.size()], 0);
        // The converted text is a separate block that the caller releases with free.
        std::free(utf8);
    }
    // A string that never held text converts to the NUL alone.
    WString none;
    int32_t count = -1;
    char* utf8 = none.ToUtf8(&count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(utf8[0], 0);
    std::free(utf8);
}

// Only ASCII is tested, because the bytes of other characters depend on the system's code page.
TEST(WString, ToAnsiOfAscii) {
    WString s;
    s.AssignNarrow("Hello, World");
    char* ansi = s.ToAnsi();
    EXPECT_STREQ(ansi, "Hello, World");
    std::free(ansi);
}

// Text taken from the string itself must survive the reallocation.
TEST(WString, OwnTextAsSource) {
    WString s;
    s.AssignNarrow("abc");
    s.Append(s);
    EXPECT_EQ(Text(s), u"abcabc");
    EXPECT_EQ(s.capacity, 6);

    // The source starts inside the buffer being replaced: offset 4 of "abcabc" is "bc", giving 8
    // units.
    s.AppendWide(s.CStr() + 4);
    EXPECT_EQ(Text(s), u"abcabcbc");

    s.AppendUnits(s.buffer, 8);
    EXPECT_EQ(Text(s), u"abcabcbcabcabcbc");

    // The text is now 16 units long, so offset 13 leaves its last three. The buffer shrinks to 3
    // while the source still lies in the old one.
    s.AssignWide(s.CStr() + 13);
    EXPECT_EQ(Text(s), u"cbc");
    EXPECT_EQ(s.capacity, 3);
    s.AssignWide(s.CStr());
    EXPECT_EQ(Text(s), u"cbc");
    EXPECT_EQ(s.buffer[3], 0);
}

// Copies move texts of every length in pieces of eight units, the last
// piece overlapping, and in one call beyond 256: each length keeps every
// unit and the NUL, also when a string appends its own text to a buffer with
// room.
TEST(WString, TextsOfEveryLengthCopyWhole) {
    // The lengths sit on both sides of 8, 16 and 256, where the way of copying changes.
    for (int32_t n : {1, 2, 7, 8, 9, 15, 16, 17, 63, 255, 256, 257, 600}) {
        std::u16string text;
        // Every second run of 26 letters has 0x100 added, so unit 26 is 0x161 and not another 'a'.
        // A piece copied from 26 units off, or a lost high byte, then shows.
        for (int32_t i = 0; i < n; ++i)
            text += char16_t(u'a' + i % 26 + (i / 26 % 2) * 0x100);
        WString source, copy, appended, own;
        source.AssignWide(text.c_str());
        copy.Copy(source);
        appended.AssignNarrow("x");
        appended.Append(source);
        own.AssignWide(text.c_str());
        // With room for 2n units the append stays in place and its first unit overwrites the NUL
        // of its own source, so the copy has to go by length.
        own.Reserve(2 * n);
        own.Append(own);
        EXPECT_EQ(Text(source), text) << n;
        EXPECT_EQ(Text(copy), text) << n;
        EXPECT_EQ(copy.buffer[n], 0) << n;
        EXPECT_EQ(Text(appended), u"x" + text) << n;
        EXPECT_EQ(Text(own), text + text) << n;
    }
}

int gGrowthFailures = 0;

// 2^30 units and more are refused as a 32-bit heap would refuse them.
TEST(WString, StringsThatCannotGrowKeepTheirContent) {
    SetGrowthFailure([] { ++gGrowthFailures; });
    const char16_t units[] = u"xyz";
    struct Case {
        const char* what;
        void (*grow)(WString& s, const char16_t* units);
    } cases[] = {
        {"Reserve", [](WString& s, const char16_t*) { s.Reserve(0x40000000); }},
        {"AppendUnits", [](WString& s, const char16_t* u) { s.AppendUnits(u, 0x3FFFFFFE); }},
        {"AppendUnits to empty",
         [](WString& s, const char16_t* u) {
             s.Clear();
             s.AppendUnits(u, 0x40000000);
         }},
    };
    // In the second row 3 + 0x3FFFFFFE makes 0x40000001 units. The array holds only four, so the
    // refusal must come before the source is read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gGrowthFailures = 0;
        WString s;
        s.AssignNarrow("abc");
        c.grow(s, units);
        EXPECT_EQ(gGrowthFailures, 1);
        ASSERT_LE(s.length, s.capacity);
        EXPECT_EQ(Text(s), s.length == 0 ? u"" : u"abc");
    }
    SetGrowthFailure(nullptr);
}

TEST(WString, HashIsTheWideNameHash) {
    WString s;
    // The expected value follows from shifting by 7 bits and adding each unit: 0x61 * 128 + 0x62 =
    // 0x30E2, and 0x30E2 * 128 + 0x63 = 0x187163.
    s.AssignNarrow("abc");
    EXPECT_EQ(s.Hash(), 0x00187163u);
    s.AssignNarrow("Chr");
    EXPECT_EQ(s.Hash(), 0x0010F472u);
    // Units count unsigned here, unlike the bytes of the 8-bit hash.
    s.AssignWide(u"\u00E9a");
    EXPECT_EQ(s.Hash(), 0x000074E1u);
    // Only the first `length` units count.
    s.AssignNarrow("abcd");
    s.length = 3;
    EXPECT_EQ(s.Hash(), 0x00187163u);
    WString none;
    EXPECT_EQ(none.Hash(), 0u);
}

} // namespace
} // namespace zor
