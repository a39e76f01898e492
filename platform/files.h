// Files opened by wide path.
#pragma once

#include <cstdio>

namespace zor::platform {

// fopen with a UTF-16 path; mode as for fopen ("rb", "wb", ...).
std::FILE* OpenFile(const char16_t* path, const char* mode);

} // namespace zor::platform
