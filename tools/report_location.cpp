#include "tools/report_location.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace zor {

namespace {

// The loader's own text, without the report's header lines.
std::string ReportText(const std::string& message) {
    for (const char* header : {"Zor Loading Error!\r\n", "Assembly Info:\r\n"}) {
        size_t at = message.find(header);
        if (at != std::string::npos) return message.substr(at + std::strlen(header));
    }
    return message;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "... at line N": takes the suffix off and gives N, else 0.
int32_t TakeLine(std::string& text) {
    const std::string marker = " at line ";
    size_t at = text.rfind(marker);
    if (at == std::string::npos || !AllDigits(text.substr(at + marker.size()))) return 0;
    int32_t line = std::stoi(text.substr(at + marker.size()));
    text.erase(at);
    return line;
}

// The first name a report quotes ('name'): the mnemonic of the reports about
// instructions.
std::string QuotedName(const std::string& text) {
    size_t open = text.find('\'');
    size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
    return close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
}

// The last name a report quotes ('name' or <name>), without a ".member" part:
// the class whose declaration the report is about.
std::string DeclaredName(const std::string& text) {
    size_t close = text.find_last_of("'>");
    if (close == std::string::npos || close == 0) return "";
    char open = text[close] == '>' ? '<' : '\'';
    size_t start = text.rfind(open, close - 1);
    if (start == std::string::npos) return "";
    std::string name = text.substr(start + 1, close - start - 1);
    return name.substr(0, name.find('.'));
}

// The text in parentheses of a labelled line of the failing method's block
// ("Method Line       (4)"); false when the report has no such line.
bool Labelled(const std::string& report, const char* label, std::string& value) {
    size_t at = report.find(std::string("\r\n") + label);
    if (at == std::string::npos) return false;
    size_t open = report.find('(', at), close = report.find(")\r\n", at);
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    value = report.substr(open + 1, close - open - 1);
    return true;
}

// The message after "Exception Message;", its line breaks as "; ".
std::string ExceptionMessage(const std::string& report) {
    const std::string marker = "Exception Message;\r\n";
    size_t at = report.rfind(marker);
    std::string message = at == std::string::npos ? "" : report.substr(at + marker.size());
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    for (size_t end; (end = message.find("\r\n")) != std::string::npos;)
        message.replace(end, 2, "; ");
    return message;
}

// The report of a failing method: the instruction's line as the loader
// counted it is the header's line plus the method line.
bool LocateFrameReport(const SourceMap& source, const std::string& report,
                       ReportLocation& location) {
    std::string header, offset, mnemonic;
    if (!Labelled(report, "Line Number       ", header) ||
        !Labelled(report, "Method Line       ", offset) ||
        !Labelled(report, "Op Codes          ", mnemonic))
        return false;
    bool negative = !offset.empty() && offset[0] == '-';
    if (!AllDigits(header) || !AllDigits(negative ? offset.substr(1) : offset)) return false;
    int32_t counted = std::stoi(header) + std::stoi(offset);
    location.line = source.InstructionLine(counted, mnemonic);
    location.message = ExceptionMessage(report);
    return true;
}

} // namespace

ReportLocation LocateReport(const SourceMap& source, const std::string& report) {
    ReportLocation location;
    if (LocateFrameReport(source, report, location)) return location;
    std::string text = ReportText(report);
    int32_t counted = TakeLine(text);
    location.line = counted ? source.InstructionLine(counted, QuotedName(text))
                            : source.DeclarationLine(DeclaredName(text));
    location.message = text;
    return location;
}

std::string ReportLocationText(const SourceMap& source, const std::string& report,
                               const char* severity) {
    ReportLocation location = LocateReport(source, report);
    return source.Place(location.line) + ": " + severity + ": " + location.message;
}

} // namespace zor
