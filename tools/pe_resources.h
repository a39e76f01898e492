// The resources of a 32-bit Windows executable, read and written as bytes:
// enough to give a copy of zor.exe another "BIN" image on any host, without
// the Windows resource update service.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zor::pe {

// One level of a resource's identity: a number, or a name when `name` is set.
struct ResourceKey {
    uint16_t id = 0;
    std::u16string name;

    bool operator==(const ResourceKey& other) const { return id == other.id && name == other.name; }
};

struct Resource {
    ResourceKey type;
    ResourceKey name;
    uint16_t language = 0;
    uint32_t code_page = 0;
    std::vector<uint8_t> data;
};

constexpr uint16_t kRcData = 10;
// The language that the build's resource compiler gives the "BIN" image.
constexpr uint16_t kEnglishUs = 1033;

// Every resource of the image, in the order of its resource tree. False with
// a message when the file is no 32-bit PE image or its tree is damaged.
bool ReadResources(const std::vector<uint8_t>& file, std::vector<Resource>& resources,
                   std::string& error);

// Replaces the resource of the same type, name and language, or adds it.
void SetResource(std::vector<Resource>& resources, Resource resource);

// The file with `resources` as its whole resource tree. The tree goes into a
// section of its own at the end of the image (the one written before is
// reused when it is still the last one); the old section stays unreferenced.
bool WriteResources(const std::vector<uint8_t>& file, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error);

} // namespace zor::pe
