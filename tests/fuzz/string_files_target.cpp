// The string-list files. The first byte picks the use of the rest: with its
// low bit set the rest is a file, loaded as a compressed string file and as
// a plain one (damaged files load or fail, nothing more); otherwise the rest
// is UTF-16 text (two bytes a unit), split into a list that is saved in
// every encoding and compressed, and each file loads back to the same items
// (UTF-8 carries an unpaired surrogate as U+FFFD, the ANSI code page is
// checked for ASCII text only, and an encoding without a form writes an
// empty file).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/ptr_list.h"
#include "collections/string_files.h"
#include "collections/string_list.h"
#include "tests/fuzz/fuzz_session.h"

namespace {

using Items = std::vector<std::u16string>;

void Require(bool holds) {
    if (!holds) std::abort();
}

const std::u16string& Path() {
    static const std::u16string path = [] {
        std::string narrow = zor::fuzz::ScratchPath(".txt");
        return std::u16string(narrow.begin(), narrow.end());
    }();
    return path;
}

// A list of its own, freed with its items.
struct OwnedList {
    zor::PtrList* record = zor::PtrList::Create();
    zor::StringList list{*record};

    OwnedList() = default;
    OwnedList(const OwnedList&) = delete;
    OwnedList& operator=(const OwnedList&) = delete;
    ~OwnedList() {
        list.Clear();
        zor::PtrList::Free(record);
    }

    Items Texts() const {
        Items items;
        for (int32_t i = 0; i < list.Count(); ++i)
            items.emplace_back(list.At(i).text.CStr(), size_t(list.At(i).text.length));
        return items;
    }
};

void LoadDamaged(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(std::string(Path().begin(), Path().end()).c_str(), "wb");
    if (!file) return;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    OwnedList list;
    zor::LoadCompressedStrings(list.list, Path().c_str());
    zor::LoadStrings(list.list, Path().c_str());
}

bool IsHigh(char16_t unit) {
    return unit >= 0xD800 && unit < 0xDC00;
}
bool IsLow(char16_t unit) {
    return unit >= 0xDC00 && unit < 0xE000;
}

std::u16string WithoutLoneSurrogates(std::u16string text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1]))
            ++i;
        else if (IsHigh(text[i]) || IsLow(text[i]))
            text[i] = u'\xFFFD';
    }
    return text;
}

bool Ascii(const Items& items) {
    for (const std::u16string& item : items)
        for (char16_t unit : item)
            if (unit >= 0x80) return false;
    return true;
}

Items Loaded(bool (*load)(zor::StringList, const char16_t*)) {
    OwnedList list;
    Require(load(list.list, Path().c_str()));
    return list.Texts();
}

void RoundTrip(const uint8_t* data, size_t size, uint8_t mode) {
    std::vector<char16_t> units(size / 2);
    if (!units.empty()) std::memcpy(units.data(), data, units.size() * 2);
    OwnedList list;
    list.list.SetText(units.data(), int32_t(units.size()));
    // The saved text ends at the last item, so an empty last item is lost.
    Items items = list.Texts();
    if (!items.empty() && items.back().empty()) items.pop_back();
    Items utf8 = items;
    for (std::u16string& item : utf8)
        item = WithoutLoneSurrogates(item);

    Require(zor::SaveStrings(list.list, Path().c_str(), zor::kEncodingUtf16));
    Require(Loaded(zor::LoadStrings) == items);
    Require(zor::SaveStrings(list.list, Path().c_str(), zor::kEncodingUtf8 | int32_t(mode) << 8));
    Require(Loaded(zor::LoadStrings) == utf8);
    Require(zor::SaveCompressedStrings(list.list, Path().c_str()));
    Require(Loaded(zor::LoadCompressedStrings) == utf8);
    if (zor::SaveStrings(list.list, Path().c_str(), zor::kEncodingAnsi) && Ascii(items))
        Require(Loaded(zor::LoadStrings) == items);
    // Only the low byte names the encoding.
    Require(zor::SaveStrings(list.list, Path().c_str(), int32_t(mode) << 8 | 1));
    Require(Loaded(zor::LoadStrings).empty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint8_t mode = data[0];
    if (mode & 1)
        LoadDamaged(data + 1, size - 1);
    else
        RoundTrip(data + 1, size - 1, mode);
    return 0;
}
