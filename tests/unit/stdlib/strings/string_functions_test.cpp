// The string functions: in-place substrings, search and replacement, case,
// trimming, GetChar through a reference and Hash; plus the names of both
// families in the dispatch table and the stack underflow of each.
#include <gtest/gtest.h>

#include <limits>

#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// Calls the string functions by name and compares what each leaves on the evaluation stack with a
// table of expected outcomes. A row names the function, its arguments from the bottom up, and
// either the resulting value or an error message with the number of arguments that remain.
// Positions in these functions count UTF-16 units from 1. GetChar needs a variable to point at, so
// its test builds the stack by hand, while the buffer tests also look at the string in slot 1
// before or after the call.
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();

// The two lists together name the same thirty functions, in the same order, as the rows of the
// underflow test below. A name added here needs a row there too.
const char* const kConversionNames[] = {
    "Chr",      "Asc",           "Int",          "Long",      "Float",    "String",
    "StrToInt", "StrToFloat",    "StrToBool",    "BoolToStr", "IntToHex", "Not",
    "BNot",     "UnsignedShort", "UnsignedByte", "AbsInt",    "Ptr"};
const char* const kStringNames[] = {
    "Length",    "Trim",   "LowerCase",  "UpperCase",   "LeftStr", "RightStr", "MidStr",
    "DeleteStr", "PosStr", "ReplaceStr", "ReplaceText", "GetChar", "Hash"};

TEST(TextNames, EveryFunctionIsFound) {
    // EXPECT rather than ASSERT keeps the loop going, so one run reports every name that is not
    // found.
    for (const char* name : kConversionNames)
        EXPECT_NE(FindStandardFunction(name), nullptr) << name;
    for (const char* name : kStringNames)
        EXPECT_NE(FindStandardFunction(name), nullptr) << name;
}

// Each function with its arguments but without the slot it works on (or
// takes first): the missing value is a stack underflow, never a read below.
TEST(TextNames, MissingArgumentIsAStackUnderflow) {
    // Arguments that are present stand above the missing one. MidStr, for example, gets its start
    // and count but no text, so the function can take both numbers before it finds nothing to work
    // on.
    const Missing cases[] = {
        {"Chr", {}},
        {"Asc", {}},
        {"Int", {}},
        {"Long", {}},
        {"Float", {}},
        {"String", {}},
        {"StrToInt", {}},
        {"StrToFloat", {}},
        {"StrToBool", {}},
        {"BoolToStr", {}},
        {"IntToHex", {Int(2)}},
        {"Not", {}},
        {"BNot", {}},
        {"UnsignedShort", {}},
        {"UnsignedByte", {}},
        {"AbsInt", {}},
        {"Ptr", {}},
        {"Length", {}},
        {"Trim", {}},
        {"LowerCase", {}},
        {"UpperCase", {}},
        {"LeftStr", {Int(1)}},
        {"RightStr", {Int(1)}},
        {"MidStr", {Int(1), Int(1)}},
        {"DeleteStr", {Int(1), Int(1)}},
        {"PosStr", {Str(u"a")}},
        {"ReplaceStr", {Str(u"a"), Str(u"b")}},
        {"ReplaceText", {Str(u"a"), Str(u"b")}},
        {"GetChar", {Int(1)}},
        {"Hash", {}},
    };
    StdCaller().CheckUnderflows(cases);
}

