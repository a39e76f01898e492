// The MD5 message digest (RFC 1321).
#pragma once

#include <cstdint>

namespace zor::platform {

// The 16 digest bytes of n bytes; false when the system's cryptographic
// service fails.
bool Md5Digest(const uint8_t* bytes, uint32_t n, uint8_t digest[16]);

} // namespace zor::platform
