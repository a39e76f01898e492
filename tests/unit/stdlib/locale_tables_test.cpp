/*
 * Checks the locale's names, formats and separators in three ways: rules of shape that do not
 * depend on the locale, the exact values of a build outside Windows, and the tables shared by the
 * process. The first two tests fill a table object of their own. The last one fills the shared
 * tables through FillLocaleTables and compares some entries with a freshly filled object, so it
 * needs no knowledge of the machine's locale.
 */
#include "stdlib/locale_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace zor {
namespace {

// Copies exactly `length` units, so comparisons go by the counted text and not by where a
// terminator stands.
std::u16string Text(const WString& s) {
    return std::u16string(s.CStr(), size_t(s.length));
}

// Holds for every locale: the names exist, the long time format is built from
// the hour element, ":mm:ss" and the optional marker, and the date-time format
// joins the short date and the long time.
TEST(LocaleTables, FilledTablesAreWellFormed) {
    LocaleTables t;
    t.Fill();
    for (int i = 0; i < 12; ++i) {
        EXPECT_GT(t.short_month_names[i].length, 0) << i;
        EXPECT_GT(t.long_month_names[i].length, 0) << i;
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_GT(t.short_day_names[i].length, 0) << i;
        EXPECT_GT(t.long_day_names[i].length, 0) << i;
    }
    EXPECT_GT(t.am_designator.length, 0);
    EXPECT_GT(t.pm_designator.length, 0);
    EXPECT_GT(t.short_date_format.length, 0);

    const std::u16string longTime = Text(t.long_time_format);
    // The six shapes are a one- or two-digit hour, each with no marker, a marker behind or a
    // marker in front. One match is enough.
    const char16_t* shapes[] = {u"H:mm:ss",       u"HH:mm:ss",     u"H:mm:ss AMPM",
                                u"HH:mm:ss AMPM", u"AMPM H:mm:ss", u"AMPM HH:mm:ss"};
    bool known = false;
    for (const char16_t* shape : shapes)
        known = known || longTime == shape;
    EXPECT_TRUE(known);
    EXPECT_EQ(Text(t.date_time_format), Text(t.short_date_format) + u" " + longTime);
}

#ifndef _WIN32
// This build answers with fixed US-English values.
TEST(LocaleTables, PosixLocaleIsUsEnglish) {
    LocaleTables t;
    t.Fill();
    // The entries are references into `t`, so `t` must outlive the array.
    struct Name {
        const WString& entry;
        const char16_t* text;
    };
    const Name names[] = {
        {t.short_month_names[0], u"Jan"},
        {t.long_month_names[0], u"January"},
        {t.short_month_names[11], u"Dec"},
        {t.long_month_names[11], u"December"},
        {t.short_day_names[0], u"Sun"},
        {t.long_day_names[0], u"Sunday"},
        {t.short_day_names[1], u"Mon"},
        {t.long_day_names[1], u"Monday"},
        {t.short_day_names[6], u"Sat"},
        {t.long_day_names[6], u"Saturday"},
        {t.am_designator, u"AM"},
        {t.pm_designator, u"PM"},
        {t.short_date_format, u"M/d/yyyy"},
        {t.long_time_format, u"H:mm:ss AMPM"},
        {t.date_time_format, u"M/d/yyyy H:mm:ss AMPM"},
    };
    for (const Name& n : names)
        EXPECT_EQ(Text(n.entry), n.text);
    EXPECT_EQ(t.date_separator, u'/');
    EXPECT_EQ(t.time_separator, u':');
    EXPECT_EQ(t.decimal_separator, u'.');
    EXPECT_EQ(t.thousands_separator, u',');
}
#endif

TEST(LocaleTables, FillLocaleTablesFillsTheProcessTables) {
    FillLocaleTables();
    FillLocaleTables(); // a second fill replaces, it does not append
    LocaleTables fresh;
    fresh.Fill();
    EXPECT_TRUE(Locale().date_time_format.Equals(fresh.date_time_format));
    // Index 7 is August, since January is entry 0. An entry from the middle would show names
    // shifted by the second fill.
    EXPECT_TRUE(Locale().long_month_names[7].Equals(fresh.long_month_names[7]));
    EXPECT_TRUE(Locale().pm_designator.Equals(fresh.pm_designator));
}

} // namespace
} // namespace zor
