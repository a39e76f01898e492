// The language reference made from the runtime's own tables: every
// instruction with its operand, stack effect and meaning, every standard
// function with its arguments and result (docs/reference.md).
#pragma once

#include <string>

namespace zor {

// The reference as Markdown text.
std::string ReferenceText();

} // namespace zor
