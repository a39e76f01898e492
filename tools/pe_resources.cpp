/*
 * Parses a PE32 file held in memory into a flat list of resources, and builds a new file from such
 * a list. Layout checks the headers and turns image addresses (RVAs) into file offsets for both
 * directions. Reading walks the tree with TreeReader; writing picks a section with PlaceTree,
 * serialises the tree for that section's address with TreeWriter, then patches the headers, the
 * checksum last. Damage found anywhere below is thrown as Malformed and becomes a false result
 * with a message at the entry points.
 */
#include "tools/pe_resources.h"

#include <algorithm>

namespace zor::pe {

namespace {

// Thrown while reading or writing, caught at the two entry points.
struct Malformed {
    std::string message;
};

constexpr uint16_t kPe32Magic = 0x10B;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kInitializedData = 0x40;
constexpr uint32_t kResourceCharacteristics = 0x40000040; // initialised data, readable
// The top bit of either word of a directory entry: in the first word it marks a name offset
// instead of a number, in the second a subdirectory instead of a data entry.
constexpr uint32_t kSubdirectory = 0x80000000;
constexpr int kLevels = 3; // type, name, language

// Offsets inside the PE32 optional header.
constexpr size_t kInitializedDataSize = 8;
constexpr size_t kSectionAlignment = 32;
constexpr size_t kFileAlignment = 36;
constexpr size_t kSizeOfImage = 56;
constexpr size_t kSizeOfHeaders = 60;
constexpr size_t kCheckSum = 64;
constexpr size_t kDirectoryCount = 92;
// The data directories start at 96 and take 8 bytes each, address then size; resources are the one
// with index 2, so this is 112.
constexpr size_t kResourceDirectory = 96 + 2 * 8;

// Rounds up to a multiple: 0x201 with alignment 0x200 gives 0x400, and 0x200 stays. An alignment
// of 0 leaves the value alone instead of dividing by it.
uint32_t AlignUp(uint32_t value, uint32_t alignment) {
    return alignment ? (value + alignment - 1) / alignment * alignment : value;
}

uint32_t Read16(const std::vector<uint8_t>& bytes, size_t at) {
    // Compares the bytes left rather than at + 2, which could wrap for an offset near the top of
    // the range.
    if (at > bytes.size() || bytes.size() - at < 2) throw Malformed{"the file is truncated"};
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
    return Read16(bytes, at) | Read16(bytes, at + 2) << 16;
}

// Unlike the readers, the writers do not check bounds: the caller must have sized the vector to
// hold the field.
void Write16(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    bytes[at] = uint8_t(value);
    bytes[at + 1] = uint8_t(value >> 8);
}

void Write32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    Write16(bytes, at, value & 0xFFFF);
    Write16(bytes, at + 2, value >> 16);
}

struct Section {
    size_t header; // file offset of its section header
    uint32_t virtual_size, virtual_address, raw_size, raw_pointer, characteristics;

    bool HoldsRva(uint32_t rva) const {
        // The larger size counts, because a section's file data may be longer than its virtual
        // size or the other way round. The first test keeps the subtraction from wrapping.
        return rva >= virtual_address && rva - virtual_address < std::max(virtual_size, raw_size);
    }
};

// Where the headers of a PE32 image put what this file needs.
struct Layout {
    size_t coff = 0, optional = 0, section_table = 0;
    uint32_t file_alignment = 0, section_alignment = 0, size_of_headers = 0;
    uint32_t resource_rva = 0;
    std::vector<Section> sections;

