#include "loader/image_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader/container.h"
#include "tests/unit/base/scratch_files.h"
#include "tests/unit/support/image_files.h"

namespace zor {
namespace {

TEST(ImageSource, CompleteTextsEndWithCrLfNul) {
    struct Case {
        std::string text;
        bool complete;
    };
    // Texts with a NUL are given an explicit length, since the plain constructor would stop at it.
    // For the manifest that is 10 + 2 + 11 + 2 + 1 = 26 bytes.
    const Case cases[] = {
        {std::string("\r\n\0", 3), true},
        {std::string("[MANIFEST]\r\n[/MANIFEST]\r\n\0", 26), true},
        {"", false},
        {std::string("\0", 1), false},
        {std::string("\n\0", 2), false},
        {"abc", false},
        {"abc\r\n", false},
        {std::string("abc\n\0", 5), false},
        {std::string("abc\r\0", 5), false},
        {std::string("abc\r\n\0x", 7), false},
    };
    for (const Case& c : cases) {
        ImageBuffer text;
        // An empty text leaves the buffer as constructed, with null data, so nothing is copied
        // into it.
        if (!c.text.empty()) {
            text.Resize(int32_t(c.text.size()));
            std::memcpy(text.data, c.text.data(), c.text.size());
        }
        EXPECT_EQ(IsCompleteImageText(text), c.complete) << testing::PrintToString(c.text);
    }
}

TEST(ImageSource, EmptyBufferIsIncomplete) {
    ImageBuffer none;
    EXPECT_FALSE(IsCompleteImageText(none));
}

TEST(ImageSource, ReadsAndInflatesAnImageFile) {
    const std::filesystem::path path = test::ScratchPath(u"image_source.zor");
    const std::string image("[MANIFEST]\r\n[/MANIFEST]\r\n\0", 26);
    ASSERT_EQ(CompressToFile(reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()),
                             path.u16string().c_str()),
              0);
    WString source;
    source.AssignWide(path.u16string().c_str());
    ImageBuffer text;
    EXPECT_TRUE(ReadImageText(source, text));
    ASSERT_EQ(text.size, int32_t(image.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.data), size_t(text.size)), image);
    EXPECT_TRUE(IsCompleteImageText(text));
    std::filesystem::remove(path);
}

// ReadImageText on `path`, its reports in Reports().
bool ReadReported(const std::filesystem::path& path, ImageBuffer& text) {
    WString source;
    source.AssignWide(path.u16string().c_str());
    test::CollectedReports reports;
    return ReadImageText(source, text);
}

std::vector<std::string>& Reports() {
    return test::CollectedReports::Texts();
}

// An image text of at least `size` bytes.
std::string LongText(size_t size) {
    std::string text = "[MANIFEST]\r\n";
    while (text.size() < size)
        text += "project:title \"a title\"\r\n";
    return text + "[/MANIFEST]\r\n" + '\0';
}

// A whole text runs whatever its checksum says; what does not run is
// reported with the image's path, apart from a file that cannot be opened.
TEST(ImageSource, WholeTextsLoadTheRestIsReported) {
    const std::string shortText = LongText(100), longText = LongText(40000);
    std::string shortWrong = test::Packed(shortText), longWrong = test::Packed(longText);
    shortWrong.back() ^= 0x40;
    longWrong.back() ^= 0x40;
    const std::string packed = test::Packed(shortText);
    struct Case {
        const char* name;
        std::string file;
        std::string text;   // the text read, when whole
        const char* report; // else what the report says
    };
    const Case cases[] = {
        {"short text, wrong checksum", shortWrong, shortText, nullptr},
        {"long text, wrong checksum", longWrong, longText, nullptr},
        {"no checksum", packed.substr(0, packed.size() - 4), shortText, nullptr},
        {"cut in half", packed.substr(0, packed.size() / 2), "", "Image text incomplete"},
        {"magic only", "zo", "", "Image text incomplete"},
        {"damaged data", "zo\x01\x02\x03", "", "Image text incomplete"},
        {"no final line end", test::Packed(shortText.substr(0, shortText.size() - 3)), "",
         "Image text incomplete"},
        {"empty", "", "", "Not an image"},
        {"one byte", "z", "", "Not an image"},
        {"uncompressed text", shortText, "", "Not an image"},
    };
    const std::filesystem::path path = test::ScratchPath(u"image source.zor");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::WriteAll(path, c.file);
        ImageBuffer text;
        EXPECT_EQ(ReadReported(path, text), c.report == nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(text.data), size_t(text.size)), c.text);
        if (!c.report) {
            EXPECT_TRUE(Reports().empty());
            continue;
        }
        EXPECT_EQ(text.data, nullptr);
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(Reports()[0], std::string("\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\n") +
                                    c.report + "!'" + path.u8string() + "'");
    }
    std::filesystem::remove(path);
    ImageBuffer text;
    EXPECT_FALSE(ReadReported(path, text));
    EXPECT_TRUE(Reports().empty());
}

