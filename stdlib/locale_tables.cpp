/*
 * Loads names, separators and formats from the platform's locale queries into one shared set of
 * tables. FillLocaleTables has to run before the tables are read, since until then the separators
 * are 0 and no locale text is stored. Fill reads the items through small helpers, then builds the
 * long time format from numeric items and joins it to the short date.
 */
#include "stdlib/locale_tables.h"

#include <string>

#include "platform/locale.h"

namespace zor {

namespace {

// Windows LCTYPE item numbers.
enum : uint32_t {
    kDayName1 = 42,       // LOCALE_SDAYNAME1, Monday
    kAbbrevDayName1 = 49, // LOCALE_SABBREVDAYNAME1
    kMonthName1 = 56,     // LOCALE_SMONTHNAME1
    kAbbrevMonthName1 = 68,
    kAm = 40,             // LOCALE_S1159
    kPm = 41,             // LOCALE_S2359
    kTimeSeparator = 30,  // LOCALE_STIME
    kDateSeparator = 29,  // LOCALE_SDATE
    kThousand = 15,       // LOCALE_STHOUSAND
    kDecimal = 14,        // LOCALE_SDECIMAL
    kShortDate = 31,      // LOCALE_SSHORTDATE
    kLeadingZero = 37,    // LOCALE_ITLZERO
    kTimeFormat = 35,     // LOCALE_ITIME
    kMarkPosition = 4101, // LOCALE_ITIMEMARKPOSN
};

constexpr int32_t kTextUnits = 255;
constexpr int32_t kSeparatorUnits = 2;

void Read(WString& out, uint32_t item) {
    out.AssignWide(platform::LocaleText(item, kTextUnits).c_str());
}

char16_t ReadSeparator(uint32_t item) {
    std::u16string text = platform::LocaleText(item, kSeparatorUnits);
    // Only the first unit of a longer separator is kept.
    return text.empty() ? 0 : text[0];
}

// The locale's numeric items, read as the C library's atoi would.
int32_t ReadNumber(uint32_t item) {
    std::u16string text = platform::LocaleText(item, kTextUnits);
    int32_t value = 0;
    size_t i = 0;
    bool negative = i < text.size() && text[i] == u'-';
    if (negative) ++i;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i] - u'0');
    return negative ? -value : value;
}

} // namespace

void LocaleTables::Fill() {
    for (uint32_t i = 0; i < 12; ++i) {
        Read(short_month_names[i], kAbbrevMonthName1 + i);
        Read(long_month_names[i], kMonthName1 + i);
    }
    // The locale counts days from Monday; the tables start with Sunday.
    for (uint32_t i = 0; i < 7; ++i) {
        // Sunday, i = 0, takes k = 6, the last of the seven day items (48 for the long name), and
        // Monday takes k = 0.
        uint32_t k = (i + 6) % 7;
        Read(short_day_names[i], kAbbrevDayName1 + k);
        Read(long_day_names[i], kDayName1 + k);
    }
    Read(am_designator, kAm);
    // A locale with no AM or PM text gets English marks, so neither designator stays empty.
    if (am_designator.length == 0) am_designator.AssignNarrow("am");
    Read(pm_designator, kPm);
    if (pm_designator.length == 0) pm_designator.AssignNarrow("pm");
    time_separator = ReadSeparator(kTimeSeparator);
    date_separator = ReadSeparator(kDateSeparator);
    thousands_separator = ReadSeparator(kThousand);
    decimal_separator = ReadSeparator(kDecimal);
    Read(short_date_format, kShortDate);

    const char* prefix = "";
    const char* suffix = "";
    // Zero means a 12-hour clock, which needs the AMPM mark; a 24-hour locale gets neither prefix
    // nor suffix. A zero mark position and no leading zero give "H:mm:ss AMPM".
    if (ReadNumber(kTimeFormat) == 0) {
        if (ReadNumber(kMarkPosition) != 0)
            prefix = "AMPM ";
        else
            suffix = " AMPM";
    }
    long_time_format.AssignNarrow(prefix);
    long_time_format.AppendNarrow(ReadNumber(kLeadingZero) != 0 ? "HH" : "H");
    long_time_format.AppendNarrow(":mm:ss");
    long_time_format.AppendNarrow(suffix);

    // Built last because it copies both finished formats.
    date_time_format.Copy(short_date_format);
    date_time_format.AppendNarrow(" ");
    date_time_format.Append(long_time_format);
}

LocaleTables& Locale() {
    // Constructed at the first call and shared by every later one.
    static LocaleTables tables;
    return tables;
}

void FillLocaleTables() {
    Locale().Fill();
}

} // namespace zor
