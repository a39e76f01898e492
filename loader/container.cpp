#include "loader/container.h"

#include <zlib.h>

#include <cstdio>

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

int CompressInto(ImageBuffer& out, const uint8_t* input, int32_t length) {
    if (!input || length < 0) return Z_STREAM_ERROR;
    return TwoPasses(out, [&](int32_t room) { return CompressPass(out, room, input, length); });
}

int InflateInto(ImageBuffer& out, uint8_t* input, int32_t length) {
    // Too short to hold even the magic: nothing to inflate.
    if (!input || length < 2) return Z_DATA_ERROR;
    return TwoPasses(out, [&](int32_t room) { return InflatePass(out, room, input, length); });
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

int ReadAndInflate(ImageBuffer& out, const char16_t* path) {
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
    return InflateInto(out, packed.data, int32_t(read));
}

} // namespace zor
