// Month and day names, separators and formats, read from the thread's locale
// once at start-up and only read afterwards.
#pragma once

#include "base/wstring.h"

namespace zor {

struct LocaleTables {
    WString shortMonthNames[12]; // index 0 is January
    WString longMonthNames[12];
    WString shortDayNames[7]; // index 0 is Sunday
    WString longDayNames[7];
    WString amDesignator;
    WString pmDesignator;
    char16_t dateSeparator = 0; // 0 when none
    char16_t timeSeparator = 0;
    char16_t decimalSeparator = 0;
    char16_t thousandsSeparator = 0;
    WString shortDateFormat;
    WString longTimeFormat;
    WString dateTimeFormat;

    // Fills every entry from the platform's locale queries.
    void Fill();
};

// The process-wide tables.
LocaleTables& Locale();
void FillLocaleTables();

} // namespace zor
