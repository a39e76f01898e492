/*
 * Fetches the compressed image from a file or the resource, inflates it and checks how the text
 * ends. Both sources yield a zlib status, of which ReadImageText acts only on Z_MEM_ERROR.
 */
#include "loader/image_source.h"

#include <zlib.h>

#include <cstring>

#include "loader/container.h"
#include "loader/error_report.h"
#include "platform/module.h"

namespace zor {

namespace {

int ReadResourceText(ImageBuffer& text) {
    void* resource = platform::FindDataResource(u"BIN");
    if (!resource) ReportError(11, "Resource not found!'BIN'", false);
    const void* bytes = nullptr;
    uint32_t size = 0;
    if (!platform::LoadDataResource(resource, &bytes, &size) || size > 0x7FFFFFFF) {
        ReportError(11, "Resource loading error found!'BIN'", false);
        // Already reported, so Z_OK keeps ReadImageText from adding a second message.
        return Z_OK;
    }
    // The resource is read-only and inflating writes over its first bytes.
    ImageBuffer copy{int32_t(size)};
    if (!copy.data) return Z_MEM_ERROR;
    std::memcpy(copy.data, bytes, size);
    return InflateImage(text, copy.data, copy.size);
}

} // namespace

void ReadImageText(const WString& source, ImageBuffer& text) {
    int status =
        source.length > 0 ? ReadAndInflateImage(text, source.CStr()) : ReadResourceText(text);
    // Other failures, such as an unopened file or damaged data, return without a report here;
    // IsCompleteImageText judges what the buffer then holds.
    if (status != Z_MEM_ERROR) return;
    // Too large to hold: loading goes on without image text.
    WString message;
    message.AssignNarrow("Image text too large!'");
    if (source.length > 0)
        message.Append(source);
    else
        message.AppendNarrow("BIN");
    message.AppendNarrow("'");
    ReportError(11, message.CStr(), true);
    text.Release();
}

bool IsCompleteImageText(const ImageBuffer& text) {
    // The minimum of 3 keeps end[-3] inside the buffer; a text of just "\r\n" and the NUL passes.
    if (!text.data || text.size < 3 || text.size > text.capacity) return false;
    const uint8_t* end = text.data + text.size;
    return end[-3] == '\r' && end[-2] == '\n' && end[-1] == 0;
}

} // namespace zor
