// A readable listing of what the loader made of an image.
#pragma once

#include <cstdio>

namespace zor {

struct Runtime;
struct SourceMap;

// Instructions are shown at the source lines of `source`, fields by name.
void DumpImage(const Runtime& runtime, const SourceMap& source, std::FILE* out);
// One method's body, its jump targets as labels; false when there is no such method.
bool DumpMethod(const Runtime& runtime, const SourceMap& source, const char* name, std::FILE* out);
// One class's laid-out fields with their offsets, and its virtual methods;
// false when there is no such class.
bool DumpClass(const Runtime& runtime, const SourceMap& source, const char* name, std::FILE* out);

} // namespace zor
