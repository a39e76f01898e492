// The top-level loop over the image text's sections.
#pragma once

#include "loader/image_buffer.h"

namespace zor {

struct Program;

// Parses a complete image text (see IsCompleteImageText) into the runtime's
// tables, then resolves property accessors and jump and call targets.
void ParseSections(Program& program, ImageBuffer& text);

} // namespace zor
