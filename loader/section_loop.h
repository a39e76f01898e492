// The top-level loop over the image text's sections.
#pragma once

#include "loader/image_buffer.h"

namespace zor {

// Walks the sections of a complete image text (see IsCompleteImageText).
void ParseSections(ImageBuffer& text);

} // namespace zor
