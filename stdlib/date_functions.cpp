// Dates, times, the clock and date formatting.
#include <cmath>
#include <cstring>

#include "platform/clock.h"
#include "stdlib/date_format.h"
#include "stdlib/date_time.h"
#include "stdlib/load_timer.h"
#include "stdlib/locale_tables.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

void Now(StdArgs& call) {
    call.stack.PushDouble(CurrentSerial());
}

void CurrentDate(StdArgs& call) {
    platform::LocalTime now = platform::CurrentLocalTime();
    double date = 0.0;
    EncodeDateParts(now.year, now.month, now.day, &date);
    call.stack.PushDouble(date);
}

void CurrentTime(StdArgs& call) {
    platform::LocalTime now = platform::CurrentLocalTime();
    double time = 0.0;
    EncodeTimeParts(now.hour, now.minute, now.second, now.millisecond, &time);
    call.stack.PushDouble(time);
}

void EncodeDate(StdArgs& call) {
    double serial;
    EncodeDateParts(call.Int(0), call.Int(1), call.Int(2), &serial);
    call.stack.PushDouble(serial);
}

void EncodeTime(StdArgs& call) {
    double fraction;
    EncodeTimeParts(call.Int(0), call.Int(1), call.Int(2), call.Int(3), &fraction);
    call.stack.PushDouble(fraction);
}

// Two bytes into the program's variable; the bytes after them stay. A null
// address is skipped, so a part the program does not want costs nothing.
void Store16(uint32_t address, uint16_t value) {
    if (address) std::memcpy(reinterpret_cast<void*>(uintptr_t(address)), &value, sizeof value);
}

void DecodeDate(StdArgs& call) {
    DateParts parts = DecodeDateParts(call.Double(0));
    Store16(call.Pointer(1), parts.year);
    Store16(call.Pointer(2), parts.month);
    Store16(call.Pointer(3), parts.day);
}

void DecodeTime(StdArgs& call) {
    TimeParts parts = DecodeTimeParts(call.Double(0));
    Store16(call.Pointer(1), parts.hour);
    Store16(call.Pointer(2), parts.minute);
    Store16(call.Pointer(3), parts.second);
    Store16(call.Pointer(4), parts.millisecond);
}

int32_t Year(double serial) {
    return DecodeDateParts(serial).year;
}
int32_t Month(double serial) {
    return DecodeDateParts(serial).month;
}
int32_t Day(double serial) {
    return DecodeDateParts(serial).day;
}
int32_t Hour(double serial) {
    return DecodeTimeParts(serial).hour;
}
int32_t Minute(double serial) {
    return DecodeTimeParts(serial).minute;
}
int32_t Second(double serial) {
    return DecodeTimeParts(serial).second;
}

// Monday 0 to Saturday 5, Sunday -1. The modulo is floored so that dates
// before year 1 keep the same cycle.
int32_t Weekday(double serial) {
    int32_t day = ToDateStamp(serial).day;
    return (day % 7 + 7) % 7 - 1;
}

// Day number of 1 January of a year from 1 on.
int32_t NewYearDay(int32_t year) {
    int32_t p = year - 1;
    return p * 365 + p / 4 - p / 100 + p / 400 + 1;
}

// Monday 1 to Sunday 7; day 1 (1 January of year 1) is a Monday.
int32_t IsoWeekday(int32_t day) {
    int32_t r = day % 7;
    return r == 0 ? 7 : r;
}

// ISO 8601: weeks start on Monday, week 1 holds the year's first Thursday.
int32_t IsoWeek(int32_t day, int32_t year) {
    int32_t newYear = NewYearDay(year);
    int32_t w1 = IsoWeekday(newYear);
    int32_t d = day - newYear + 1;
    int32_t n = w1 >= 5 ? d + w1 - 8 : d + w1 - 1;
    // Year 1 starts on a Monday, so this never reaches back before it.
    if (n < 1) return IsoWeek(newYear - 1, year - 1);
    int32_t week = n / 7 + (n % 7 != 0 ? 1 : 0);
    if (week > 52) {
        int32_t lastDay = IsLeapYear(uint16_t(year)) ? w1 % 7 + 1 : w1;
        if (lastDay <= 3) week = 1;
    }
    return week;
}

