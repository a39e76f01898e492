#include "stdlib/locale_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace zor {
namespace {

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
        EXPECT_GT(t.shortMonthNames[i].length, 0) << i;
        EXPECT_GT(t.longMonthNames[i].length, 0) << i;
    }
    for (int i = 0; i < 7; ++i) {
        EXPECT_GT(t.shortDayNames[i].length, 0) << i;
        EXPECT_GT(t.longDayNames[i].length, 0) << i;
    }
    EXPECT_GT(t.amDesignator.length, 0);
    EXPECT_GT(t.pmDesignator.length, 0);
    EXPECT_GT(t.shortDateFormat.length, 0);

    const std::u16string longTime = Text(t.longTimeFormat);
    const char16_t* shapes[] = {u"H:mm:ss",       u"HH:mm:ss",     u"H:mm:ss AMPM",
                                u"HH:mm:ss AMPM", u"AMPM H:mm:ss", u"AMPM HH:mm:ss"};
    bool known = false;
    for (const char16_t* shape : shapes)
        known = known || longTime == shape;
    EXPECT_TRUE(known);
    EXPECT_EQ(Text(t.dateTimeFormat), Text(t.shortDateFormat) + u" " + longTime);
}

#ifndef _WIN32
// This build answers with fixed US-English values.
TEST(LocaleTables, PosixLocaleIsUsEnglish) {
    LocaleTables t;
    t.Fill();
    struct Name {
        const WString& entry;
        const char16_t* text;
    };
    const Name names[] = {
        {t.shortMonthNames[0], u"Jan"},
        {t.longMonthNames[0], u"January"},
        {t.shortMonthNames[11], u"Dec"},
        {t.longMonthNames[11], u"December"},
        {t.shortDayNames[0], u"Sun"},
        {t.longDayNames[0], u"Sunday"},
        {t.shortDayNames[1], u"Mon"},
        {t.longDayNames[1], u"Monday"},
        {t.shortDayNames[6], u"Sat"},
        {t.longDayNames[6], u"Saturday"},
        {t.amDesignator, u"AM"},
        {t.pmDesignator, u"PM"},
        {t.shortDateFormat, u"M/d/yyyy"},
        {t.longTimeFormat, u"H:mm:ss AMPM"},
        {t.dateTimeFormat, u"M/d/yyyy H:mm:ss AMPM"},
    };
    for (const Name& n : names)
        EXPECT_EQ(Text(n.entry), n.text);
    EXPECT_EQ(t.dateSeparator, u'/');
    EXPECT_EQ(t.timeSeparator, u':');
    EXPECT_EQ(t.decimalSeparator, u'.');
    EXPECT_EQ(t.thousandsSeparator, u',');
}
#endif

TEST(LocaleTables, FillLocaleTablesFillsTheProcessTables) {
    FillLocaleTables();
    FillLocaleTables(); // a second fill replaces, it does not append
    LocaleTables fresh;
    fresh.Fill();
    EXPECT_TRUE(Locale().dateTimeFormat.Equals(fresh.dateTimeFormat));
    EXPECT_TRUE(Locale().longMonthNames[7].Equals(fresh.longMonthNames[7]));
    EXPECT_TRUE(Locale().pmDesignator.Equals(fresh.pmDesignator));
}

} // namespace
} // namespace zor
