// A growable byte buffer; programs see it as the structure zlibbuffer
// (pBuf, nLen, nSize).
#pragma once

#include <cstddef>
#include <cstdint>

namespace zor {

struct ImageBuffer {
    uint8_t* data;    // owned; null when empty
    int32_t size;     // bytes in use
    int32_t capacity; // bytes allocated

    ImageBuffer() { Init(); }
    explicit ImageBuffer(int32_t n) {
        Init();
        Resize(n);
    }
    ~ImageBuffer() { Release(); }
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    void Init();
    // Growing does not keep the contents. A failed allocation leaves the
    // buffer empty.
    void Resize(int32_t n);
    void Release();
};

static_assert(offsetof(ImageBuffer, data) == 0 && offsetof(ImageBuffer, size) == 4 &&
                  offsetof(ImageBuffer, capacity) == 8 && sizeof(ImageBuffer) == 12,
              "programs read zlibbuffer fields by offset");

} // namespace zor
