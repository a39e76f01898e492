// The compressed container: "zo", a raw deflate stream, the big-endian
// Adler-32 of the data. The functions return zlib statuses (0, -5 output too
// small, -3 data error, other negative zlib errors).
#pragma once

#include <cstdint>

#include "loader/image_buffer.h"

namespace zor {

constexpr int32_t kFirstPassRoom = 8192;

int CompressInto(ImageBuffer& out, const uint8_t* input, int32_t length);
// Overwrites the first two input bytes with the zlib header.
int InflateInto(ImageBuffer& out, uint8_t* input, int32_t length);
int CompressToFile(const uint8_t* input, int32_t length, const char16_t* path);
int ReadAndInflate(ImageBuffer& out, const char16_t* path);

} // namespace zor