// 0 outside the years 1 to 9999, whose decoded year would not be the
// serial's own.
int32_t Week(double serial) {
    int32_t year = DecodeDateParts(serial).year;
    if (year < 1 || year > 9999) return 0;
    return IsoWeek(ToDateStamp(serial).day, year);
}

template <int32_t (*Part)(double)> void PartOf(StdArgs& call) {
    call.stack.PushInt(Part(call.Double(0)));
}

void IsLeapYearOf(StdArgs& call) {
    call.stack.PushBool(IsLeapYear(uint16_t(call.Int(0))));
}

// 0 for a month outside 1 to 12.
void DaysInMonthOf(StdArgs& call) {
    int32_t year = call.Int(0), month = call.Int(1);
    call.stack.PushInt(month >= 1 && month <= 12 ? DaysInMonth(uint16_t(year), uint16_t(month))
                                                 : 0);
}

template <int32_t DaysPerStep> void IncDays(StdArgs& call) {
    call.stack.PushDouble(call.Double(0) + double(DaysPerStep) * call.Int(1));
}

// At or below 0.0 the time of day grows as the serial falls, so the units
// are subtracted there.
template <int32_t UnitsPerDay> void IncUnits(StdArgs& call) {
    double serial = call.Double(0);
    int32_t n = call.Int(1);
    double k = UnitsPerDay;
    call.stack.PushDouble(serial > 0 ? (serial * k + n) / k : (serial * k - n) / k);
}

// The day is clipped to the target month's length; the time of day is
// dropped. 0.0 when the year leaves 1 to 9999 or the serial lies before
// year 1 (it has no month to count from).
double AddMonths(double serial, int64_t n) {
    DateParts parts = DecodeDateParts(serial);
    if (parts.month == 0) return 0.0;
    int64_t month = parts.month + n % 12;
    int64_t year = parts.year + n / 12;
    if (month < 1 || month > 12) {
        year += n >= 0 ? 1 : -1;
        month += n >= 0 ? -12 : 12;
    }
    if (year < 1 || year > 9999) return 0.0;
    int32_t length = DaysInMonth(uint16_t(year), uint16_t(month));
    double result;
    EncodeDateParts(int32_t(year), int32_t(month), parts.day < length ? parts.day : length,
                    &result);
    return result;
}

template <int32_t MonthsPerStep> void IncMonths(StdArgs& call) {
    call.stack.PushDouble(AddMonths(call.Double(0), int64_t(MonthsPerStep) * call.Int(1)));
}

void DateOf(StdArgs& call) {
    call.stack.PushDouble(std::floor(call.Double(0)));
}

void TimeOf(StdArgs& call) {
    double serial = call.Double(0);
    call.stack.PushDouble(serial - std::floor(serial));
}

void TimerStart(StdArgs& call) {
    LoadTimer* timer = new LoadTimer;
    timer->Start();
    call.stack.PushPointer(timer);
}

void TimerStop(StdArgs& call) {
    LoadTimer* timer = call.PointerTo<LoadTimer>(0);
    if (!timer) RaiseRuntimeError("TimerStop: the timer is null");
    int32_t elapsed = timer->Stop();
    delete timer;
    call.stack.PushInt(elapsed);
}

// The locale's formats are not on the stack, so the text goes straight into
// the result slot.
template <WString LocaleTables::*Format> void FormatWithLocale(StdArgs& call) {
    double serial = call.Double(0);
    const LocaleTables& locale = Locale();
    const WString& format = locale.*Format;
    FormatDateTimeText(locale, format.CStr(), format.length, serial,
                       call.stack.PushScalar(kTagString).text);
}

// The pattern lives in the slot that the result takes, so it is formatted
// apart first.
void FormatDateTime(StdArgs& call) {
    const WString& pattern = call.String(0);
    WString text;
    FormatDateTimeText(Locale(), pattern.CStr(), pattern.length, call.Double(1), text);
    call.stack.PushString(text);
}

