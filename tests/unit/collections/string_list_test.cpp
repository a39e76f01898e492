// String lists: lines in and out, name=value lookups and the quicksort's
// order, equal items included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collections/string_list.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

// A list of its own, freed with its items.
struct OwnList {
    PtrList* record = PtrList::Create();
    // Bound to `*record`, so it must stay declared after it.
    StringList list{*record};

    OwnList() = default;
    // Stores each item's index as its object pointer. `Origins` reads it back after a sort, which
    // is how items with equal texts can be told apart. The pointers are plain numbers and must not
    // be followed.
    explicit OwnList(const std::vector<std::u16string>& texts) {
        for (size_t i = 0; i < texts.size(); ++i)
            list.Add(texts[i].data(), int32_t(texts[i].size()),
                     reinterpret_cast<void*>(uintptr_t(i)));
    }
    ~OwnList() {
        // Items first, record second: `Clear` still needs the record.
        list.Clear();
        PtrList::Free(record);
    }

    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> texts;
        for (int32_t i = 0; i < list.Count(); ++i)
            texts.emplace_back(list.At(i).text.CStr(), size_t(list.At(i).text.length));
        return texts;
    }
    // The index each item had when it was added.
    std::vector<int> Origins() const {
        // Undoes the cast made in the constructor, in the list's present order. For a list just
        // built the result is 0, 1, 2 and so on.
        std::vector<int> origins;
        for (int32_t i = 0; i < list.Count(); ++i)
            origins.push_back(int(uintptr_t(list.At(i).object)));
        return origins;
    }
};

TEST(StringList, SetTextCutsLinesAtEachKindOfBreak) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {u"a\r\n\r\nb", {u"a", u"", u"b"}},
        {u"a\r\n", {u"a"}},
        {u"", {}},
        {u"\r\n", {u""}},
        {u"\n\r", {u"", u""}},
        {u"a\n\nb\n", {u"a", u"", u"b"}},
        {u"a\r\rb", {u"a", u"", u"b"}},
        {std::u16string(u"ab\0cd", 5), {u"ab"}}, // the text ends at a zero unit
        {u"\t\x01\x0b\x0c\x0e\r\n\x0d", {u"\t\x01\x0b\x0c\x0e", u""}}, // units below CR
        // Lines longer than the eight units taken at once, with a break at
        // each place in a block and units below CR that are no break.
        {u"0123456789abcdef\r\n0123456\n01234567\rabcdefgh\x01\x0bijklmnop\tq\r\nz",
         {u"0123456789abcdef", u"0123456", u"01234567", u"abcdefgh\x01\x0bijklmnop\tq", u"z"}},
        {std::u16string(u"abcdefghij\0klmnopqrstu", 22), {u"abcdefghij"}},
    };
    for (const Case& c : cases) {
        OwnList own({u"old"});
        own.list.SetText(c.text.data(), int32_t(c.text.size()));
        EXPECT_EQ(own.Texts(), c.lines);
        for (int32_t i = 0; i < own.list.Count(); ++i)
            EXPECT_EQ(own.list.At(i).object, nullptr);
    }
}

// Setting the text of a list that has items gives the items, the texts'
// capacities and buffers and the list's capacity that a new list gets.
TEST(StringList, SetTextOnItemsGivesWhatANewListGets) {
    const std::vector<std::u16string> old = {u"a long first line", u"x", u"", u"fourth", u"5"};
    const std::u16string texts[] = {
        u"one\r\ntwo",                                  // fewer lines than items
        u"alpha\r\n\r\nbeta gamma\r\nd\r\ne\r\nf\r\ng", // more, one empty
        u"",                                            // none
    };
    for (const std::u16string& text : texts) {
        OwnList fresh;
        fresh.list.SetText(text.data(), int32_t(text.size()));
        OwnList reset(old);
        reset.list.SetText(text.data(), int32_t(text.size()));
        EXPECT_EQ(reset.Texts(), fresh.Texts());
        EXPECT_EQ(reset.record->capacity, fresh.record->capacity);
        for (int32_t i = 0; i < reset.list.Count(); ++i) {
            const WString& got = reset.list.At(i).text;
            EXPECT_EQ(got.capacity, fresh.list.At(i).text.capacity) << i;
            EXPECT_EQ(got.buffer == nullptr, got.length == 0) << i;
            EXPECT_EQ(reset.list.At(i).object, nullptr) << i;
        }
    }
}

