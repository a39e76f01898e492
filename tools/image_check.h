// The check of a freshly assembled image: the runtime's own loader reads it
// up to and including linking, with no library loaded and no program code
// run, and every load report is tied to the image line it concerns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/zasm/source_assembler.h"

namespace zor {

// One load error or suspicious spot; line 0 when no image line is known.
struct CheckFinding {
    bool warning = false;
    int32_t line = 0;
    std::string message;
};

// `text` is image text (CR LF lines, final NUL; any other loads nothing). Errors first, in
// the loader's order, then warnings in image order.
std::vector<CheckFinding> CheckImage(const std::string& text);

// "file:line: error: message" (or "warning:"), at the source line that
// image line came from; `image` names the file when the finding has no line.
std::string FindingText(const CheckFinding& finding, const zasm::LineMap& origins,
                        const std::string& image);

} // namespace zor
