#include "loader/image_source.h"

#include <zlib.h>

#include "loader/container.h"
#include "loader/error_report.h"
#include "platform/module.h"

namespace zor {

namespace {

// The resource's bytes, read in place; false after the reports when it is
// missing or cannot be loaded.
bool ResourceBytes(const uint8_t*& bytes, int32_t& length) {
    void* resource = platform::FindDataResource(u"BIN");
    if (!resource) ReportError(11, "Resource not found!'BIN'", false);
    const void* data = nullptr;
    uint32_t size = 0;
    if (!platform::LoadDataResource(resource, &data, &size) || size > 0x7FFFFFFF) {
        ReportError(11, "Resource loading error found!'BIN'", false);
        return false;
    }
    bytes = static_cast<const uint8_t*>(data);
    length = int32_t(size);
    return true;
}

// "<problem>!'<the image's path, or BIN>'"
void ReportImage(const char* problem, const WString& source) {
    WString message;
    message.AssignNarrow(problem);
    message.AppendNarrow("!'");
    if (source.length > 0)
        message.Append(source);
    else
        message.AppendNarrow("BIN");
    message.AppendNarrow("'");
    ReportError(11, message.CStr(), true);
}

} // namespace

bool ReadImageText(const WString& source, ImageBuffer& text) {
    text.Release();
    ImageBuffer file;
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
    if (source.length == 0) {
        if (!ResourceBytes(bytes, length)) return false;
    } else {
        int status = ReadWholeFile(source.CStr(), file);
        // A file that cannot be opened loads as an empty image.
        if (status == Z_ERRNO) return false;
        if (status == Z_MEM_ERROR) {
            ReportImage("Image text too large", source);
            return false;
        }
        bytes = file.data;
        length = file.size;
    }
    StreamEnd end = InflateImage(text, bytes, length);
    // A whole text runs although its checksum is wrong or the data goes on
    // damaged after it.
    if (IsCompleteImageText(text)) return true;
    text.Release();
    if (end == StreamEnd::kTooLarge)
        ReportImage("Image text too large", source);
    else
        ReportImage(HasContainerMagic(bytes, length) ? "Image text incomplete" : "Not an image",
                    source);
    return false;
}

bool IsCompleteImageText(const ImageBuffer& text) {
    // The minimum of 3 keeps end[-3] inside the buffer; a text of just "\r\n" and the NUL passes.
    if (!text.data || text.size < 3 || text.size > text.capacity) return false;
    const uint8_t* end = text.data + text.size;
    return end[-3] == '\r' && end[-2] == '\n' && end[-1] == 0;
}

} // namespace zor
