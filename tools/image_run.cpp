/*
 * Runs an image through RunProcess in the tool's own process and, in tracing builds, prints a line
 * for each instruction the hook reports. StartTrace keeps the stream and the method filter in two
 * file-level variables and installs PrintStep as the hook; PrintStep drops the steps the filter
 * excludes and has TraceLine format the rest.
 */
#include "tools/image_run.h"

#include "host/runtime.h"
#include "loader/error_report.h"
#include "loader/instruction.h"
#include "loader/mnemonic_table.h"
#include "loader/opcodes.h"
#include "vm/frame.h"
#include "vm/trace.h"
#include "vm/value.h"

namespace zor {

namespace {

std::string Narrow(const WString& text) {
    // The count includes the terminator, which the string leaves out. The buffer is the caller's
    // to free.
    int32_t count = 0;
    char* utf8 = text.ToUtf8(&count);
    std::string narrow(utf8, size_t(count > 0 ? count - 1 : 0));
    std::free(utf8);
    return narrow;
}

std::string ValueText(const Value& value) {
    std::string text = std::string("(") + TagName(value.tag) + ") ";
    switch (value.tag) {
    case kTagBool: return text + (value.payload.i32 ? "true" : "false");
    case kTagLong: return text + std::to_string(value.payload.i64);
    case kTagFloat:
    // Both floating types are read from the same f64 payload.
    case kTagDouble: {
        char number[64];
        std::snprintf(number, sizeof number, "%f", value.payload.f64);
        return text + number;
    }
    case kTagString: return text + "\"" + Narrow(value.text) + "\"";
    case kTagPointer: {
        char address[16];
        std::snprintf(address, sizeof address, "0x%08x", unsigned(value.payload.u32));
        return text + address;
    }
    default: return text + std::to_string(value.payload.i32);
    }
}

// The image line of an instruction. The loader counts a line when its
// mnemonic has been read: the line itself for a mnemonic alone, the line
// before it for one followed by an operand.
int32_t ImageLine(const Program& program, const Instruction& ins) {
    const MnemonicRow* row = program.mnemonics->Find(ins.opcode);
    // An opcode without a row in the table keeps the loader's line unadjusted.
    return ins.line + (row && row->kind != kOperandNone ? 1 : 0);
}

#ifdef ZOR_TRACE
std::FILE* gTraceOut = nullptr;
std::string gTraceMethod;

void PrintStep(const Program& program, const Frame& frame, const Instruction& ins,
               const Value* top) {
    // With a filter set, a frame that has no method or no name never matches.
    if (!gTraceMethod.empty() &&
        !(frame.method && frame.method->name && gTraceMethod == frame.method->name))
        return;
    std::fprintf(gTraceOut, "%s\n", TraceLine(program, frame, ins, top).c_str());
}
#endif

} // namespace

int32_t RunImage(const std::string& path) {
    WString commandLine;
    commandLine.AssignNarrow(path.c_str());
    SetReportPathBase(std::u16string(commandLine.CStr(), size_t(commandLine.length)));
    // 10 is the show-window value of a program started without one (SW_SHOWDEFAULT).
    int32_t exitCode = RunProcess(nullptr, nullptr, commandLine.CStr(), 10);
    SetReportPathBase(u"");
    return exitCode;
}

std::string TraceLine(const Program& program, const Frame& frame, const Instruction& ins,
                      const Value* top) {
    const MethodHeader* method = frame.method;
    std::string line = method && method->name ? method->name : "?";
    // Both lines get the same correction before subtracting: a header with an operand counted at
    // 10 is really at 11, so a bare mnemonic counted at 14 prints as 3.
    int32_t at = ImageLine(program, ins) - (method ? ImageLine(program, *method) : 0);
    line += ":" + std::to_string(at) + " ";
    const MnemonicRow* row = program.mnemonics->Find(ins.opcode);
    line += row ? row->mnemonic : "?";
    if (top) line += " | " + ValueText(*top);
    return line;
}

#ifdef ZOR_TRACE
void StartTrace(std::FILE* out, const std::string& method) {
    gTraceOut = out;
    gTraceMethod = method;
    SetTraceHook(PrintStep);
}

void StopTrace() {
    // The hook goes first, so that no later step finds the stream null.
    SetTraceHook(nullptr);
    gTraceOut = nullptr;
}
#endif

} // namespace zor
