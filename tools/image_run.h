// zortool run: an image file run the way zor.exe runs one, on the platform
// this tool was built for, and the instruction trace of the checking build.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace zor {

struct Program;
struct Frame;
struct Instruction;
struct Value;

// The run sequence of zor.exe with the path as its command line; message
// boxes go wherever this platform shows them, report files beside the image.
// Returns the exit code.
int32_t RunImage(const std::string& path);

// "Method:line mnemonic" and, when the stack holds one, "| (type) value" of
// its top: one traced instruction, its line counted from the method's header
// line (0) in the image text.
std::string TraceLine(const Program& program, const Frame& frame, const Instruction& ins,
                      const Value* top);

#ifdef ZOR_TRACE
// Writes a TraceLine to `out` before each instruction of the method named
// `method`, or of every method when it is empty, until StopTrace.
void StartTrace(std::FILE* out, const std::string& method);
void StopTrace();
#endif

} // namespace zor