TEST(TextFunctions, LengthTrimAndCase) {
    const Case cases[] = {
        {"Length", {Str(u"")}, Gives(Int(0))},
        {"Length", {Str(u"\U0001F600")}, Gives(Int(2))},
        {"Length", {Str(std::u16string(u"a\0b", 3))}, Gives(Int(3))},
        {"Length", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"Trim", {Str(u" \t a b \r\n")}, Gives(Str(u"a b"))},
        {"Trim", {Str(u"   ")}, Gives(Str(u""))},
        {"Trim", {Str(u"a")}, Gives(Str(u"a"))},
        {"Trim", {Str(u"")}, Gives(Str(u""))},
        {"Trim", {Str(u"\n\nab")}, Gives(Str(u"ab"))},
        {"Trim", {Str(u"ab\t")}, Gives(Str(u"ab"))},
        // Vertical tab and no-break space are not blanks.
        {"Trim", {Str(u"\x0B a")}, Gives(Str(u"\x0B a"))},
        {"Trim", {Str(u"\u00A0a\u00A0")}, Gives(Str(u"\u00A0a\u00A0"))},
        {"Trim", {Dbl(1.0)}, Raises("Cannot convert 'double' to 'string'", 1)},
        {"LowerCase", {Str(u"\u00C4B")}, Gives(Str(u"\u00C4b"))},
        {"LowerCase", {Str(u"@AZ[`az{")}, Gives(Str(u"@az[`az{"))},
        {"LowerCase", {Str(u"")}, Gives(Str(u""))},
        {"LowerCase", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"UpperCase", {Str(u"@AZ[`az{")}, Gives(Str(u"@AZ[`AZ{"))},
        {"UpperCase", {Str(u"\u00E4b")}, Gives(Str(u"\u00E4B"))},
        {"UpperCase", {Bool(1)}, Raises("Cannot convert 'bool' to 'string'", 1)},
        // Eight units and more at a time: only the 26 letters change, not
        // units whose low byte is one.
        {"UpperCase",
         {Str(u"@AZ[`az{\u0161\u0141\uFF41mnop!")},
         Gives(Str(u"@AZ[`AZ{\u0161\u0141\uFF41MNOP!"))},
        {"LowerCase",
         {Str(u"@AZ[`az{\u0121\u0141\uFF21MNOP!")},
         Gives(Str(u"@az[`az{\u0121\u0141\uFF21mnop!"))},
    };
    StdCaller().CheckAll(cases);
}

