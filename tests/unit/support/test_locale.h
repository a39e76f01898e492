// A locale unlike every platform's default, for tests that inject one.
#pragma once

#include "stdlib/locale_tables.h"

namespace zor::test {

// Other month and day names and designators, '.' between date parts and '-'
// between time parts (none with `separators` false).
inline void FillTestLocale(LocaleTables& t, bool separators = true) {
    const char* shortMonths[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                   "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    const char* longMonths[12] = {"Januar",    "Februar", "Maerz",    "April",
                                  "Mai",       "Juni",    "Juli",     "August",
                                  "September", "Oktober", "November", "Dezember"};
    const char* shortDays[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
    const char* longDays[7] = {"Sonntag",    "Montag",  "Dienstag", "Mittwoch",
                               "Donnerstag", "Freitag", "Samstag"};
    for (int i = 0; i < 12; ++i) {
        t.short_month_names[i].AssignNarrow(shortMonths[i]);
        t.long_month_names[i].AssignNarrow(longMonths[i]);
    }
    for (int i = 0; i < 7; ++i) {
        t.short_day_names[i].AssignNarrow(shortDays[i]);
        t.long_day_names[i].AssignNarrow(longDays[i]);
    }
    t.am_designator.AssignNarrow("vorm");
    t.pm_designator.AssignNarrow("nachm");
    t.date_separator = separators ? u'.' : 0;
    t.time_separator = separators ? u'-' : 0;
}

} // namespace zor::test