// A container whose text is one zero byte and then `matches` copies of 258
// zero bytes: one block of fixed codes, 13 bits for each copy.
std::string ZeroBomb(uint32_t matches) {
    std::string out = "zo";
    uint32_t bits = 0;
    int count = 0;
    // Fewer than 8 bits remain after each call and at most 13 are added, so 32 bits are ample.
    auto put = [&](uint32_t value, int n) { // bits go LSB first
        bits |= value << count;
        count += n;
        for (; count >= 8; count -= 8, bits >>= 8)
            out += char(bits & 0xFF);
    };
    auto code = [&](uint32_t value, int n) { // Huffman codes go MSB first
        uint32_t reversed = 0;
        for (int i = 0; i < n; ++i)
            reversed |= ((value >> i) & 1) << (n - 1 - i);
        put(reversed, n);
    };
    put(1, 1);                        // the final block
    put(1, 2);                        // fixed codes
    code(0x30, 8);                    // literal 0
    // In the fixed code 0xC5 is the 8-bit symbol for length 258, which has no extra bits. The five
    // zero bits appended by the shift are the distance code for 1.
    const uint32_t kCopy = 0xC5 << 5; // length 258, then distance 1
    for (uint32_t i = 0; i < matches; ++i)
        code(kCopy, 13);
    code(0, 7); // end of block
    // Seven zero bits push out the last partly filled byte. What then remains in the accumulator
    // is padding and is dropped.
    put(0, 7);
    return out + std::string(4, '\0'); // the checksum is never reached
}

// 2 MB would inflate to 3 GB: the text is refused once 1 GB has been
// produced, with a loading report naming the image.
TEST(ImageSource, EnormousTextsAreRefused) {
    const std::filesystem::path path = test::ScratchPath(u"enormous.zor");
    test::WriteAll(path, ZeroBomb(3000000000u / 258));
    ImageBuffer text;
    EXPECT_FALSE(ReadReported(path, text));
    EXPECT_EQ(text.data, nullptr);
    EXPECT_FALSE(IsCompleteImageText(text));
    ASSERT_EQ(Reports().size(), 1u);
    const std::string expected =
        "Zor Loading Error!\r\nImage text too large!'" + path.u8string() + "'";
    EXPECT_NE(Reports()[0].find(expected), std::string::npos) << Reports()[0];
    std::filesystem::remove(path);
}

// A program's buffer record that claims a negative size gives no room: the
// inflation ends without writing.
TEST(ImageSource, InflationWithoutRoomEnds) {
    const std::string image("abc", 3);
    ImageBuffer packed;
    ASSERT_EQ(CompressInto(packed, reinterpret_cast<const uint8_t*>(image.data()), 3), 0);
    ImageBuffer out{16};
    // The block of 16 bytes stays, so it is the size and not the capacity that leaves no room. The
    // call must end with zlib's buffer error, -5, and set the size to 0.
    out.size = -1;
    EXPECT_EQ(InflateInto(out, packed.data, packed.size), -5);
    EXPECT_EQ(out.size, 0);
}

} // namespace
} // namespace zor
