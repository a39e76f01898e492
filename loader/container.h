// The compressed container: "zo", a raw deflate stream, the big-endian
// Adler-32 of the data. The functions return zlib statuses (0, -5 output too
// small, -3 data error, other negative zlib errors).
#pragma once

#include <cstddef>
#include <cstdint>

#include "loader/image_buffer.h"

namespace zor {

constexpr int32_t kFirstPassRoom = 8192;
// The longest data an inflation produces: 1 GB, far beyond any image and
// half of what a 32-bit process can address. Longer data gives -4 (out of
// memory) as soon as the stream reaches the limit.
constexpr int32_t kMaxInflatedSize = 1 << 30;

// The Adler-32 that a container's trailer holds, continued over `bytes`
// (1 to start with).
uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t length);

int CompressInto(ImageBuffer& out, const uint8_t* input, int32_t length);
// Overwrites the first two input bytes with the zlib header.
int InflateInto(ImageBuffer& out, uint8_t* input, int32_t length);
// The image text of a container: what InflateInto gives, status included;
// into an empty buffer a stream that ends cleanly takes a single pass (the
// buffer then holds more room than the text).
int InflateImage(ImageBuffer& out, uint8_t* input, int32_t length);
int CompressToFile(const uint8_t* input, int32_t length, const char16_t* path);
int ReadAndInflate(ImageBuffer& out, const char16_t* path);
int ReadAndInflateImage(ImageBuffer& out, const char16_t* path);

} // namespace zor
