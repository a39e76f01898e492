// Where the image text comes from: a file named by the command line, or the
// executable's "BIN" resource.
#pragma once

#include "base/wstring.h"
#include "loader/image_buffer.h"

namespace zor {

// Reads and inflates the image into `text`; true when the text is whole (it
// ends with its final line end and NUL), however its container ended. An
// empty source means the resource. Every other outcome leaves `text` empty
// and, apart from a file that cannot be opened, is reported (code 11): a
// missing or unloadable resource, a text beyond kMaxInflatedSize, an
// incomplete text, data that is not a container.
bool ReadImageText(const WString& source, ImageBuffer& text);

// True when the text ends with its final line end and NUL, the only form the
// parsers accept.
bool IsCompleteImageText(const ImageBuffer& text);

} // namespace zor
