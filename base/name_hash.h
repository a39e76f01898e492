// The 32-bit key of every name table: h = rotl(h, 7) + unit.
#pragma once

#include <cstdint>

namespace zor {

// Over 8-bit text up to its NUL; each byte counts as signed.
uint32_t NameHash(const char* name);
// Over n UTF-16 units, each unsigned.
uint32_t NameHashWide(const char16_t* units, int32_t n);

} // namespace zor
