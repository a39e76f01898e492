#include "tools/image_run.h"

#include "host/runtime.h"
#include "loader/error_report.h"
#include "loader/instruction.h"
#include "tools/instruction_text.h"
#include "tools/report_location.h"
#include "tools/source_map.h"
#include "vm/frame.h"
#include "vm/trace.h"
#include "vm/value.h"

namespace zor {

namespace {

std::string ValueText(const Value& value) {
    std::string text = std::string("(") + TagName(value.tag) + ") ";
    switch (value.tag) {
    case kTagBool: return text + (value.payload.i32 ? "true" : "false");
    case kTagLong: return text + std::to_string(value.payload.i64);
    case kTagFloat:
    case kTagDouble: {
        char number[64];
        std::snprintf(number, sizeof number, "%f", value.payload.f64);
        return text + number;
    }
    case kTagString: return text + "\"" + Utf8Text(value.text) + "\"";
    case kTagPointer: {
        char address[16];
        std::snprintf(address, sizeof address, "0x%08x", unsigned(value.payload.u32));
        return text + address;
    }
    default: return text + std::to_string(value.payload.i32);
    }
}

// The map of the image being run, for the places of its reports.
const SourceMap* gRunSource = nullptr;

void PrintReportPlace(const WString& message) {
    std::fprintf(stderr, "%s\n", ReportLocationText(*gRunSource, Utf8Text(message)).c_str());
}

#ifdef ZOR_TRACE
std::FILE* gTraceOut = nullptr;
std::string gTraceMethod;
const SourceMap* gTraceSource = nullptr;

void PrintStep(const Program& program, const Frame& frame, const Instruction& ins,
               const Value* top) {
    if (!gTraceMethod.empty() &&
        !(frame.method && frame.method->name() && gTraceMethod == frame.method->name()))
        return;
    std::fprintf(gTraceOut, "%s\n", TraceLine(program, frame, ins, top, *gTraceSource).c_str());
}
#endif

} // namespace

int32_t RunImage(const std::string& path, const SourceMap& source) {
    WString commandLine;
    commandLine.AssignNarrow(path.c_str());
    SetReportPathBase(std::u16string(commandLine.CStr(), size_t(commandLine.length)));
    gRunSource = &source;
    SetReportObserver(PrintReportPlace);
    // 10 is the show-window value of a program started without one (SW_SHOWDEFAULT).
    int32_t exitCode = RunProcess(nullptr, nullptr, commandLine.CStr(), 10);
    SetReportObserver(nullptr);
    gRunSource = nullptr;
    SetReportPathBase(u"");
    return exitCode;
}

std::string TraceLine(const Program& program, const Frame& frame, const Instruction& ins,
                      const Value* top, const SourceMap& source) {
    const MethodHeader* method = frame.method;
    std::string line = source.lines.empty() ? "" : source.Place(source.LineOf(program, ins)) + ": ";
    line += method && method->name() ? method->name() : "?";
    int32_t index = method ? IndexInMethod(method, &ins) : -1;
    line += ":" + (index < 0 ? std::string("?") : std::to_string(index)) + " ";
    const char* mnemonic = MnemonicOf(program, ins);
    line += *mnemonic ? mnemonic : "?";
    std::string operand = OperandText(program, source, ins, method, false);
    if (!operand.empty()) line += " " + operand;
    if (top) line += " | " + ValueText(*top);
    return line;
}

#ifdef ZOR_TRACE
void StartTrace(std::FILE* out, const std::string& method, const SourceMap& source) {
    gTraceOut = out;
    gTraceMethod = method;
    gTraceSource = &source;
    SetTraceHook(PrintStep);
}

void StopTrace() {
    SetTraceHook(nullptr);
    gTraceOut = nullptr;
    gTraceSource = nullptr;
}
#endif

} // namespace zor
