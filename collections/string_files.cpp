#include "collections/string_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "loader/container.h"
#include "platform/files.h"
#include "platform/text.h"

namespace zor {

namespace {

struct FreeBlock {
    void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<char, FreeBlock>;

bool ReadAll(const char16_t* path, std::vector<uint8_t>& bytes) {
    std::FILE* file = platform::OpenFile(path, "rb");
    if (!file) return false;
    // Stays -1 when the seek to the end fails, which the range test below turns into a failed
    // read.
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // A directory opens on some systems and reports the largest length.
    bool ok = length >= 0 && length < 0x7FFFFFFF;
    if (ok) {
        bytes.resize(size_t(length));
        ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    std::fclose(file);
    return ok;
}

bool WriteAndClose(std::FILE* file, const void* bytes, size_t n) {
    bool ok = std::fwrite(bytes, 1, n, file) == n;
    return std::fclose(file) == 0 && ok;
}

// Writes a temporary file beside the target and moves it over the target
// once every byte is on disk. Where no temporary file can be made (a folder
// that lets its files be written but no file be added), the target is
// created or truncated and written in place.
bool WriteReplacing(const char16_t* path, const void* bytes, size_t n) {
    std::u16string temporary = std::u16string(path) + u".saving";
    std::FILE* file = platform::OpenFile(temporary.c_str(), "wb");
    if (!file) {
        std::FILE* target = platform::OpenFile(path, "wb");
        return target && WriteAndClose(target, bytes, n);
    }
    bool ok = WriteAndClose(file, bytes, n) && platform::ReplacePath(temporary.c_str(), path);
    if (!ok) platform::RemoveFile(temporary.c_str());
    return ok;
}

void SetUtf8(StringList& list, const uint8_t* bytes, size_t n) {
    std::u16string text(n, u'\0'); // never more units than bytes
    int32_t units = platform::Utf8ToUtf16(reinterpret_cast<const char*>(bytes), int32_t(n),
                                          text.data(), int32_t(n));
    list.SetText(text.data(), units);
}

} // namespace

bool LoadStrings(StringList list, const char16_t* path) {
    std::vector<uint8_t> bytes;
    if (!ReadAll(path, bytes)) return false;
    size_t n = bytes.size();
    const uint8_t* data = bytes.data();
    if (n >= 2 && data[0] == 0xFF && data[1] == 0xFE) {
        // The two mark bytes are left out and an odd last byte is dropped: 7 bytes give (7 - 2) /
        // 2 = 2 units.
        std::u16string text((n - 2) / 2, u'\0');
        std::memcpy(text.data(), data + 2, text.size() * 2);
        list.SetText(text.data(), int32_t(text.size()));
    } else if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        SetUtf8(list, data + 3, n - 3);
    } else {
        std::u16string text(n, u'\0');
        int32_t units = platform::AnsiToWide(reinterpret_cast<const char*>(data), int32_t(n),
                                             text.data(), int32_t(n));
        list.SetText(text.data(), units);
    }
    return true;
}

// Each conversion is sized by its own measure: an ANSI code page may take
// two bytes for a unit, UTF-8 three for a unit and four for a pair.
bool SaveStrings(const StringList& list, const char16_t* path, int32_t encoding) {
    WString text;
    list.GetText(text);
    switch (uint8_t(encoding)) {
    case kEncodingAnsi: {
        int32_t bytes = 0; // with the NUL; a zero unit of the text is written
        Block ansi(text.ToAnsi(&bytes));
        return ansi && WriteReplacing(path, ansi.get(), size_t(bytes - 1));
    }
    case kEncodingUtf8: {
        int32_t bytes = 0;
        Block utf8(text.ToUtf8(&bytes));
        std::string content = "\xEF\xBB\xBF" + std::string(utf8.get(), size_t(bytes - 1));
        return WriteReplacing(path, content.data(), content.size());
    }
    case kEncodingUtf16: {
        std::string content = "\xFF\xFE";
        content.append(reinterpret_cast<const char*>(text.CStr()), size_t(text.length) * 2);
        return WriteReplacing(path, content.data(), content.size());
    }
    default: return WriteReplacing(path, "", 0);
    }
}

bool LoadCompressedStrings(StringList list, const char16_t* path) {
    ImageBuffer inflated;
    if (ReadAndInflate(inflated, path) != 0) return false;
    // The size takes in the payload's zero byte; SetText stops at that zero, so it adds no item.
    SetUtf8(list, inflated.data, size_t(inflated.size));
    return true;
}

bool SaveCompressedStrings(const StringList& list, const char16_t* path) {
    WString text;
    list.GetText(text);
    int32_t bytes = 0; // with the zero byte
    Block utf8(text.ToUtf8(&bytes));
    ImageBuffer packed;
    if (CompressInto(packed, reinterpret_cast<const uint8_t*>(utf8.get()), bytes) != 0)
        return false;
    return WriteReplacing(path, packed.data, size_t(packed.size));
}

} // namespace zor
