// The map from image lines to the source lines they were written at, which
// zortool asm leaves in the image so that the tools can name the source line
// of a run-time report, a traced instruction or a listed one. It travels in
// the image (also inside an executable) as a resource section at the very
// end, behind every line it maps, so no line of the program moves; a
// program's own resources come before it and are found first by name.
#pragma once

#include <string>

#include "tools/zasm/source_assembler.h"

namespace zor::zasm {

// The resource section that carries `origins`, as image text lines (CR LF).
std::string LineMapSection(const LineMap& origins);

// The map left in image text (its last section of that name); empty when
// the text has none or it is damaged.
LineMap ReadLineMap(const std::string& text);

} // namespace zor::zasm
