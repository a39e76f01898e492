#include "loader/container.h"

#include <emmintrin.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"

namespace zor {

namespace {

// Streams run in place over the destination: when its room is used up the
// output restarts at its beginning and only the count of bytes keeps growing,
// so a pass that overflows learns the full length.
int InflatePass(ImageBuffer& out, int32_t room, uint8_t* input, int32_t length) {
    input[0] = 0x78;
    input[1] = 0x9C;
    z_stream stream{};
    int status = inflateInit(&stream);
    if (status != Z_OK) return status;
    stream.next_in = input;
    stream.avail_in = uInt(length);
    bool overflow = false;
    for (;;) {
        stream.next_out = out.data;
        stream.avail_out = uInt(room > 0 ? room : 0);
        status = inflate(&stream, Z_FINISH);
        if (stream.total_out > uLong(kMaxInflatedSize)) {
            inflateEnd(&stream);
            return Z_MEM_ERROR;
        }
        if (status == Z_STREAM_END) break;
        if (status == Z_NEED_DICT) {
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        if (status != Z_BUF_ERROR) {
            inflateEnd(&stream);
            return status;
        }
        if (stream.avail_in == 0) {
            inflateEnd(&stream);
            return Z_DATA_ERROR;
        }
        overflow = true;
        // Without room a repetition would make no progress.
        if (stream.avail_out != 0 || room <= 0) break;
    }
    out.size = int32_t(stream.total_out);
    status = inflateEnd(&stream);
    if (status != Z_OK) return status;
    return overflow ? Z_BUF_ERROR : Z_OK;
}

int CompressPass(ImageBuffer& out, int32_t room, const uint8_t* input, int32_t length) {
    z_stream stream{};
    int status = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    if (status != Z_OK) return status;
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = uInt(length);
    bool overflow = false;
    for (;;) {
        stream.next_out = out.data;
        stream.avail_out = uInt(room);
        status = deflate(&stream, Z_FINISH);
        if (status == Z_STREAM_END) break;
        if (status != Z_OK) {
            deflateEnd(&stream);
            return status;
        }
        overflow = true;
        if (stream.avail_out != 0) break;
    }
    out.size = int32_t(stream.total_out);
    status = deflateEnd(&stream);
    if (status != Z_OK) return status;
    if (room >= 2) {
        out.data[0] = 'z';
        out.data[1] = 'o';
    }
    return overflow ? Z_BUF_ERROR : Z_OK;
}

// Loading's single pass: the output stays where it was written and the
// buffer grows by what the input read so far promises. The stream is read
// raw behind the two header bytes (which inflating always overwrites with a
// valid header) and its trailer is checked here, faster than zlib does. False
// when the stream or its trailer is not as a clean inflation needs, beyond
// the largest size, or when memory runs out.
bool InflateGrowing(ImageBuffer& out, uint8_t* input, int32_t length) {
    // Checked piece by piece, while each piece is still in the cache.
    constexpr uInt kPiece = 256 * 1024;
    input[0] = 0x78;
    input[1] = 0x9C;
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = input + 2;
    stream.avail_in = uInt(length - 2);
    // A first piece small enough to move cheaply, then the room that the
    // ratio of output to input so far promises, with an eighth to spare.
    constexpr int64_t kFirstRoom = 1024 * 1024;
    int64_t room = std::clamp<int64_t>(int64_t(length) * 8, kFirstPassRoom, kFirstRoom);
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(room)));
    uint32_t check = 1;
    int status = data ? Z_OK : Z_MEM_ERROR;
    while (status == Z_OK) {
        int64_t written = int64_t(stream.total_out);
        if (written == room) {
            int64_t read = int64_t(stream.total_in);
            int64_t expected = read > 0 ? written * length / read : written * 2;
            // A text that promises to pass the limit is left to InflateInto,
            // which refuses it without holding it.
            if (room >= kMaxInflatedSize || expected > kMaxInflatedSize) break;
            room = std::clamp<int64_t>(expected + expected / 8, written + written / 2,
                                       kMaxInflatedSize);
            uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, size_t(room)));
            if (!grown) break;
            data = grown;
        }
        stream.next_out = data + written;
        stream.avail_out = uInt(std::min<int64_t>(room - written, kPiece));
        status = inflate(&stream, Z_NO_FLUSH);
        check = Adler32(check, data + written, size_t(int64_t(stream.total_out) - written));
    }
    int64_t size = int64_t(stream.total_out);
    const uint8_t* trailer = stream.next_in;
    bool clean = status == Z_STREAM_END && stream.avail_in >= 4 &&
                 (uint32_t(trailer[0]) << 24 | uint32_t(trailer[1]) << 16 |
                  uint32_t(trailer[2]) << 8 | trailer[3]) == check;
    inflateEnd(&stream);
    if (!clean) {
        std::free(data);
        return false;
    }
    out.Release();
    out.data = data;
    out.size = int32_t(size);
    out.capacity = int32_t(room);
    return true;
}

