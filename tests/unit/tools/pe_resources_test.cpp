#include "tools/pe_resources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zor::pe {
namespace {

void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

constexpr size_t kPe = 0x40, kCoff = kPe + 4, kOptional = kCoff + 20;

// The smallest PE32 image the writer takes: headers and one code section.
std::vector<uint8_t> MinimalImage() {
    std::vector<uint8_t> file(0x400, 0);
    file[0] = 'M';
    file[1] = 'Z';
    Put32(file, 0x3C, kPe);
    Put32(file, kPe, 0x00004550);
    Put32(file, kCoff, 0x014C | 1u << 16); // i386, one section
    Put32(file, kCoff + 16, 0xE0);         // optional header size
    Put32(file, kOptional, 0x10B);
    Put32(file, kOptional + 32, 0x1000); // section alignment
    Put32(file, kOptional + 36, 0x200);  // file alignment
    Put32(file, kOptional + 56, 0x2000); // image size
    Put32(file, kOptional + 60, 0x200);  // header size
    Put32(file, kOptional + 92, 16);     // data directories
    size_t section = kOptional + 0xE0;
    std::string name = ".text";
    std::copy(name.begin(), name.end(), file.begin() + long(section));
    Put32(file, section + 8, 0x200);
    Put32(file, section + 12, 0x1000);
    Put32(file, section + 16, 0x200);
    Put32(file, section + 20, 0x200);
    Put32(file, section + 36, 0x60000020);
    return file;
}

uint32_t SectionCount(const std::vector<uint8_t>& file) {
    return Get32(file, kCoff) >> 16;
}

Resource Bin(std::vector<uint8_t> data) {
    return {{kRcData, {}}, {0, u"BIN"}, kEnglishUs, 0, std::move(data)};
}

std::vector<uint8_t> Written(const std::vector<uint8_t>& file,
                             const std::vector<Resource>& resources) {
    std::vector<uint8_t> out;
    std::string error;
    EXPECT_TRUE(WriteResources(file, resources, out, error)) << error;
    return out;
}

std::vector<Resource> Read(const std::vector<uint8_t>& file) {
    std::vector<Resource> resources;
    std::string error;
    EXPECT_TRUE(ReadResources(file, resources, error)) << error;
    return resources;
}

TEST(PeResources, WrittenTreeReadsBackInTheLoadersOrder) {
    std::vector<uint8_t> file = MinimalImage();
    EXPECT_TRUE(Read(file).empty());
    std::vector<Resource> resources{{{24, {}}, {1, {}}, 0, 0, {1, 2, 3}},
                                    Bin({'z', 'o', 9}),
                                    {{kRcData, {}}, {5, {}}, 7, 1252, {4}},
                                    {{kRcData, {}}, {0, u"ALPHA"}, 0, 0, {}}};
    std::vector<Resource> back = Read(Written(file, resources));
    ASSERT_EQ(back.size(), 4u);
    // Types by number; inside RCDATA the named entries first, by name.
    const Resource* order[] = {&resources[3], &resources[1], &resources[2], &resources[0]};
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_TRUE(back[i].type == order[i]->type) << i;
        EXPECT_TRUE(back[i].name == order[i]->name) << i;
        EXPECT_EQ(back[i].language, order[i]->language) << i;
        EXPECT_EQ(back[i].code_page, order[i]->code_page) << i;
        EXPECT_EQ(back[i].data, order[i]->data) << i;
    }
}

TEST(PeResources, TheTreeGetsASectionOfItsOwnThatLaterWritesReuse) {
    std::vector<uint8_t> once = Written(MinimalImage(), {Bin(std::vector<uint8_t>(100, 1))});
    EXPECT_EQ(SectionCount(once), 2u);
    EXPECT_EQ(Get32(once, kOptional + 56), 0x3000u); // image size covers the new section
    std::vector<Resource> resources = Read(once);
    SetResource(resources, Bin(std::vector<uint8_t>(5000, 2)));
    std::vector<uint8_t> twice = Written(once, resources);
    EXPECT_EQ(SectionCount(twice), 2u);
    ASSERT_EQ(Read(twice).size(), 1u);
    EXPECT_EQ(Read(twice)[0].data, std::vector<uint8_t>(5000, 2));
    EXPECT_EQ(Get32(twice, kOptional + 56), 0x3000u + 0x1000u);
}

TEST(PeResources, FilesThatAreNoImageAreRefused) {
    std::vector<uint8_t> truncated = MinimalImage();
    truncated.resize(0x300);
    std::vector<uint8_t> wide = MinimalImage();
    Put32(wide, kOptional, 0x20B);
    std::vector<uint8_t> full = MinimalImage();
    Put32(full, kOptional + 60, kOptional + 0xE0 + 40); // no room for a second header
    Put32(full, kOptional + 0xE0 + 20, kOptional + 0xE0 + 40);
    struct Case {
        std::vector<uint8_t> file;
        const char* error;
    } cases[] = {{std::vector<uint8_t>(100, 'x'), "not a Windows executable (no MZ header)"},
                 {truncated, "the file is truncated (a section ends past its end)"},
                 {wide, "not a 32-bit PE image"},
                 {full, "no room for another section header"}};
    for (const Case& c : cases) {
        std::vector<Resource> resources;
        std::vector<uint8_t> out;
        std::string error;
        bool read = ReadResources(c.file, resources, error);
        if (read) {
            EXPECT_FALSE(WriteResources(c.file, {Bin({1})}, out, error));
        }
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
} // namespace zor::pe