// An index outside the table gives an empty string.
template <int32_t Count, WString (LocaleTables::*Names)[Count]> void Name(StdArgs& call) {
    int32_t index = call.Int(0);
    if (index >= 0 && index < Count)
        call.stack.PushString((Locale().*Names)[index]);
    else
        call.stack.PushString(u"");
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("Now", "", 'd', Now),
    ZOR_STD_ROW("CurrentDate", "", 'd', CurrentDate),
    ZOR_STD_ROW("CurrentTime", "", 'd', CurrentTime),
    ZOR_STD_ROW("EncodeDate", "iii", 'd', EncodeDate),
    ZOR_STD_ROW("EncodeTime", "iiii", 'd', EncodeTime),
    ZOR_STD_ROW("DecodeDate", "dppp", '-', DecodeDate),
    ZOR_STD_ROW("DecodeTime", "dpppp", '-', DecodeTime),
    ZOR_STD_ROW("YearOf", "d", 'i', PartOf<Year>),
    ZOR_STD_ROW("MonthOf", "d", 'i', PartOf<Month>),
    ZOR_STD_ROW("DayOf", "d", 'i', PartOf<Day>),
    ZOR_STD_ROW("HourOf", "d", 'i', PartOf<Hour>),
    ZOR_STD_ROW("MinuteOf", "d", 'i', PartOf<Minute>),
    ZOR_STD_ROW("SecondOf", "d", 'i', PartOf<Second>),
    ZOR_STD_ROW("DayOfWeek", "d", 'i', PartOf<Weekday>),
    ZOR_STD_ROW("WeekOf", "d", 'i', PartOf<Week>),
    ZOR_STD_ROW("IsLeapYear", "i", 'b', IsLeapYearOf),
    ZOR_STD_ROW("DaysInMonth", "ii", 'i', DaysInMonthOf),
    ZOR_STD_ROW("IncDay", "di", 'd', IncDays<1>),
    ZOR_STD_ROW("IncWeek", "di", 'd', IncDays<7>),
    ZOR_STD_ROW("IncHour", "di", 'd', IncUnits<24>),
    ZOR_STD_ROW("IncMinute", "di", 'd', IncUnits<1440>),
    ZOR_STD_ROW("IncSecond", "di", 'd', IncUnits<86400>),
    ZOR_STD_ROW("IncMilliSecond", "di", 'd', IncUnits<86400000>),
    ZOR_STD_ROW("IncMonth", "di", 'd', IncMonths<1>),
    ZOR_STD_ROW("IncYear", "di", 'd', IncMonths<12>),
    ZOR_STD_ROW("DateOf", "d", 'd', DateOf),
    ZOR_STD_ROW("TimeOf", "d", 'd', TimeOf),
    ZOR_STD_ROW("TimerStart", "", 'p', TimerStart),
    ZOR_STD_ROW("TimerStop", "p", 'i', TimerStop),
    ZOR_STD_ROW("DateToStr", "d", 's', FormatWithLocale<&LocaleTables::short_date_format>),
    ZOR_STD_ROW("TimeToStr", "d", 's', FormatWithLocale<&LocaleTables::long_time_format>),
    ZOR_STD_ROW("DateTimeToStr", "d", 's', FormatWithLocale<&LocaleTables::date_time_format>),
    ZOR_STD_ROW("FormatDateTime", "sd", 's', FormatDateTime),
    ZOR_STD_ROW("ShortMonthName", "i", 's', Name<12, &LocaleTables::short_month_names>),
    ZOR_STD_ROW("LongMonthName", "i", 's', Name<12, &LocaleTables::long_month_names>),
    ZOR_STD_ROW("ShortDayName", "i", 's', Name<7, &LocaleTables::short_day_names>),
    ZOR_STD_ROW("LongDayName", "i", 's', Name<7, &LocaleTables::long_day_names>),
};

} // namespace

StdFamily DateFunctions() {
    return Family(kEntries);
}

} // namespace zor
