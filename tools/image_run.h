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
struct SourceMap;
struct Value;

// The run sequence of zor.exe with the path as its command line; message
// boxes go wherever this platform shows them, report files beside the image.
// Each report's place follows on standard error as "file:line: error:
// message", at the source line that `source` gives. Returns the exit code.
int32_t RunImage(const std::string& path, const SourceMap& source);

// "file:line: Method:index mnemonic operand" and, when the stack holds one,
// "| (type) value" of its top: one traced instruction, at its source line
// (none when `source` has no text) and its index counted from the method's
// header (0).
std::string TraceLine(const Program& program, const Frame& frame, const Instruction& ins,
                      const Value* top, const SourceMap& source);

#ifdef ZOR_TRACE
// Writes a TraceLine to `out` before each instruction of the method named
// `method`, or of every method when it is empty, until StopTrace.
void StartTrace(std::FILE* out, const std::string& method, const SourceMap& source);
void StopTrace();
#endif

} // namespace zor
