/*
 * Turns a date-time serial into text by reading the pattern from left to right. Run gathers
 * repeats of one unit, lets the letter choose the part and the count choose its form, and appends
 * the result to out. Two flags carry over between runs: after_hour makes the next m mean minutes,
 * and twelveHour, once set, stays set for the rest of the pattern. The serial is decoded only when
 * a part is first needed.
 */
#include "stdlib/date_format.h"

#include <cstdio>

#include "stdlib/date_time.h"

namespace zor {

namespace {

// Longer numeric runs have no defined output; they print as nine digits wide.
constexpr int32_t kMaxDigits = 9;

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

// Letter case counts, and the end is tested before each read because the pattern is bounded by
// length, not by a NUL.
bool StartsWith(const char16_t* p, const char16_t* end, const char* marker) {
    for (; *marker; ++p, ++marker)
        if (p >= end || *p != char16_t(*marker)) return false;
    return true;
}

// Which of the markers AMPM, AM/PM and A/P starts at p: its length, or 0.
int32_t MarkerAt(const char16_t* p, const char16_t* end) {
    if (StartsWith(p, end, "AMPM")) return 4;
    if (StartsWith(p, end, "AM/PM")) return 5;
    if (StartsWith(p, end, "A/P")) return 3;
    return 0;
}

bool MarkerFollows(const char16_t* p, const char16_t* end) {
    for (; p < end; ++p)
        if (MarkerAt(p, end)) return true;
    return false;
}

// One formatting run: the pattern cursor, the parts decoded on first need.
struct Formatter {
    const LocaleTables& locale;
    double serial;
    WString& out;
    bool have_date = false, haveTime = false;
    DateParts date{};
    TimeParts time{};
    bool after_hour = false, twelveHour = false;

    const DateParts& Date() {
        if (!have_date) date = DecodeDateParts(serial), have_date = true;
        return date;
    }
    const TimeParts& Time() {
        if (!haveTime) time = DecodeTimeParts(serial), haveTime = true;
        return time;
    }

    void Unit(char16_t c) { out.AppendUnits(&c, 1); }
    void Text(const WString& text) { out.Append(text); }
    void Number(int32_t value, int32_t digits) {
        // The x is replaced by the width, so two digits give %02i; the cap keeps the width to one
        // character.
        char format[8] = "%0xi";
        format[2] = char('0' + (digits > kMaxDigits ? kMaxDigits : digits));
        char text[24];
        std::snprintf(text, sizeof text, format, value);
        out.AppendNarrow(text);
    }

    void Hour(int32_t count, const char16_t* rest, const char16_t* end) {
        int32_t hour = Time().hour;
        // From noon on, a marker anywhere later in the pattern switches the hour: 15 with hh:nn
        // AM/PM prints as 03.
        if (!twelveHour && hour >= 12 && MarkerFollows(rest, end)) twelveHour = true;
        if (twelveHour) {
            if (hour == 0)
                hour = 12;
            else if (hour > 12)
                hour -= 12;
        }
        Number(hour, count);
        after_hour = true;
    }

    // Day names are indexed from Sunday; dates before year 1 have none.
    void DayName(int32_t count) {
        int32_t index = Date().day_of_week - 1;
        if (index < 0) return;
        Text(count == 3 ? locale.short_day_names[index] : locale.long_day_names[index]);
    }

    // The marker run at p: its designator text; returns the units consumed.
    int32_t Marker(const char16_t* p, const char16_t* end) {
        bool pm = Time().hour >= 12;
        int32_t length = MarkerAt(p, end);
        twelveHour = true;
        switch (length) {
        case 4: Text(pm ? locale.pm_designator : locale.am_designator); break;
        case 5: out.AppendNarrow(pm ? "PM" : "AM"); break;
        case 3: Unit(pm ? u'P' : u'A'); break;
        default: Unit(*p); return 1;
        }
        return length;
    }

    void Run(const char16_t* pattern, const char16_t* end);
};

void Formatter::Run(const char16_t* p, const char16_t* end) {
    while (p < end) {
        char16_t c = *p;
        // Either quote mark closes the text, whichever opened it; unclosed text runs to the end of
        // the pattern.
        if (c == u'\'' || c == u'"') {
            const char16_t* q = ++p;
            while (q < end && *q != u'\'' && *q != u'"')
                ++q;
            out.AppendUnits(p, int32_t(q - p));
            p = q < end ? q + 1 : q;
            continue;
        }
        int32_t count = 1;
        while (p + count < end && p[count] == c)
            ++count;
        const char16_t* rest = p + count;
        switch (Lower(c)) {
        case u'/':
            // A locale separator of zero prints nothing.
            if (locale.date_separator) Unit(locale.date_separator);
            count = 1;
            break;
        case u':':
            if (locale.time_separator) Unit(locale.time_separator);
            count = 1;
            break;
        case u'y':
            // The year 2007 gives 07 for y and yy, 2007 for yyy and yyyy, and 02007 for yyyyy.
            if (count <= 2)
                Number(Date().year % 100, 2);
            else
                Number(Date().year, count < 4 ? 4 : count);
            break;
        case u'm':
            // Separators leave after_hour set, so in hh:mm the m means minutes; clearing it makes
            // a later m the month again.
            if (after_hour) {
                Number(Time().minute, count);
                after_hour = false;
            } else if (count <= 2) {
                Number(Date().month, count);
            } else {
                const WString* names =
                    count == 3 ? locale.short_month_names : locale.long_month_names;
                // Month 0, from a serial before year 1, has no name and would index before the
                // table.
                if (Date().month >= 1) Text(names[Date().month - 1]);
            }
            break;
        case u'd':
            if (count <= 2)
                Number(Date().day, count);
            else if (count <= 4)
                DayName(count);
            break;
        case u'h': Hour(count, rest, end); break;
        case u'n':
            Number(Time().minute, count);
            after_hour = false;
            break;
        case u's': Number(Time().second, count); break;
        // Three digits whatever the length of the run: 5 milliseconds print as 005.
        case u'z': Number(Time().millisecond, 3); break;
        case u'a':
            // A run of two, or of more than four, prints nothing.
            if (count == 1)
                count = Marker(p, end);
            else if (count == 3 || count == 4)
                DayName(count);
            break;
        default:
            out.AppendUnits(p, 1);
            count = 1;
            break;
        }
        p += count;
    }
}

} // namespace

void FormatDateTimeText(const LocaleTables& locale, const char16_t* pattern, int32_t n,
                        double serial, WString& out) {
    // The pattern is read after this, so it must not lie in out.
    out.Clear();
    Formatter formatter{locale, serial, out};
    formatter.Run(pattern, pattern + n);
}

} // namespace zor
