// Month and day names, separators and formats, read from the thread's locale
// once at start-up and only read afterwards.
#pragma once

#include "base/wstring.h"

namespace zor {

struct LocaleTables {
    WString short_month_names[12]; // index 0 is January
    WString long_month_names[12];
    WString short_day_names[7]; // index 0 is Sunday
    WString long_day_names[7];
    WString am_designator;
    WString pm_designator;
    char16_t date_separator = 0; // 0 when none
    char16_t time_separator = 0;
    char16_t decimal_separator = 0;
    char16_t thousands_separator = 0;
    WString short_date_format;
    WString long_time_format;
    WString date_time_format;

    // Fills every entry from the platform's locale queries.
    void Fill();
};

// The process-wide tables.
LocaleTables& Locale();
void FillLocaleTables();

} // namespace zor
