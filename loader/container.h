// The compressed container: "zo", a raw deflate stream, the big-endian
// Adler-32 of the data. The functions return zlib statuses (0, -5 output too
// small, -3 data error, other negative zlib errors), apart from loading's
// InflateImage.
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
int CompressToFile(const uint8_t* input, int32_t length, const char16_t* path);
int ReadAndInflate(ImageBuffer& out, const char16_t* path);

// The whole file in `bytes`: 0, Z_ERRNO when it cannot be opened or read as
// a file, Z_MEM_ERROR when memory runs out.
int ReadWholeFile(const char16_t* path, ImageBuffer& bytes);

// Where the stream of a container ended when loading inflated it.
enum class StreamEnd {
    kClean,         // the stream ended and the checksum after it matches
    kWrongChecksum, // the stream ended; the checksum after it is wrong or cut off
    kCutShort,      // the data ends inside the stream
    kInvalid,       // the data stops being a deflate stream
    kTooLarge,      // the text passes kMaxInflatedSize, or memory ran out
};

// Inflating never looks at the magic; it tells a damaged container from data
// that is none.
bool HasContainerMagic(const uint8_t* bytes, int32_t length);

// Loading's inflation: `out` receives every byte that the stream gives up to
// where it ends, breaks off or turns invalid, whatever the checksum says (the
// text is then what shows whether it is whole); nothing when it is too large.
// One pass, unless the text promises to pass the limit: then its length is
// learnt first. The input is only read.
StreamEnd InflateImage(ImageBuffer& out, const uint8_t* input, int32_t length);

} // namespace zor