// A program may pass one of the list's own items as the text: the lines
// are those the item held before, whichever item it is and whatever part.
TEST(StringList, SetTextFromTheListsOwnItems) {
    struct Case {
        int32_t item;
        int32_t from; // the first unit of the item taken
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        {0, 0, {u"first line", u"second"}},
        {1, 0, {u"x"}},
        {2, 0, {u"a", u"b", u"c", u"d", u"e"}},
        {2, 4, {u"c", u"d", u"e"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        OwnList own({u"first line\r\nsecond", u"x", u"a\nb\nc\nd\ne"});
        const WString& text = own.list.At(c.item).text;
        own.list.SetText(text.buffer + c.from, text.length - c.from);
        EXPECT_EQ(own.Texts(), c.lines);
    }
}

// The capacity, which native code sees, is the text's length, or two units
// more for a list of one item or none.
TEST(StringList, GetTextJoinsWithLineBreaksBetweenItems) {
    struct Case {
        std::vector<std::u16string> items;
        std::u16string text;
        int32_t capacity;
    };
    // For "a", "" and "b" the length is 1 + 2 + 0 + 2 + 1 = 6, and so is the capacity. "one" has 3
    // units and gets 3 + 2 = 5. Two empty items already count as several, so their capacity is
    // just the 2 units of the one break.
    const Case cases[] = {
        {{u"a", u"", u"b"}, u"a\r\n\r\nb", 6},
        {{}, u"", 2},
        {{u""}, u"", 2},
        {{u"", u""}, u"\r\n", 2},
        {{u"", u"", u"x"}, u"\r\n\r\nx", 5},
        {{u"one"}, u"one", 5},
    };
    for (const Case& c : cases) {
        OwnList own(c.items);
        WString out;
        // Eight units of old text, longer than any expected result, so that leftover content or a
        // kept larger buffer would show in the text or the capacity.
        out.AssignWide(u"previous");
        own.list.GetText(out);
        EXPECT_EQ(Text(out), c.text);
        EXPECT_EQ(out.capacity, c.capacity) << Text(out).size();
    }
}

// The items are chosen to be mistaken for one another: one without an equals sign, one with
// nothing before it, one with two, and a name that occurs twice.
TEST(StringList, NamesMatchTheTextBeforeTheFirstEqualsSign) {
    OwnList own({u"Key=1", u"=x", u"Keys", u"Ke=y", u"a=b=c", u"Key=2"});
    struct Case {
        std::u16string name;
        int32_t index;
        std::u16string value;
    };
    // "Key" finds item 0 and not the later 5, and "Ke" finds 3 although "Key=1" begins with it.
    // "a" keeps the second sign in its value, "b=c". Case matters, "Keys" has no sign and so no
    // name, and the empty name does not find "=x".
    const Case cases[] = {
        {u"Key", 0, u"1"}, {u"key", -1, u""}, {u"", -1, u""},   {u"Keys", -1, u""},
        {u"Ke", 3, u"y"},  {u"a", 4, u"b=c"}, {u"=x", -1, u""}, {u"K", -1, u""},
    };
    for (const Case& c : cases) {
        WString name, value;
        name.AssignWide(c.name.c_str());
        // A lookup that finds nothing must empty the output, not leave the caller's old text in
        // it.
        value.AssignWide(u"stale");
        EXPECT_EQ(own.list.IndexOfName(name), c.index) << Narrow(c.name);
        own.list.GetValue(name, value);
        EXPECT_EQ(Text(value), c.value);
    }
}

TEST(StringList, SetValueReplacesTheValueOrAppendsAnItem) {
    struct Case {
        std::vector<std::u16string> items;
        std::u16string name, value;
        std::vector<std::u16string> after;
    };
    // Only the first match changes: with two "Key" items the second keeps its 2. An empty value
    // leaves "Key=" in the list and does not delete the item, and replacing "b=c" drops everything
    // after the first sign.
    const Case cases[] = {
        {{u"Key=1"}, u"Key", u"22", {u"Key=22"}},
        {{u"Other=1"}, u"Key", u"22", {u"Other=1", u"Key=22"}},
        {{u"Key=long value"}, u"Key", u"", {u"Key="}},
        {{u"Key=1", u"Key=2"}, u"Key", u"3", {u"Key=3", u"Key=2"}},
        {{u"a=b=c"}, u"a", u"d", {u"a=d"}},
        {{}, u"", u"v", {u"=v"}}, // an empty name never matches
    };
    for (const Case& c : cases) {
        OwnList own(c.items);
        WString name, value;
        name.AssignWide(c.name.c_str());
        value.AssignWide(c.value.c_str());
        own.list.SetValue(name, value);
        EXPECT_EQ(own.Texts(), c.after);
    }
}

// The expected orders were worked through the partition by hand and by an
// independent model; the numbers are the items' places before the sort, so
// the order of equal items is checked too.
TEST(StringList, SortKeepsTheQuicksortOrderOfEqualItems) {
    struct Case {
        std::vector<std::u16string> items;
        bool case_sensitive;
        std::vector<int> origins;
    };
    // Four equal items end as 2, 3, 0, 1, so the sort is not stable, and a stable one would fail
    // here. Without case "_" (5F) comes before both letters A, which means letters are folded to
    // lower case (61); folded to upper case (41) they would come first. With case the order is A,
    // _, a. U+FFFF sorts last, so units compare as unsigned values.
    const Case cases[] = {
        {{u"b", u"B", u"a"}, false, {2, 1, 0}},
        {{u"b", u"B", u"a"}, true, {1, 2, 0}},
        {{u"_", u"A", u"a"}, false, {0, 2, 1}},
        {{u"a", u"_", u"A"}, true, {2, 1, 0}},
        {{u"c", u"a", u"b", u"a", u"c", u"a"}, true, {3, 1, 5, 2, 0, 4}},
        {{u"x", u"x", u"x", u"x"}, true, {2, 3, 0, 1}},
        {{u"b", u"a", u"b", u"a", u"b", u"a", u"b"}, true, {3, 5, 1, 0, 6, 2, 4}},
        {{u"B", u"a", u"b", u"A", u"a", u"B"}, false, {4, 3, 1, 5, 0, 2}},
        {{u"d", u"c", u"b", u"a", u"d", u"c", u"b", u"a"}, true, {3, 7, 6, 2, 5, 1, 0, 4}},
        {{u"ab", u"a", u"abc", u"a", u"ab"}, true, {3, 1, 0, 4, 2}},
        {{u"\u00e9", u"z", u"\uffff", u"Z"}, false, {3, 1, 0, 2}},
        {{u"only"}, true, {0}},
        {{}, true, {}},
    };
    for (const Case& c : cases) {
        OwnList own(c.items);
        own.list.Sort(c.case_sensitive);
        EXPECT_EQ(own.Origins(), c.origins) << Narrow(c.items.empty() ? u"" : c.items[0]);
    }
}

TEST(StringList, IndexOfComparesWholeTextsAndObjectsByIdentity) {
    // The constructor gives these the objects 0 to 3, which the identity lookups below rely on.
    OwnList own({u"a", u"ab", u"A", u"ab"});
    WString text;
    text.AssignWide(u"ab");
    // Items 1 and 3 are both "ab", and the first is returned. "a" stops at item 0, and "b" finds
    // nothing although "ab" contains it.
    EXPECT_EQ(own.list.IndexOf(text), 1);
    text.AssignWide(u"a");
    EXPECT_EQ(own.list.IndexOf(text), 0);
    text.AssignWide(u"b");
    EXPECT_EQ(own.list.IndexOf(text), -1);
    // The value 3 is the object of the last item; 9 was never stored. Neither is a real address,
    // so the search may only compare pointers.
    EXPECT_EQ(own.list.IndexOfObject(reinterpret_cast<void*>(3)), 3);
    EXPECT_EQ(own.list.IndexOfObject(reinterpret_cast<void*>(9)), -1);
}

// Zero units are units like any other: they neither end a text nor match
// another unit.
TEST(StringList, IndexOfComparesZeroUnitsToo) {
    using namespace std::string_literals;
    OwnList own({u"a\0b"s, u"a\0c"s, u"a"s, u""s});
    struct Case {
        std::u16string text;
        int32_t index;
    };
    const Case cases[] = {{u"a\0c"s, 1},  {u"a\0b"s, 0}, {u"a"s, 2},  {u"a\0"s, -1},
                          {u"a\0d"s, -1}, {u""s, 3},     {u"\0"s, -1}};
    for (const Case& c : cases) {
        WString text;
        text.AppendUnits(c.text.data(), int32_t(c.text.size()));
        EXPECT_EQ(own.list.IndexOf(text), c.index) << Narrow(c.text);
    }
}

} // namespace
} // namespace zor::test
