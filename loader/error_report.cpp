#include "loader/error_report.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/module.h"

namespace zor {

namespace {

const char* ExtraLine(int32_t code) {
    switch (code) {
    case 10: return "Fatal Error !\r\nAssembly Info:\r\n";
    case 11: return "Zor Loading Error!\r\n";
    default: return "";
    }
}

void WriteMessage(std::FILE* file, const WString& message) {
    int32_t count = 0;
    char* utf8 = message.ToUtf8(&count);
    static const unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};
    std::fwrite(kBom, 1, sizeof kBom, file);
    std::fwrite(utf8, 1, size_t(count - 1), file);
    std::fclose(file);
    std::free(utf8);
}

// An earlier report keeps its file: a taken name moves on to the next copy
// number. Each name is created exclusively, so two reports written at once
// never share a file.
void WriteReportFile(const std::u16string& exePath, double serial, const WString& message) {
    for (int32_t copy = 1;; ++copy) {
        bool taken = false;
        std::u16string name = ReportFileName(exePath, serial, copy);
        if (std::FILE* file = platform::CreateNewFile(name.c_str(), &taken))
            return WriteMessage(file, message);
        if (!taken) return;
    }
}

ReportSink gSink = nullptr;
ReportSink gObserver = nullptr;
ReportServices gServices = {};
std::u16string gPathBase;
// Threads of the program report as well.
std::atomic<int32_t> gReportCount{0};

bool ReportingEnabled() {
    // The switch is read through the pointer at each report, so the bool must outlive its
    // registration.
    return !gServices.enabled || *gServices.enabled;
}

} // namespace

void BuildReportMessage(int32_t code, const void* text, bool wide, WString& out) {
    // The longest code, -2147483648, makes 33 characters plus the NUL, so 40 bytes hold any line.
    char codeLine[40];
    std::snprintf(codeLine, sizeof codeLine, "\r\n[Zor Error]:Err <%d>\r\n", int(code));
    out.AssignNarrow(codeLine);
    out.AppendNarrow(ExtraLine(code));
    if (wide) {
        out.AppendWide(static_cast<const char16_t*>(text));
    } else {
        // Widened byte by byte, as AssignNarrow does.
        WString narrow;
        narrow.AssignNarrow(static_cast<const char*>(text));
        out.Append(narrow);
    }
}

std::u16string ReportFileName(const std::u16string& exePath, double serial, int32_t copy) {
    WString stamp;
    if (gServices.formatDateTime) gServices.formatDateTime(serial, stamp);
    std::u16string name = exePath + u"_error_";
    for (int32_t i = 0; i < stamp.length; ++i)
        if (stamp.buffer[i] >= u'0' && stamp.buffer[i] <= u'9') name += stamp.buffer[i];
    if (copy > 1) {
        std::string number = "_" + std::to_string(copy);
        name.append(number.begin(), number.end());
    }
    return name + u".txt";
}

void ReportError(int32_t code, const void* text, bool wide) {
    if (!ReportingEnabled()) return;
    ++gReportCount;
    WString message;
    BuildReportMessage(code, text, wide, message);
    if (gSink) {
        gSink(message);
    } else {
        platform::ShowMessageBox(message.CStr(), u"Zor Runtime Error");
        double now = gServices.now ? gServices.now() : 0;
        WriteReportFile(gPathBase.empty() ? platform::ExecutablePath() : gPathBase, now, message);
    }
    if (gObserver) gObserver(message);
}

int32_t ReportCount() {
    return gReportCount;
}

void SetReportPathBase(const std::u16string& path) {
    gPathBase = path;
}

void ReportErrorf(int32_t code, const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 1023 characters plus the NUL.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    ReportError(code, text, false);
}

void SetReportSink(ReportSink sink) {
    gSink = sink;
}

void SetReportObserver(ReportSink observer) {
    gObserver = observer;
}

void RegisterReportServices(const ReportServices& services) {
    gServices = services;
}

} // namespace zor