    // Each check guards the reads after it: the signatures come before the optional header's
    // fields, and those before the section table. Once built, every section with file data is
    // known to end inside the file.
    explicit Layout(const std::vector<uint8_t>& file) {
        if (file.size() < 64 || file[0] != 'M' || file[1] != 'Z')
            throw Malformed{"not a Windows executable (no MZ header)"};
        size_t pe = Read32(file, 0x3C);
        if (Read32(file, pe) != 0x00004550) throw Malformed{"not a PE image (no PE signature)"};
        coff = pe + 4;
        optional = coff + 20;
        if (Read16(file, optional) != kPe32Magic) throw Malformed{"not a 32-bit PE image"};
        // Index 2 exists only when the header declares at least three directories.
        if (Read32(file, optional + kDirectoryCount) < 3)
            throw Malformed{"the image has no resource directory entry"};
        // The section table follows the optional header, whose size the COFF header gives; it is
        // not assumed to be fixed.
        section_table = optional + Read16(file, coff + 16);
        section_alignment = Read32(file, optional + kSectionAlignment);
        file_alignment = Read32(file, optional + kFileAlignment);
        size_of_headers = Read32(file, optional + kSizeOfHeaders);
        resource_rva = Read32(file, optional + kResourceDirectory);
        uint32_t count = Read16(file, coff + 2);
        for (uint32_t i = 0; i < count; ++i) {
            size_t at = section_table + i * kSectionHeaderSize;
            Section section{at,
                            Read32(file, at + 8),
                            Read32(file, at + 12),
                            Read32(file, at + 16),
                            Read32(file, at + 20),
                            Read32(file, at + 36)};
            // Sections without file data are exempt, since their raw pointer is not used. The sum
            // is made in size_t so that on a 64-bit host it cannot wrap.
            if (section.raw_size && size_t(section.raw_pointer) + section.raw_size > file.size())
                throw Malformed{"the file is truncated (a section ends past its end)"};
            sections.push_back(section);
        }
    }

    const Section* SectionOf(uint32_t rva) const {
        for (const Section& section : sections)
            if (section.HoldsRva(rva)) return &section;
        return nullptr;
    }

    // The file offset of `size` bytes at `rva`, which must lie in one section's file data.
    size_t FileOffset(uint32_t rva, uint32_t size) const {
        const Section* section = SectionOf(rva);
        uint32_t offset = section ? rva - section->virtual_address : 0;
        // Measured against raw_size, not the virtual size: an address in the part that is only
        // zero-filled in memory has no bytes in the file.
        if (!section || offset > section->raw_size || section->raw_size - offset < size)
            throw Malformed{"a resource lies outside the file's sections"};
        return section->raw_pointer + offset;
    }

    // The first aligned address past the headers and every section, free for a new one. A last
    // section at 0x3000 with size 0x1234 and alignment 0x1000 gives 0x5000.
    uint32_t VirtualEnd() const {
        uint32_t end = AlignUp(size_of_headers, section_alignment);
        for (const Section& section : sections)
            end = std::max(end, section.virtual_address +
                                    AlignUp(std::max(section.virtual_size, section.raw_size),
                                            section_alignment));
        return end;
    }
};

// Reads the three levels of the resource tree below `directory`.
struct TreeReader {
    const std::vector<uint8_t>& file;
    const Layout& layout;
    size_t base; // file offset of the tree's root
    std::vector<Resource>& resources;

    ResourceKey Key(uint32_t word) const {
        ResourceKey key;
        if (!(word & kSubdirectory)) {
            key.id = uint16_t(word);
            return key;
        }
        // Names are stored apart from the entry, at an offset from the tree's root: a 16-bit
        // length, then that many UTF-16 units without a terminator.
        size_t at = base + (word & ~kSubdirectory);
        uint32_t length = Read16(file, at);
        for (uint32_t i = 0; i < length; ++i)
            key.name += char16_t(Read16(file, at + 2 + 2 * i));
        return key;
    }

    // Collects the keys on the way down in `path`. It is passed by value, so each branch works on
    // its own copy and the finished one goes to Data at the language level.
    void Directory(size_t at, int level, Resource path) {
        // Named and numbered entries are counted separately but stored in one run, named first.
        uint32_t count = Read16(file, at + 12) + Read16(file, at + 14);
        for (uint32_t i = 0; i < count; ++i) {
            size_t entry = at + 16 + 8 * i;
            ResourceKey key = Key(Read32(file, entry));
            uint32_t target = Read32(file, entry + 4);
            if (level == 0) path.type = key;
            if (level == 1) path.name = key;
            if (level == 2) path.language = key.id;
            bool subdirectory = target & kSubdirectory;
            // Levels 0 and 1 must lead to directories and level 2 to data. This also bounds the
            // recursion, so a tree whose offsets point back into itself ends here.
            if (subdirectory != (level < kLevels - 1))
                throw Malformed{"the resource tree does not have three levels"};
            if (subdirectory)
                Directory(base + (target & ~kSubdirectory), level + 1, path);
            else
                Data(base + target, path);
        }
    }

