// String lists in files: plain text in three encodings, and compressed
// UTF-8 text in the image container.
//
// A path that cannot be read leaves the list as it was, and a save that
// cannot complete leaves the disk as it was: the text goes to a temporary
// file beside the target, which replaces the target only once it is whole.
// Where no temporary file can be made beside it, the target is written in
// place.
// Each function returns whether it succeeded; the standard functions give
// programs no result, so there the unchanged list or file is the outcome.
#pragma once

#include <cstdint>

#include "collections/string_list.h"

namespace zor {

// Encodings of SaveStrings, by the low byte of the program's value; every
// other value writes an empty file.
enum StringFileEncoding : uint8_t { kEncodingAnsi = 0, kEncodingUtf8 = 2, kEncodingUtf16 = 3 };

// By its byte-order mark: UTF-16 LE (FF FE), UTF-8 (EF BB BF), else ANSI.
bool LoadStrings(StringList list, const char16_t* path);
bool SaveStrings(const StringList& list, const char16_t* path, int32_t encoding);

// The container's payload is the text in UTF-8 and one zero byte.
bool LoadCompressedStrings(StringList list, const char16_t* path);
bool SaveCompressedStrings(const StringList& list, const char16_t* path);

} // namespace zor
