// The error report: a message box and a UTF-8 file beside the executable.
// Code 11 reports loading errors, 10 linking errors and unhandled exceptions.
#pragma once

#include <cstdint>
#include <string>

#include "base/wstring.h"

namespace zor {

// text is UTF-16 when wide, 8-bit otherwise (widened byte by byte).
void ReportError(int32_t code, const void* text, bool wide);

// How many reports were made so far (shown and written, or given to the
// sink); reports switched off by the program do not count.
int32_t ReportCount();

// printf-style 8-bit text.
void ReportErrorf(int32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// What the report takes from the layers above, registered at start. Until
// then reports are always on and the file name has no date digits.
struct ReportServices {
    // The program's switch (ErrorReporting); null means on.
    const bool* enabled;
    // The local date and time as a serial, and a serial in the default
    // date-time format.
    double (*now)();
    void (*formatDateTime)(double serial, WString& out);
};
void RegisterReportServices(const ReportServices& services);

// Tools take the reports themselves instead of the box and the file.
using ReportSink = void (*)(const WString& message);
void SetReportSink(ReportSink sink);

// A tool that runs an image sees every report as well, after its box and
// file (or the sink); null stops that.
void SetReportObserver(ReportSink observer);

// Report files are named after the executable's path; a tool that runs an
// image names them after the image instead. Empty goes back to the executable.
void SetReportPathBase(const std::u16string& path);

// The report text: "\r\n[Zor Error]:Err <code>\r\n", the code's extra line, the text.
void BuildReportMessage(int32_t code, const void* text, bool wide, WString& out);

// exePath + "_error_" + the digits of `serial` in the default date-time format
// + ".txt"; from the second copy on, "_" and the copy number come before ".txt".
std::u16string ReportFileName(const std::u16string& exePath, double serial, int32_t copy = 1);

} // namespace zor
