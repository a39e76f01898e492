// String lists in files: the exact bytes of every encoding, loading by the
// byte-order mark, the compressed container, and paths that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "collections/string_files.h"
#include "loader/container.h"
#include "tests/unit/base/scratch_files.h"
#include "tests/unit/stdlib/std_call.h"

namespace zor::test {
namespace {

namespace fs = std::filesystem;

// A list over a record of its own, freed together with its items. `record` stands before `list`
// because members are initialized in order and `list` is built from `*record`. One object frees
// one record, so an OwnList must not be copied.
struct OwnList {
    PtrList* record = PtrList::Create();
    StringList list{*record};

    explicit OwnList(const std::vector<std::u16string>& texts = {}) {
        for (const std::u16string& text : texts)
            list.Add(text.data(), int32_t(text.size()), nullptr);
    }
    ~OwnList() {
        // The list stands on the record, so its items are cleared while the record still exists.
        list.Clear();
        PtrList::Free(record);
    }
    std::vector<std::u16string> Texts() const {
        std::vector<std::u16string> texts;
        for (int32_t i = 0; i < list.Count(); ++i)
            texts.push_back(Text(list.At(i).text));
        return texts;
    }
};

// CJK text, and characters outside the basic plane (surrogate pairs, four
// UTF-8 bytes each): every unit needs more than two UTF-8 bytes.
const std::u16string kCjk = u"\u65e5\u672c\u8a9e\u65e5\u672c\u8a9e";
const std::u16string kPairs = u"\U0001F600\U0001F601\U00010348";

// Gives each test a scratch directory, which has to start empty: the tests compare its whole
// listing, so a stray file would fail them.
class StringFiles : public ::testing::Test {
  protected:
    ScratchDirectory scratch{u"string_files"};
    std::u16string At(const char16_t* name) const { return scratch.At(name); }
    // Nothing but the named files is left in the directory.
    std::vector<std::u16string> Entries() const {
        std::vector<std::u16string> names;
        for (const auto& entry : fs::directory_iterator(scratch.path()))
            names.push_back(entry.path().filename().u16string());
        // The directory iterator gives no fixed order, so the names are sorted to match a literal
        // list. A folder counts as one name; what it holds is not listed.
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Encoding 0 writes one byte per unit, 2 writes UTF-8 and 3 UTF-16 with the low byte first, the
// last two after their marks. With 1 and 4 the save still succeeds but leaves an empty file.
TEST_F(StringFiles, SavesTheBytesOfEachEncoding) {
    struct Case {
        std::vector<std::u16string> items;
        int32_t encoding;
        std::string bytes;
    };
    // Bytes that include zeros are given with their length, since a bare literal would end at the
    // first zero: two for the mark and six units of two bytes make 14. Literals are split after an
    // escape such as \xBF because a following a or b would be read as more of its hex digits.
    const Case cases[] = {
        {{u"ab", u"c\u00e9"}, 0, "ab\r\nc\xE9"},
        // Zero units are written as zero bytes: the text's length in bytes.
        {{std::u16string(u"a\0b", 3), u"c"}, 0, std::string("a\0b\r\nc", 6)},
        {{u"ab", u"c\u00e9"},
         2,
         "\xEF\xBB\xBF"
         "ab\r\nc\xC3\xA9"},
        {{u"ab", u"c\u00e9"},
         3,
         std::string("\xFF\xFE"
                     "a\0b\0\r\0\n\0c\0\xE9\0",
                     14)},
        {{kCjk},
         2,
         "\xEF\xBB\xBF\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
        {{kPairs}, 2, "\xEF\xBB\xBF\xF0\x9F\x98\x80\xF0\x9F\x98\x81\xF0\x90\x8D\x88"},
        {{u"ab"}, 1, ""},
        {{u"ab"}, 4, ""},
        {{u"ab"},
         0x102,
         "\xEF\xBB\xBF"
         "ab"}, // the low byte chooses
        {{}, 2, "\xEF\xBB\xBF"},
        {{}, 3, "\xFF\xFE"},
        {{}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        OwnList own(c.items);
        EXPECT_TRUE(SaveStrings(own.list, At(u"out.txt").c_str(), c.encoding));
        EXPECT_EQ(ReadAll(fs::path(At(u"out.txt"))), c.bytes);
        EXPECT_EQ(Entries(), std::vector<std::u16string>{u"out.txt"});
    }
}

// FF FE selects UTF-16, EF BB BF selects UTF-8, and anything else is read as one unit per byte. A
// mark cut short is therefore plain text: EF BB alone gives a line of two units. In the five-byte
// case the mark takes two bytes, the letter two, and the fifth makes no whole unit.
TEST_F(StringFiles, LoadsByTheByteOrderMark) {
    struct Case {
        std::string bytes;
        std::vector<std::u16string> items;
    };
    const Case cases[] = {
        {std::string("\xFF\xFE"
                     "a\0\n\0b\0",
                     8),
         {u"a", u"b"}},
        {std::string("\xFF\xFE"
                     "a\0b",
                     5),
         {u"a"}}, // an odd last byte is dropped
        {"\xEF\xBB\xBF"
         "x\xC3\xA9\r\ny",
         {u"x\u00e9", u"y"}},
        {"x\xE9\r\ny\r\n", {u"x\u00e9", u"y"}},
        {"\xFF\xFE", {}},
        {"\xEF\xBB\xBF", {}},
        {"", {}},
        {"\xFF", {u"\u00ff"}},
        {"\xEF\xBB", {u"\u00ef\u00bb"}},
    };
    for (const Case& c : cases) {
        WriteAll(fs::path(At(u"in.txt")), c.bytes);
        // The old item shows that loading replaces the list, which for an empty file means a true
        // result and no items.
        OwnList own({u"old"});
        EXPECT_TRUE(LoadStrings(own.list, At(u"in.txt").c_str()));
        EXPECT_EQ(own.Texts(), c.items);
    }
}

TEST_F(StringFiles, RoundTripsInEveryTextEncoding) {
    // The u-umlaut fits in one byte, so encoding 0 can carry it too. The empty item is not put
    // last, because a final line break adds no line when loaded: "a" and "" would come back as "a"
    // alone.
    const std::vector<std::u16string> items = {u"first", u"", u"J\u00fcrgen", u"last"};
    for (int32_t encoding : {0, 2, 3}) {
        OwnList saved(items), loaded;
        ASSERT_TRUE(SaveStrings(saved.list, At(u"trip.txt").c_str(), encoding));
        ASSERT_TRUE(LoadStrings(loaded.list, At(u"trip.txt").c_str()));
        EXPECT_EQ(loaded.Texts(), items) << encoding;
    }
    for (const std::u16string& wide : {kCjk, kPairs}) {
        for (int32_t encoding : {2, 3}) {
            OwnList saved({wide, u"x"}), loaded;
            ASSERT_TRUE(SaveStrings(saved.list, At(u"wide.txt").c_str(), encoding));
            ASSERT_TRUE(LoadStrings(loaded.list, At(u"wide.txt").c_str()));
            EXPECT_EQ(loaded.Texts(), (std::vector<std::u16string>{wide, u"x"}));
        }
    }
}

TEST_F(StringFiles, CompressedFilesHoldUtf8AndOneZeroByte) {
    for (const std::vector<std::u16string>& items :
         {std::vector<std::u16string>{u"a", u"b\u00e9"}, {kCjk, kPairs}, {}}) {
        OwnList saved(items), loaded({u"old"});
        ASSERT_TRUE(SaveCompressedStrings(saved.list, At(u"packed.zor").c_str()));
        ImageBuffer inflated;
        ASSERT_EQ(ReadAndInflate(inflated, At(u"packed.zor").c_str()), 0);
        WString text;
        saved.list.GetText(text);
        int32_t n = 0;
        // The expected bytes come from the same list: GetText joins the items, and ToUtf8 converts
        // them and sets n to the length compared. The buffer it returns is the caller's to free.
        char* utf8 = text.ToUtf8(&n);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(inflated.data), size_t(inflated.size)),
                  std::string(utf8, size_t(n)));
        std::free(utf8);
        ASSERT_TRUE(LoadCompressedStrings(loaded.list, At(u"packed.zor").c_str()));
        EXPECT_EQ(loaded.Texts(), items);
    }
}

// A path that fails leaves the list, and the disk, as they were.
TEST_F(StringFiles, FailedPathsChangeNothing) {
    OwnList own({u"kept"});
    const std::u16string missing = At(u"missing.txt");
    const std::u16string inMissingDir = At(u"no dir/out.txt");
    EXPECT_FALSE(LoadStrings(own.list, missing.c_str()));
    EXPECT_FALSE(LoadCompressedStrings(own.list, missing.c_str()));
    WriteAll(fs::path(At(u"plain.txt")), "not compressed");
    EXPECT_FALSE(LoadCompressedStrings(own.list, At(u"plain.txt").c_str()));
    // One check covers the three failed loads, two of a missing file and one of a file that is no
    // container, since none of them may touch the list.
    EXPECT_EQ(own.Texts(), std::vector<std::u16string>{u"kept"});

    EXPECT_FALSE(SaveStrings(own.list, inMissingDir.c_str(), 2));
    EXPECT_FALSE(SaveCompressedStrings(own.list, inMissingDir.c_str()));
    fs::create_directory(fs::path(At(u"dir")));
    WriteAll(fs::path(At(u"dir")) / "inner", "inner");
    EXPECT_FALSE(SaveStrings(own.list, At(u"dir").c_str(), 3));
    EXPECT_FALSE(SaveCompressedStrings(own.list, At(u"dir").c_str()));
    EXPECT_TRUE(fs::is_directory(fs::path(At(u"dir"))));
    EXPECT_EQ(ReadAll(fs::path(At(u"dir")) / "inner"), "inner");
    // The failed saves may leave neither a temporary file nor the missing folder behind.
    EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"dir", u"plain.txt"}));
}

TEST_F(StringFiles, SavingReplacesAnOldFileWhole) {
    // The old content has 32 bytes and the new 3, so writing over it without cutting it would
    // leave 29 old bytes behind.
    WriteAll(fs::path(At(u"old.txt")), "an older and much longer content");
    OwnList own({u"new"});
    EXPECT_TRUE(SaveStrings(own.list, At(u"old.txt").c_str(), 0));
    EXPECT_EQ(ReadAll(fs::path(At(u"old.txt"))), "new");
    EXPECT_EQ(Entries(), std::vector<std::u16string>{u"old.txt"});
}

// Where the temporary file cannot be made (here its name is taken by a
// folder), the target is written in place, whether it existed or not.
TEST_F(StringFiles, SavingWritesInPlaceWithoutATemporaryFile) {
    struct Case {
        bool compressed;
        int32_t encoding;
        bool existing;
    };
    const Case cases[] = {
        {false, 0, true}, {false, 2, true}, {false, 3, false}, {true, 0, true}, {true, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.compressed) + " " + std::to_string(c.encoding));
        fs::path target(At(u"kept.txt"));
        // Each pass uses the same name, so the file of the pass before is removed; otherwise the
        // cases without an existing target would find one.
        fs::remove(target);
        if (c.existing) WriteAll(target, "an older and much longer content");
        // From the second pass on the folder already exists, which create_directory accepts
        // without an error.
        fs::create_directory(fs::path(At(u"kept.txt.saving")));
        WriteAll(fs::path(At(u"kept.txt.saving")) / "inner", "inner");
        OwnList saved({u"new", u"line"}), loaded;
        std::u16string name = target.u16string();
        if (c.compressed) {
            EXPECT_TRUE(SaveCompressedStrings(saved.list, name.c_str()));
            EXPECT_TRUE(LoadCompressedStrings(loaded.list, name.c_str()));
        } else {
            EXPECT_TRUE(SaveStrings(saved.list, name.c_str(), c.encoding));
            EXPECT_TRUE(LoadStrings(loaded.list, name.c_str()));
        }
        EXPECT_EQ(loaded.Texts(), (std::vector<std::u16string>{u"new", u"line"}));
        EXPECT_EQ(ReadAll(fs::path(At(u"kept.txt.saving")) / "inner"), "inner");
        EXPECT_EQ(Entries(), (std::vector<std::u16string>{u"kept.txt", u"kept.txt.saving"}));
    }
}

} // namespace
} // namespace zor::test
