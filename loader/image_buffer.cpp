/*
 * Manages one malloc block that is reused while it is large enough, so shrinking changes only the
 * size.
 */
#include "loader/image_buffer.h"

#include <cstdlib>

namespace zor {

void ImageBuffer::Init() {
    data = nullptr;
    size = 0;
    capacity = 0;
}

void ImageBuffer::Resize(int32_t n) {
    if (n < 0) n = 0;
    if (capacity >= n && data) {
        size = n;
        return;
    }
    Release();
    // One byte for n == 0 keeps data non-null.
    data = static_cast<uint8_t*>(std::malloc(n > 0 ? size_t(n) : 1));
    if (!data) return;
    size = n;
    capacity = n;
}

void ImageBuffer::Release() {
    std::free(data);
    Init();
}

} // namespace zor
