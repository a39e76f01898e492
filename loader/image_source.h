// Where the image text comes from: a file named by the command line, or the
// executable's "BIN" resource.
#pragma once

#include "base/wstring.h"
#include "loader/image_buffer.h"

namespace zor {

// Reads and inflates the image into `text`. An empty source means the
// resource; a missing or unloadable resource is reported (code 11), and so is
// a text that inflates beyond kMaxInflatedSize, which is left empty.
void ReadImageText(const WString& source, ImageBuffer& text);

// True when the text ends with its final line end and NUL, the only form the
// parsers accept; any other text is treated as empty.
bool IsCompleteImageText(const ImageBuffer& text);

} // namespace zor