    void Data(size_t entry, Resource resource) {
        // A data entry holds an RVA, while the offsets inside the tree count from its root. That
        // is why this one goes through the section table.
        uint32_t rva = Read32(file, entry), size = Read32(file, entry + 4);
        resource.code_page = Read32(file, entry + 8);
        size_t at = layout.FileOffset(rva, size);
        resource.data.assign(file.begin() + long(at), file.begin() + long(at + size));
        resources.push_back(std::move(resource));
    }
};

// Named entries first, by name, then numbered ones by number: the order in
// which the loader searches a directory.
bool KeyBefore(const ResourceKey& a, const ResourceKey& b) {
    // When just one of the two has a name, that one comes first: "BIN" sorts before 3, and 3
    // before 10. Names compare by their UTF-16 units.
    if (a.name.empty() != b.name.empty()) return !a.name.empty();
    return a.name.empty() ? a.id < b.id : a.name < b.name;
}

// The resource tree as a section's contents, for a section at `rva`.
struct TreeWriter {
    // A directory entry to be: inner nodes have children, and nodes on the language level have a
    // resource instead.
    struct Node {
        ResourceKey key;
        std::vector<Node> children;
        const Resource* resource = nullptr; // on the language level
    };

    std::vector<uint8_t> bytes;
    // Entry positions whose targets are not placed yet, patched by Write. The pointers refer to
    // the node tree and the caller's resources, so neither may change between Directory and the
    // patching.
    std::vector<std::pair<size_t, const std::u16string*>> name_fixups; // entry, name
    std::vector<std::pair<size_t, const Resource*>> data_fixups;       // entry, resource

    // Finds the child with this key or adds it. Adding may move the siblings, so the pointer holds
    // only until the next child is added to the same parent; Write uses it at once to go one level
    // down.
    static Node* Child(Node& parent, const ResourceKey& key) {
        for (Node& child : parent.children)
            if (child.key == key) return &child;
        parent.children.push_back({key, {}, nullptr});
        return &parent.children.back();
    }

    static void Sort(Node& node) {
        std::stable_sort(node.children.begin(), node.children.end(),
                         [](const Node& a, const Node& b) { return KeyBefore(a.key, b.key); });
        for (Node& child : node.children)
            Sort(child);
    }

    // Writes a directory and, after it, the directories below it.
    void Directory(const Node& node) {
        size_t at = bytes.size();
        uint32_t named = uint32_t(std::count_if(node.children.begin(), node.children.end(),
                                                [](const Node& n) { return !n.key.name.empty(); }));
        bytes.resize(at + 16 + 8 * node.children.size(), 0);
        Write16(bytes, at + 12, named);
        Write16(bytes, at + 14, uint32_t(node.children.size()) - named);
        for (size_t i = 0; i < node.children.size(); ++i) {
            const Node& child = node.children[i];
            size_t entry = at + 16 + 8 * i;
            if (child.key.name.empty())
                Write32(bytes, entry, child.key.id);
            else
                name_fixups.push_back({entry, &child.key.name});
            if (child.resource) {
                data_fixups.push_back({entry + 4, child.resource});
                continue;
            }
            // The child starts at the current end, because the recursive call appends it next. A
            // root with one entry takes 16 + 8 bytes, so its child is at 24 and the entry holds
            // 0x80000018.
            Write32(bytes, entry + 4, uint32_t(bytes.size()) | kSubdirectory);
            Directory(child);
        }
    }