// A first pass with the buffer's room (8192 bytes for an empty buffer), and
// exactly one retry with the length the first pass reported.
template <typename Pass> int TwoPasses(ImageBuffer& out, Pass pass) {
    if (out.size == 0) out.Resize(kFirstPassRoom);
    if (!out.data) return Z_MEM_ERROR;
    int status = pass(out.size);
    if (status != Z_BUF_ERROR) return status;
    out.Resize(out.size);
    if (!out.data) return Z_MEM_ERROR;
    return pass(out.size);
}

} // namespace

// Per chunk of at most 256 blocks of sixteen bytes, lane sums that cannot
// wrap: the bytes, the bytes of the chunk's earlier blocks (each block adds
// sixteen times them to the second sum) and the bytes weighted by their
// distance from the block's end.
uint32_t Adler32(uint32_t adler, const uint8_t* bytes, size_t length) {
    constexpr uint32_t kBase = 65521;
    uint32_t s1 = adler & 0xFFFF, s2 = adler >> 16;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    auto sum = [](__m128i lanes) {
        uint32_t words[4];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(words), lanes);
        return uint64_t(words[0]) + words[1] + words[2] + words[3];
    };
    while (length >= 16) {
        size_t blocks = std::min<size_t>(length / 16, 256);
        __m128i all = zero, earlier = zero, weighted = zero;
        for (size_t i = 0; i < blocks; ++i, bytes += 16) {
            __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            earlier = _mm_add_epi32(earlier, all);
            all = _mm_add_epi32(all, _mm_sad_epu8(block, zero));
            weighted =
                _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(block, zero), weightsLow));
            weighted = _mm_add_epi32(weighted,
                                     _mm_madd_epi16(_mm_unpackhi_epi8(block, zero), weightsHigh));
        }
        length -= blocks * 16;
        s2 =
            uint32_t((s2 + uint64_t(s1) * 16 * blocks + 16 * sum(earlier) + sum(weighted)) % kBase);
        s1 = uint32_t((s1 + sum(all)) % kBase);
    }
    for (; length > 0; --length, ++bytes) {
        s1 += *bytes;
        s2 += s1;
    }
    return (s2 % kBase) << 16 | (s1 % kBase);
}

int CompressInto(ImageBuffer& out, const uint8_t* input, int32_t length) {
    if (!input || length < 0) return Z_STREAM_ERROR;
    return TwoPasses(out, [&](int32_t room) { return CompressPass(out, room, input, length); });
}

int InflateInto(ImageBuffer& out, uint8_t* input, int32_t length) {
    // Too short to hold even the magic: nothing to inflate.
    if (!input || length < 2) return Z_DATA_ERROR;
    return TwoPasses(out, [&](int32_t room) { return InflatePass(out, room, input, length); });
}

int InflateImage(ImageBuffer& out, uint8_t* input, int32_t length) {
    if (out.size == 0 && input && length >= 2 && InflateGrowing(out, input, length)) return Z_OK;
    return InflateInto(out, input, length);
}

int CompressToFile(const uint8_t* input, int32_t length, const char16_t* path) {
    ImageBuffer packed;
    int status = CompressInto(packed, input, length);
    if (status != Z_OK) return status;
    std::FILE* file = platform::OpenFile(path, "wb");
    if (!file) return Z_ERRNO;
    std::fwrite(packed.data, 1, size_t(packed.size), file);
    std::fclose(file);
    return status;
}

namespace {

template <typename Inflate>
int ReadAnd(Inflate inflateFile, ImageBuffer& out, const char16_t* path) {
    std::FILE* file = platform::OpenFile(path, "rb");
    if (!file) return Z_ERRNO;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // A directory opens on some systems and reports the largest length.
    if (length < 0 || length >= 0x7FFFFFFF) {
        std::fclose(file);
        return Z_ERRNO;
    }
    ImageBuffer packed{int32_t(length)};
    size_t read = packed.data ? std::fread(packed.data, 1, size_t(length), file) : 0;
    std::fclose(file);
    if (!packed.data) return Z_MEM_ERROR;
    return inflateFile(out, packed.data, int32_t(read));
}

} // namespace

int ReadAndInflate(ImageBuffer& out, const char16_t* path) {
    return ReadAnd(InflateInto, out, path);
}

int ReadAndInflateImage(ImageBuffer& out, const char16_t* path) {
    return ReadAnd(InflateImage, out, path);
}

} // namespace zor
