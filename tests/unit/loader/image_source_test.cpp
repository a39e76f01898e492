#include "loader/image_source.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "loader/container.h"
#include "tests/unit/base/scratch_files.h"

namespace zor {
namespace {

TEST(ImageSource, CompleteTextsEndWithCrLfNul) {
    struct Case {
        std::string text;
        bool complete;
    };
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
    ReadImageText(source, text);
    ASSERT_EQ(text.size, int32_t(image.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(text.data), size_t(text.size)), image);
    EXPECT_TRUE(IsCompleteImageText(text));
    std::filesystem::remove(path);
}

TEST(ImageSource, MissingOrBrokenFilesGiveNoUsableText) {
    const std::filesystem::path broken = test::ScratchPath(u"broken.zor");
    const std::filesystem::path missing = test::ScratchPath(u"no_such_image.zor");
    test::WriteAll(broken, "zo\x01\x02\x03");
    std::filesystem::remove(missing);
    for (const auto& path : {broken, missing}) {
        WString source;
        source.AssignWide(path.u16string().c_str());
        ImageBuffer text;
        ReadImageText(source, text);
        EXPECT_FALSE(IsCompleteImageText(text)) << path.u8string();
    }
    std::filesystem::remove(broken);
}

} // namespace
} // namespace zor