// A count above the length gives the whole text, and a zero or negative count gives an empty one.
// The extreme counts guard the arithmetic: for RightStr, 3 minus kMin32 does not fit in 32 bits,
// so a start computed as length minus count before the count is clamped would overflow. When the
// count has the wrong type, it is gone from the stack but the text stays in its slot unchanged,
// hence one argument left.
TEST(TextFunctions, LeftStrAndRightStr) {
    const Case cases[] = {
        {"LeftStr", {Str(u"abc"), Int(5)}, Gives(Str(u"abc"))},
        {"LeftStr", {Str(u"abc"), Int(3)}, Gives(Str(u"abc"))},
        {"LeftStr", {Str(u"abc"), Int(2)}, Gives(Str(u"ab"))},
        {"LeftStr", {Str(u"abc"), Int(0)}, Gives(Str(u""))},
        {"LeftStr", {Str(u"abc"), Int(-1)}, Gives(Str(u""))},
        {"LeftStr", {Str(u""), Int(2)}, Gives(Str(u""))},
        {"LeftStr", {Int(1), Int(2)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"LeftStr", {Str(u"abc"), Dbl(1.0)}, Raises("Cannot convert 'double' to 'int'", 1)},
        {"RightStr", {Str(u"abc"), Int(2)}, Gives(Str(u"bc"))},
        {"RightStr", {Str(u"abcdef"), Int(1)}, Gives(Str(u"f"))},
        {"RightStr", {Str(u"abc"), Int(3)}, Gives(Str(u"abc"))},
        {"RightStr", {Str(u"abc"), Int(kMax32)}, Gives(Str(u"abc"))},
        {"RightStr", {Str(u"abc"), Int(-1)}, Gives(Str(u""))},
        {"RightStr", {Str(u"abc"), Int(kMin32)}, Gives(Str(u""))},
        {"RightStr", {Int(1), Int(2)}, Raises("Cannot convert 'int' to 'string'", 1)},
    };
    StdCaller().CheckAll(cases);
}

// The two functions treat a start below 1 differently. MidStr moves it to 1 and keeps the full
// count, so start 0 with count 2 gives "ab" from "abc". DeleteStr with start 0 removes nothing. A
// start past the end gives an empty text from MidStr and an unchanged one from DeleteStr. In
// "abcdef", start 2 and count 3 cover units 2 to 4, so MidStr returns "bcd" and DeleteStr leaves
// "aef".
TEST(TextFunctions, MidStrAndDeleteStrBounds) {
    // Rows with kMax32 as the count keep the end from being computed as a plain 32-bit sum: 2 +
    // 2147483647 would wrap to a negative number, although the count only has to reach the end of
    // the text.
    const Case cases[] = {
        {"MidStr", {Str(u"abcdef"), Int(2), Int(3)}, Gives(Str(u"bcd"))},
        {"MidStr", {Str(u"abc"), Int(0), Int(2)}, Gives(Str(u"ab"))},
        {"MidStr", {Str(u"abc"), Int(2), Int(10)}, Gives(Str(u"bc"))},
        {"MidStr", {Str(u"abc"), Int(4), Int(1)}, Gives(Str(u""))},
        {"MidStr", {Str(u"abc"), Int(3), Int(1)}, Gives(Str(u"c"))},
        {"MidStr", {Str(u"abc"), Int(-5), Int(1)}, Gives(Str(u"a"))},
        {"MidStr", {Str(u"abc"), Int(1), Int(0)}, Gives(Str(u""))},
        {"MidStr", {Str(u"abc"), Int(2), Int(-1)}, Gives(Str(u""))},
        {"MidStr", {Str(u""), Int(1), Int(1)}, Gives(Str(u""))},
        {"MidStr", {Str(u"abc"), Int(kMin32), Int(kMax32)}, Gives(Str(u"abc"))},
        {"MidStr", {Str(u"abc"), Int(2), Int(kMax32)}, Gives(Str(u"bc"))},
        {"MidStr", {Str(u"abc"), Int(kMax32), Int(1)}, Gives(Str(u""))},
        {"MidStr", {Int(1), Int(1), Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"DeleteStr", {Str(u"abcdef"), Int(2), Int(3)}, Gives(Str(u"aef"))},
        {"DeleteStr", {Str(u"abcdef"), Int(4), Int(10)}, Gives(Str(u"abc"))},
        {"DeleteStr", {Str(u"abc"), Int(1), Int(1)}, Gives(Str(u"bc"))},
        {"DeleteStr", {Str(u"abc"), Int(0), Int(1)}, Gives(Str(u"abc"))},
        {"DeleteStr", {Str(u"abc"), Int(3), Int(5)}, Gives(Str(u"ab"))},
        {"DeleteStr", {Str(u"abc"), Int(3), Int(1)}, Gives(Str(u"ab"))},
        {"DeleteStr", {Str(u"abc"), Int(4), Int(1)}, Gives(Str(u"abc"))},
        {"DeleteStr", {Str(u"abc"), Int(2), Int(0)}, Gives(Str(u"abc"))},
        {"DeleteStr", {Str(u"abc"), Int(1), Int(3)}, Gives(Str(u""))},
        {"DeleteStr", {Str(u"abc"), Int(2), Int(kMax32)}, Gives(Str(u"a"))},
        {"DeleteStr", {Str(u""), Int(1), Int(1)}, Gives(Str(u""))},
        {"DeleteStr", {Int(1), Int(1), Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
    };
    StdCaller().CheckAll(cases);
}

// The result is the position of the first match, or 0 when there is none. An empty search text
// matches at 1, even in an empty text. In "aab" the candidate at 1 fails on its second unit and
// the match begins at 2, so a failed candidate must not make the search skip units that could
// start the real match.
TEST(TextFunctions, PosStr) {
    const Case cases[] = {
        {"PosStr", {Str(u"hello"), Str(u"l")}, Gives(Int(3))},
        {"PosStr", {Str(u"hello"), Str(u"L")}, Gives(Int(0))},
        {"PosStr", {Str(u""), Str(u"")}, Gives(Int(1))},
        {"PosStr", {Str(u"abc"), Str(u"")}, Gives(Int(1))},
        {"PosStr", {Str(u""), Str(u"a")}, Gives(Int(0))},
        {"PosStr", {Str(u"abc"), Str(u"abcd")}, Gives(Int(0))},
        {"PosStr", {Str(u"ababc"), Str(u"abc")}, Gives(Int(3))},
        {"PosStr", {Str(u"aab"), Str(u"ab")}, Gives(Int(2))},
        {"PosStr", {Str(u"abc"), Str(u"c")}, Gives(Int(3))},
        {"PosStr", {Str(std::u16string(u"a\0b", 3)), Str(u"b")}, Gives(Int(3))},
        // Longer texts: candidates found eight units at a time, then in the tail.
        {"PosStr", {Str(u"0123456789abcdefghij"), Str(u"hij")}, Gives(Int(18))},
        {"PosStr", {Str(u"aaaaaaaaaaaaaaab"), Str(u"ab")}, Gives(Int(15))},
        {"PosStr", {Str(u"xxxxxxxxxxxxxxxxEND"), Str(u"END")}, Gives(Int(17))},
        {"PosStr", {Str(u"xxxxxxxxxxxxxxxxEN"), Str(u"END")}, Gives(Int(0))},
        {"PosStr", {Int(1), Str(u"a")}, Raises("Cannot convert 'int' to 'string'", 1)},
        {"PosStr", {Str(u"a"), Int(1)}, Raises("Cannot convert 'int' to 'string'", 1)},
    };
    StdCaller().CheckAll(cases);
}

// Matches are taken from left to right without overlap: in "aaa" the first two units become "b"
// and the single "a" left over cannot match "aa", which gives "ba". An empty search text changes
// nothing. ReplaceStr compares units exactly, while ReplaceText ignores ASCII case in both the
// text and the search text but inserts the replacement as it is written.
TEST(TextFunctions, ReplaceStrAndReplaceText) {
    const Case cases[] = {
        {"ReplaceStr", {Str(u"a.b.c"), Str(u"."), Str(u"::")}, Gives(Str(u"a::b::c"))},
        {"ReplaceStr", {Str(u"aaa"), Str(u"aa"), Str(u"b")}, Gives(Str(u"ba"))},
        {"ReplaceStr", {Str(u"abc"), Str(u""), Str(u"x")}, Gives(Str(u"abc"))},
        {"ReplaceStr", {Str(u"abc"), Str(u"d"), Str(u"x")}, Gives(Str(u"abc"))},
        {"ReplaceStr", {Str(u""), Str(u"a"), Str(u"b")}, Gives(Str(u""))},
        {"ReplaceStr", {Str(u"abab"), Str(u"ab"), Str(u"")}, Gives(Str(u""))},
        {"ReplaceStr", {Str(u"xAx"), Str(u"a"), Str(u"b")}, Gives(Str(u"xAx"))},
        // The inserted text is not searched again.
        {"ReplaceStr", {Str(u"aaaa"), Str(u"a"), Str(u"aa")}, Gives(Str(u"aaaaaaaa"))},
        {"ReplaceStr", {Str(u"abc"), Str(u"abc"), Str(u"xyz")}, Gives(Str(u"xyz"))},
        {"ReplaceStr", {Str(u"abcabc"), Str(u"c"), Str(u"C")}, Gives(Str(u"abCabC"))},
        {"ReplaceStr", {Str(u"abcabc"), Str(u"bca"), Str(u"-")}, Gives(Str(u"a-bc"))},
        {"ReplaceStr",
         {Int(1), Str(u"a"), Str(u"b")},
         Raises("Cannot convert 'int' to 'string'", 1)},
        {"ReplaceStr",
         {Str(u"a"), Int(1), Str(u"b")},
         Raises("Cannot convert 'int' to 'string'", 1)},
        {"ReplaceText", {Str(u"Hello HELLO"), Str(u"hello"), Str(u"x")}, Gives(Str(u"x x"))},
        {"ReplaceText", {Str(u"ABC"), Str(u"b"), Str(u"-")}, Gives(Str(u"A-C"))},
        {"ReplaceText", {Str(u"aBAb"), Str(u"AB"), Str(u"[ab]")}, Gives(Str(u"[ab][ab]"))},
        // Only ASCII letters fold; "@" and "`" are 32 apart but no letters.
        {"ReplaceText", {Str(u"\u00C4\u00E4"), Str(u"\u00E4"), Str(u"x")}, Gives(Str(u"\u00C4x"))},
        {"ReplaceText", {Str(u"@["), Str(u"`{"), Str(u"x")}, Gives(Str(u"@["))},
        {"ReplaceText", {Str(u"abc"), Str(u""), Str(u"x")}, Gives(Str(u"abc"))},
        {"ReplaceText",
         {Str(u"0123456789abcdefXYZxyz0123456789xYz"), Str(u"xyz"), Str(u"-")},
         Gives(Str(u"0123456789abcdef--0123456789-"))},
        {"ReplaceText",
         {Dbl(1.0), Str(u"a"), Str(u"b")},
         Raises("Cannot convert 'double' to 'string'", 1)},
    };
    StdCaller().CheckAll(cases);
}

// For three units the expected values are plain sums: "abc" gives 97 * 16384 + 98 * 128 + 99 =
// 1601891. With a NUL in the middle the sum is 97 * 16384 + 0 + 98 = 1589346, so the NUL takes
// part as a unit and does not end the text. The row of forty "x" has a negative result, as the
// hash is returned as a signed int. A wrong type leaves no argument behind, unlike in the in-place
// functions.
TEST(TextFunctions, Hash) {
    const Case cases[] = {
        {"Hash", {Str(u"abc")}, Gives(Int(1601891))},
        {"Hash", {Str(u"ReplaceText")}, Gives(Int(1265834053))},
        {"Hash", {Str(u"")}, Gives(Int(0))},
        {"Hash", {Str(std::u16string(u"a\0b", 3))}, Gives(Int(1589346))},
        {"Hash", {Str(u"\u00E9t\u00E9\uFFFF")}, Gives(Int(490632319))},
        {"Hash", {Str(std::u16string(40, u'x'))}, Gives(Int(-1878122433))},
        {"Hash", {Int(1)}, Raises("Cannot convert 'int' to 'string'", 0)},
    };
    StdCaller().CheckAll(cases);
}

// GetChar reads a program variable: a local slot holding the address of its
// WString, pushed as ldref pushes it. The variable never changes.
TEST(TextFunctions, GetCharThroughAReference) {
    struct Read {
        const char16_t* text;
        int32_t index;
        const char16_t* want;
    };
    // An index outside 1 to the length gives an empty text, not an error. So do a tab and a
    // carriage return at a valid index, whereas U+000E comes back as itself.
    const Read cases[] = {
        {u"a\tb", 2, u""},         {u"a\tb", 3, u"b"},     {u"a\tb", 4, u""}, {u"a\tb", 1, u"a"},
        {u"a\tb", 0, u""},         {u"a\tb", kMin32, u""}, {u"\r", 1, u""},   {u"\x0E", 1, u"\x0E"},
        {u"\u20AC", 1, u"\u20AC"}, {u"", 1, u""},
    };
    StdCaller call;
    for (const Read& c : cases) {
        SCOPED_TRACE(Narrow(c.text) + " at " + std::to_string(c.index));
        WString variable;
        variable.AssignWide(c.text);
        WString* address = &variable;
        // The slot is zeroed first, because an address may be shorter than its 8 bytes. The memcpy
        // stores the address without assuming that the byte array is aligned for a pointer.
        uint8_t local[8] = {};
        std::memcpy(local, &address, sizeof address);
        // The caller is reused for every row, so the stack is emptied before the sentinel, the
        // reference and the index go on. The result must replace the last two and end up in slot
        // 1.
        call.stack.count = 0;
        call.stack.PushInt(77);
        call.stack.PushPointer(local);
        call.stack.PushInt(c.index);
        call.Call("GetChar");
        ASSERT_EQ(call.stack.count, 2);
        ExpectSlot(call.stack.slots[1], Str(c.want));
        ExpectSlot(call.stack.slots[0], Int(77));
        EXPECT_EQ(Narrow(Text(variable)), Narrow(c.text));
    }
}

// In place: the text stays in the slot's own buffer; clearing releases it.
TEST(TextFunctions, InPlaceFunctionsKeepOrReleaseTheBuffer) {
    // A Case with one more expectation: whether the slot's buffer is gone after the call. In these
    // rows that goes with an empty result.
    struct Edit {
        Case call;
        bool released;
    };
    const Edit cases[] = {
        {{"Trim", {Str(u"  ab  ")}, Gives(Str(u"ab"))}, false},
        {{"LowerCase", {Str(u"AB")}, Gives(Str(u"ab"))}, false},
        {{"UpperCase", {Str(u"ab")}, Gives(Str(u"AB"))}, false},
        {{"LeftStr", {Str(u"abcd"), Int(2)}, Gives(Str(u"ab"))}, false},
        {{"RightStr", {Str(u"abcd"), Int(2)}, Gives(Str(u"cd"))}, false},
        {{"MidStr", {Str(u"abcd"), Int(2), Int(2)}, Gives(Str(u"bc"))}, false},
        {{"DeleteStr", {Str(u"abcd"), Int(2), Int(2)}, Gives(Str(u"ad"))}, false},
        {{"ReplaceStr", {Str(u"abcd"), Str(u"x"), Str(u"y")}, Gives(Str(u"abcd"))}, false},
        {{"Trim", {Str(u" \t ")}, Gives(Str(u""))}, true},
        {{"LeftStr", {Str(u"abcd"), Int(0)}, Gives(Str(u""))}, true},
        {{"RightStr", {Str(u"abcd"), Int(-1)}, Gives(Str(u""))}, true},
        {{"MidStr", {Str(u"abcd"), Int(5), Int(1)}, Gives(Str(u""))}, true},
        {{"MidStr", {Str(u"abcd"), Int(1), Int(0)}, Gives(Str(u""))}, true},
    };
    StdCaller call;
    for (const Edit& e : cases) {
        SCOPED_TRACE(e.call.function);
        // Prepare and Verify are called separately so that the buffer can be noted after the
        // argument is pushed and before the function runs.
        call.Prepare(e.call);
        // This is a reference into the stack slot, so the checks after Verify see the string as
        // the function left it. The old buffer pointer is only compared, never read through, since
        // the call may have released that memory.
        const WString& text = call.stack.slots[1].text;
        const char16_t* buffer = text.buffer;
        int32_t capacity = text.capacity;
        call.Verify(e.call);
        if (e.released) {
            EXPECT_EQ(text.buffer, nullptr);
        } else {
            // The same pointer and capacity show that the text was edited where it stood. For
            // ReplaceStr this row has no match, so no new buffer is needed.
            EXPECT_EQ(text.buffer, buffer);
            EXPECT_EQ(text.capacity, capacity);
        }
    }
}

// A replacement is one new buffer of exactly the result's size.
TEST(TextFunctions, ReplacementResultIsExact) {
    // Each round adds three units to the input and four to the expected text, since "." becomes
    // "::". A thousand rounds turn 3000 units into 4000.
    std::u16string text, want;
    for (int i = 0; i < 1000; ++i) {
        text += u"ab.";
        want += u"ab::";
    }
    // The caller is a named object here because its stack is read again after Check returns.
    StdCaller call;
    call.Check({"ReplaceStr", {Str(text), Str(u"."), Str(u"::")}, Gives(Str(want))});
    const WString& result = call.stack.slots[1].text;
    EXPECT_EQ(result.length, 4000);
    // Equal length and capacity mean that no spare room was reserved, so growing the buffer step
    // by step with slack would fail here.
    EXPECT_EQ(result.capacity, 4000);
}

} // namespace
} // namespace zor::test
