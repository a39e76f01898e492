// A readable listing of what the loader made of an image.
#pragma once

#include <cstdio>

namespace zor {

struct Runtime;

void DumpImage(const Runtime& runtime, std::FILE* out);

} // namespace zor
