// Where an error report points in the source: a load report by the image
// line it names (or the declaration it is about), the report of a failing
// method by its "Line Number" and "Method Line", which count image lines
// as the loader does.
#pragma once

#include <cstdint>
#include <string>

#include "tools/source_map.h"

namespace zor {

struct ReportLocation {
    int32_t line = 0; // the image line, 0 when the report names none
    std::string message;
};

// `report` is a report's text as ReportError builds it (or only the text
// given to it), UTF-8.
ReportLocation LocateReport(const SourceMap& source, const std::string& report);

// "file:line: error: message" of a report (or another severity than error).
std::string ReportLocationText(const SourceMap& source, const std::string& report,
                               const char* severity = "error");

} // namespace zor
