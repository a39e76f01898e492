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

// A raw inflater over the deflate stream behind a container's two header
// bytes (which it never reads), with the Adler-32 of the text it has given.
struct RawStream {
    z_stream stream{};
    bool open;
    uint32_t check = 1;

    RawStream(const uint8_t* input, int32_t length) {
        open = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
        stream.next_in = const_cast<Bytef*>(input + 2);
        stream.avail_in = uInt(length - 2);
    }
    ~RawStream() {
        if (open) inflateEnd(&stream);
    }
    RawStream(const RawStream&) = delete;
    RawStream& operator=(const RawStream&) = delete;

    int64_t Given() const { return int64_t(stream.total_out); }

    // One step into at most `room` bytes at `to`, checked piece by piece
    // while each piece is still in the cache; the zlib status.
    int Step(uint8_t* to, int64_t room) {
        constexpr int64_t kPiece = 256 * 1024;
        int64_t before = Given();
        stream.next_out = to;
        stream.avail_out = uInt(std::min(room, kPiece));
        int status = inflate(&stream, Z_NO_FLUSH);
        check = Adler32(check, to, size_t(Given() - before));
        return status;
    }

    // How the stream ended, from the status that stopped it.
    StreamEnd End(int status) const {
        switch (status) {
        case Z_STREAM_END: {
            const uint8_t* t = stream.next_in;
            bool matches = stream.avail_in >= 4 && (uint32_t(t[0]) << 24 | uint32_t(t[1]) << 16 |
                                                    uint32_t(t[2]) << 8 | t[3]) == check;
            return matches ? StreamEnd::kClean : StreamEnd::kWrongChecksum;
        }
        case Z_BUF_ERROR: return StreamEnd::kCutShort; // the output always has room
        case Z_MEM_ERROR: return StreamEnd::kTooLarge;
        default: return StreamEnd::kInvalid;
        }
    }
};

// The block that an inflation fills before it hands it to an ImageBuffer.
struct Block {
    uint8_t* data = nullptr;
    int64_t room = 0;

    Block() = default;
    ~Block() { std::free(data); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Keeps the contents; false when memory runs out.
    bool Grow(int64_t to) {
        uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, size_t(to)));
        if (!grown) return false;
        data = grown;
        room = to;
        return true;
    }
    void HandTo(ImageBuffer& out, int64_t size) {
        out.Release();
        out.data = data;
        out.size = int32_t(size);
        out.capacity = int32_t(room);
        data = nullptr;
    }
};

// The output stays where it was written and the block grows by what the
// input read so far promises, with an eighth to spare. Returns the status
// that stopped the stream, or Z_OK when it gives up: the text promises to
// pass kMaxInflatedSize, or memory runs out.
int InflateGrowing(RawStream& raw, Block& block, int32_t length) {
    int status = Z_OK;
    while (status == Z_OK) {
        int64_t written = raw.Given();
        if (written == block.room) {
            int64_t read = int64_t(raw.stream.total_in);
            int64_t expected = read > 0 ? written * length / read : written * 2;
            if (block.room >= kMaxInflatedSize || expected > kMaxInflatedSize) return Z_OK;
            if (!block.Grow(std::clamp<int64_t>(expected + expected / 8, written + written / 2,
                                                kMaxInflatedSize)))
                return Z_OK;
        }
        status = raw.Step(block.data + written, block.room - written);
    }
    return status;
}

// One inflation into a block that starts with `room` bytes; false when it
// gave up. The text goes to `out` unless it is too large.
bool InflateOnce(ImageBuffer& out, const uint8_t* input, int32_t length, int64_t room,
                 StreamEnd& end) {
    RawStream raw(input, length);
    Block block;
    int status = raw.open && block.Grow(room) ? InflateGrowing(raw, block, length) : Z_MEM_ERROR;
    if (status == Z_OK) return false;
    end = raw.End(status);
    if (end != StreamEnd::kTooLarge) block.HandTo(out, raw.Given());
    return true;
}

// The length of the whole text, learnt without holding it; -1 beyond
// kMaxInflatedSize or when memory runs out.
int64_t TextLength(const uint8_t* input, int32_t length) {
    constexpr int64_t kScratch = 64 * 1024;
    RawStream raw(input, length);
    Block scratch;
    if (!raw.open || !scratch.Grow(kScratch)) return -1;
    int status = Z_OK;
    while (status == Z_OK && raw.Given() <= kMaxInflatedSize)
        status = raw.Step(scratch.data, kScratch);
    return raw.Given() <= kMaxInflatedSize ? raw.Given() : -1;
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

bool HasContainerMagic(const uint8_t* bytes, int32_t length) {
    return bytes && length >= 2 && bytes[0] == 'z' && bytes[1] == 'o';
}

StreamEnd InflateImage(ImageBuffer& out, const uint8_t* input, int32_t length) {
    out.Release();
    if (!input || length < 2) return StreamEnd::kCutShort;
    // A first block small enough to move cheaply; a stream that promises a
    // text beyond the limit has its length learnt first, so that a refused
    // text is never held.
    constexpr int64_t kFirstRoom = 1024 * 1024;
    StreamEnd end;
    if (InflateOnce(out, input, length,
                    std::clamp<int64_t>(int64_t(length) * 8, kFirstPassRoom, kFirstRoom), end))
        return end;
    int64_t total = TextLength(input, length);
    // One byte beyond the text lets the stream reach its end.
    if (total < 0 || !InflateOnce(out, input, length, total + 1, end)) return StreamEnd::kTooLarge;
    return end;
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

int ReadWholeFile(const char16_t* path, ImageBuffer& bytes) {
    bytes.Release();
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
    bytes.Resize(int32_t(length));
    if (bytes.data) bytes.size = int32_t(std::fread(bytes.data, 1, size_t(length), file));
    std::fclose(file);
    return bytes.data ? Z_OK : Z_MEM_ERROR;
}

int ReadAndInflate(ImageBuffer& out, const char16_t* path) {
    ImageBuffer packed;
    int status = ReadWholeFile(path, packed);
    if (status != Z_OK) return status;
    return InflateInto(out, packed.data, packed.size);
}

} // namespace zor