    // Lays out the directories, then the names, the data entries and the data itself. With one
    // resource and numeric keys the directories take 3 * 24 = 72 bytes, its data entry lies at 72
    // and its data at 88. The members collect the output, so a writer serves one call.
    std::vector<uint8_t> Write(const std::vector<Resource>& resources, uint32_t rva) {
        Node root;
        for (const Resource& resource : resources)
            Child(*Child(*Child(root, resource.type), resource.name), {resource.language, {}})
                ->resource = &resource;
        Sort(root);
        Directory(root);
        for (auto [entry, name] : name_fixups) {
            Write32(bytes, entry, uint32_t(bytes.size()) | kSubdirectory);
            size_t at = bytes.size();
            bytes.resize(at + 2 + 2 * name->size());
            Write16(bytes, at, uint32_t(name->size()));
            for (size_t i = 0; i < name->size(); ++i)
                Write16(bytes, at + 2 + 2 * i, (*name)[i]);
        }
        bytes.resize(AlignUp(uint32_t(bytes.size()), 4), 0);
        size_t entries = bytes.size();
        // All data entries are reserved as one block first, so that appending the data below does
        // not come between them.
        bytes.resize(entries + 16 * data_fixups.size(), 0);
        for (size_t i = 0; i < data_fixups.size(); ++i) {
            const Resource& resource = *data_fixups[i].second;
            size_t entry = entries + 16 * i;
            // Without the top bit, which tells a reader that this is data and not a directory.
            Write32(bytes, data_fixups[i].first, uint32_t(entry));
            bytes.resize(AlignUp(uint32_t(bytes.size()), 8), 0);
            // The one address in the tree that depends on where the section is loaded; the tree is
            // valid only at the `rva` it was written for.
            Write32(bytes, entry, rva + uint32_t(bytes.size()));
            Write32(bytes, entry + 4, uint32_t(resource.data.size()));
            Write32(bytes, entry + 8, resource.code_page);
            bytes.insert(bytes.end(), resource.data.begin(), resource.data.end());
        }
        return bytes;
    }
};

// The image checksum: 16-bit words summed with carries folded, plus the length.
uint32_t Checksum(const std::vector<uint8_t>& file, size_t checksumAt) {
    uint64_t sum = 0;
    for (size_t i = 0; i < file.size(); i += 2) {
        // The checksum field, two words long, counts as zero, so its old contents do not matter.
        // The loop steps over even offsets, so checksumAt must be even too.
        if (i == checksumAt || i == checksumAt + 2) continue;
        // The last byte of a file of odd length counts as a word with a zero upper half.
        uint32_t word = file[i] | (i + 1 < file.size() ? uint32_t(file[i + 1]) << 8 : 0);
        sum += word;
        // Adds the carry back in at the low end: 0xFFFF + 2 = 0x10001 becomes 2.
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return uint32_t(sum + file.size());
}

// Where the new tree goes: the section the current tree heads when it is the
// image's last, otherwise a new section header after the others.
Section PlaceTree(const std::vector<uint8_t>& file, const Layout& layout) {
    const Section* current = layout.resource_rva ? layout.SectionOf(layout.resource_rva) : nullptr;
    // Growing or shrinking a section in place is possible only when nothing follows it, in the
    // section table or in the file. The tree must also start the section, or other contents before
    // it would be overwritten.
    bool reusable = current && current == &layout.sections.back() &&
                    current->virtual_address == layout.resource_rva &&
                    size_t(current->raw_pointer) + current->raw_size == file.size();
    if (reusable) return *current;
    size_t header = layout.section_table + layout.sections.size() * kSectionHeaderSize;
    // Headers may grow up to their declared size or the first section's file data, whichever comes
    // first; the new header needs 40 free bytes before that point.
    uint32_t firstData = layout.size_of_headers;
    for (const Section& section : layout.sections)
        if (section.raw_size) firstData = std::min(firstData, section.raw_pointer);
    if (header + kSectionHeaderSize > firstData)
        throw Malformed{"no room for another section header"};
    uint32_t characteristics = current ? current->characteristics : kResourceCharacteristics;
    // The sizes stay 0 until the tree is written, and WriteResources goes by the zero raw_size to
    // count the section as new. The address lies past all others in memory, the raw pointer at the
    // aligned end of the file.
    return {header,
            0,
            layout.VirtualEnd(),
            0,
            AlignUp(uint32_t(file.size()), layout.file_alignment),
            characteristics};
}

void WriteSectionHeader(std::vector<uint8_t>& out, const Section& section) {
    static const char kName[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    // Clears the whole header first, so that the relocation and line number fields not set below
    // are zero in a new header and hold nothing stale in a reused one.
    std::fill(out.begin() + long(section.header), out.begin() + long(section.header + 40), 0);
    std::copy(kName, kName + 8, out.begin() + long(section.header));
    Write32(out, section.header + 8, section.virtual_size);
    Write32(out, section.header + 12, section.virtual_address);
    Write32(out, section.header + 16, section.raw_size);
    Write32(out, section.header + 20, section.raw_pointer);
    Write32(out, section.header + 36, section.characteristics);
}

} // namespace

bool ReadResources(const std::vector<uint8_t>& file, std::vector<Resource>& resources,
                   std::string& error) {
    try {
        Layout layout(file);
        // Cleared only once the headers are accepted. A fault further down the tree leaves the
        // resources read up to then, so the list counts only when the result is true.
        resources.clear();
        // An image without resources is no error: the list is just empty.
        if (!layout.resource_rva) return true;
        // Asks for the 16 bytes of the root directory's fixed part; the entries after it are
        // checked as they are read.
        size_t root = layout.FileOffset(layout.resource_rva, 16);
        TreeReader{file, layout, root, resources}.Directory(root, 0, {});
        return true;
    } catch (const Malformed& malformed) {
        error = malformed.message;
        return false;
    }
}

// A replacement keeps its position in the list and takes data and code page from the new resource.
void SetResource(std::vector<Resource>& resources, Resource resource) {
    for (Resource& existing : resources)
        if (existing.type == resource.type && existing.name == resource.name &&
            existing.language == resource.language) {
            existing = std::move(resource);
            return;
        }
    resources.push_back(std::move(resource));
}

// Layout and PlaceTree turn down an unsuitable file before `out` is touched. The section's address
// is settled before the tree is written, since the tree contains it; the sizes follow from the
// finished tree.
bool WriteResources(const std::vector<uint8_t>& file, const std::vector<Resource>& resources,
                    std::vector<uint8_t>& out, std::string& error) {
    try {
        Layout layout(file);
        Section section = PlaceTree(file, layout);
        bool added = section.raw_size == 0;
        uint32_t oldRaw = section.raw_size;
        std::vector<uint8_t> tree = TreeWriter().Write(resources, section.virtual_address);
        section.virtual_size = uint32_t(tree.size());
        section.raw_size = AlignUp(uint32_t(tree.size()), layout.file_alignment);
        // Keeps everything before the section. For a reused section that cuts off the old tree;
        // for a new one it is the whole file, which the resize then pads to the aligned start.
        out.assign(file.begin(),
                   file.begin() + long(std::min<size_t>(section.raw_pointer, file.size())));
        out.resize(section.raw_pointer, 0);
        out.insert(out.end(), tree.begin(), tree.end());
        out.resize(size_t(section.raw_pointer) + section.raw_size, 0);
        WriteSectionHeader(out, section);
        if (added) Write16(out, layout.coff + 2, uint32_t(layout.sections.size()) + 1);
        // Only the change is added: a section going from 0x400 to 0x600 raises the total by 0x200.
        // When it shrinks, the unsigned arithmetic wraps back to the right smaller total.
        if (section.characteristics & kInitializedData)
            Write32(out, layout.optional + kInitializedDataSize,
                    Read32(out, layout.optional + kInitializedDataSize) + section.raw_size -
                        oldRaw);
        // New or reused, the section is the last one, so its aligned end is the end of the image.
        Write32(out, layout.optional + kSizeOfImage,
                AlignUp(section.virtual_address + section.virtual_size, layout.section_alignment));
        Write32(out, layout.optional + kResourceDirectory, section.virtual_address);
        Write32(out, layout.optional + kResourceDirectory + 4, section.virtual_size);
        // Must stay the last write, since it sums all the bytes changed above.
        Write32(out, layout.optional + kCheckSum, Checksum(out, layout.optional + kCheckSum));
        return true;
    } catch (const Malformed& malformed) {
        error = malformed.message;
        return false;
    }
}

} // namespace zor::pe
