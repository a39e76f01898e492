/*
 * Checks error reports from their text to what the user gets: the message built from code and
 * text, the file name made of date digits, and the box and UTF-8 file that one ReportError call
 * produces. The fixtures fill the locale tables first, and a ReportWatch records the boxes so that
 * tests can count them and read the files back. Date format, report services and path base are
 * shared by the whole process, so a test that changes one has to put it back.
 */
#include "loader/error_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "host/runtime.h"
#include "stdlib/date_time.h"
#include "stdlib/locale_tables.h"
#include "tests/unit/vm/report_watch.h"

namespace zor {
namespace {

// Copies by the stored length instead of stopping at a terminator, so a wrong length shows up in a
// comparison.
std::u16string Text(const WString& s) {
    return std::u16string(s.CStr(), size_t(s.length));
}

// The code chooses the lines between the "Err" line and the text: 11 adds one, 10 adds two.
TEST(ErrorReport, BuildReportMessage) {
    struct Case {
        int32_t code;
        const char* narrow; // null: use wide
        const char16_t* wide;
        std::u16string expected;
    };
    const Case cases[] = {
        {11, "Resource not found!'BIN'", nullptr,
         u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\nResource not found!'BIN'"},
        {10, "Undefined base class <A> for <B>", nullptr,
         u"\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\n"
         u"Undefined base class <A> for <B>"},
        {10, nullptr, u"caf\u00E9 \u65E5",
         u"\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\ncaf\u00E9 \u65E5"},
        // Other codes have no extra line.
        {12, "text", nullptr, u"\r\n[Zor Error]:Err <12>\r\ntext"},
        {0, nullptr, u"text", u"\r\n[Zor Error]:Err <0>\r\ntext"},
        {-1, "text", nullptr, u"\r\n[Zor Error]:Err <-1>\r\ntext"},
        // 8-bit text is widened byte by byte.
        {11, "\xE9\xFF", nullptr,
         u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\n\u00E9\u00FF"},
        {11, "", nullptr, u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\n"},
        {10, nullptr, u"", u"\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        WString out;
        // Starts with old content to show that the message replaces what the string held and is
        // not appended to it.
        out.AssignNarrow("old");
        // The third argument has to match the pointer: false for char text, true for char16_t
        // text.
        if (c.narrow)
            BuildReportMessage(c.code, c.narrow, false, out);
        else
            BuildReportMessage(c.code, c.wide, true, out);
        EXPECT_EQ(Text(out), c.expected) << "case " << i;
    }
}

// The process tables with a date-time format of the test's choosing; the
// Runtime registers the date formatting that the report uses.
class ReportFileNameTest : public ::testing::Test {
  protected:
    Runtime runtime;

    // The tables must be filled before the format is saved, or TearDown would put back a value
    // from before the fill.
    void SetUp() override {
        FillLocaleTables();
        saved.Copy(Locale().date_time_format);
    }
    // The format belongs to the process, so one left behind by a test would change the file names
    // of later reports.
    void TearDown() override { Locale().date_time_format.Copy(saved); }

  private:
    WString saved;
};

// The name keeps just the digits of the formatted date and drops separators, day and month names
// and AM/PM. With "M/d/yyyy H:mm:ss AMPM", 14:05:09 on 3 August 2010 gives 8, 3, 2010, 2, 05, 09,
// joined as 83201020509. A format of names alone leaves no digits, and the name then ends in
// "_error_.txt".
TEST_F(ReportFileNameTest, DigitsOfTheDefaultDateTimeFormat) {
    double date = 0, time = 0;
    ASSERT_TRUE(EncodeDateParts(2010, 8, 3, &date));
    ASSERT_TRUE(EncodeTimeParts(14, 5, 9, 0, &time));
    struct Case {
        const char* format;
        std::u16string name;
    };
    const Case cases[] = {
        // 8/3/2010 2:05:09 PM
        {"M/d/yyyy H:mm:ss AMPM", u"C:\\apps\\zor.exe_error_83201020509.txt"},
        // 03.08.2010 14:05:09: day, month, year, hours, minutes, seconds
        {"dd.MM.yyyy HH:mm:ss", u"C:\\apps\\zor.exe_error_03082010140509.txt"},
        {"yyyy-mm-dd hh:nn:ss.zzz", u"C:\\apps\\zor.exe_error_20100803140509000.txt"},
        {"dddd, mmmm", u"C:\\apps\\zor.exe_error_.txt"},
        {"", u"C:\\apps\\zor.exe_error_.txt"},
    };
    for (const Case& c : cases) {
        Locale().date_time_format.AssignNarrow(c.format);
        // Date and time are added into one value, whole days plus the fraction of a day.
        EXPECT_EQ(ReportFileName(u"C:\\apps\\zor.exe", date + time), c.name) << c.format;
    }
}

// Tests here count boxes and files, mostly without clearing them first, so they depend on starting
// with none.
class ReportErrorTest : public ::testing::Test {
  protected:
    void SetUp() override { FillLocaleTables(); }
    test::ReportWatch watch;
};

// The same text goes out in two encodings: UTF-16 in the box, and UTF-8 after a byte order mark in
// the file. The narrow byte E9 is widened to U+00E9 for the box and so becomes the two bytes C3 A9
// in the file.
TEST_F(ReportErrorTest, ShowsOneBoxAndWritesTheFile) {
    struct Case {
        int32_t code;
        const char* narrow; // null: use wide
        const char16_t* wide;
        std::u16string box_text;
        std::string file_bytes; // after the byte order mark, no line break added
    };
    const Case cases[] = {
        {11, "Resource not found!'BIN'", nullptr,
         u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\nResource not found!'BIN'",
         "\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\nResource not found!'BIN'"},
        {10, nullptr, u"caf\u00E9 \u65E5",
         u"\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\ncaf\u00E9 \u65E5",
         "\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\n"
         "caf\xC3\xA9 \xE6\x97\xA5"},
        {11, "\xE9", nullptr, u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\n\u00E9",
         "\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\n\xC3\xA9"},
    };
    const std::u16string prefix = test::ExePath().filename().u16string() + u"_error_";
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        // Both are cleared for each case. Besides spoiling the counts, a file left from the same
        // second would push the next one to a name with a copy number, whose underscore fails the
        // digits check below.
        test::RemoveReportFiles();
        test::ReportWatch::Boxes().clear();
        if (c.narrow)
            ReportError(c.code, c.narrow, false);
        else
            ReportError(c.code, c.wide, true);

        const auto& boxes = test::ReportWatch::Boxes();
        // Stops the test here on a wrong count, because the next lines index the first box.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.box_text);
        EXPECT_EQ(boxes[0].title, u"Zor Runtime Error");

        // "<exe>_error_<digits>.txt" beside the executable.
        const auto files = test::ReportFiles();
        ASSERT_EQ(files.size(), 1u);
        const std::u16string name = files[0].filename().u16string();
        // Cuts out what lies between the prefix and the four characters of ".txt". The real clock
        // supplies these digits, so the checks ask only that there are some and that nothing else
        // is among them.
        const std::u16string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        EXPECT_FALSE(digits.empty());
        EXPECT_EQ(digits.find_first_not_of(u"0123456789"), std::u16string::npos)
            << files[0].filename().u8string();
        EXPECT_EQ(test::ReadAll(files[0]), "\xEF\xBB\xBF" + c.file_bytes);
    }
}

// A second report straight after the first, with the same code, is neither merged with it nor
// dropped.
TEST_F(ReportErrorTest, EveryReportHasItsOwnBox) {
    ReportError(10, "first", false);
    ReportError(10, "second", false);
    auto& boxes = test::ReportWatch::Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].text,
              u"\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\nsecond");
}

// Reports within one second share their date digits: each later one takes
// the next free copy number, and no file is ever replaced. A name that
// cannot be created for another reason ends the search.
TEST_F(ReportErrorTest, AReportNeverReplacesAnEarlierOne) {
    Runtime runtime; // its end registers the usual clock and format again
    // A fixed clock and a fixed date text make the file name predictable and keep the three
    // reports in the same second. The formatter ignores its argument; "1/4/2027 10:30:00" yields
    // the digits 142027103000.
    RegisterReportServices({nullptr, [] { return 46391.4375; },
                            [](double, WString& out) { out.AssignNarrow("1/4/2027 10:30:00"); }});
    ReportError(10, "first", false);
    ReportError(10, "second", false);
    ReportError(11, "third", false);
    const std::filesystem::path exe = test::ExePath();
    const std::string stem = exe.filename().string() + "_error_142027103000";
    struct Expected {
        std::string name;
        std::string text;
    };
    const Expected expected[] = {
        {stem + ".txt", "\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\nfirst"},
        {stem + "_2.txt", "\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\nsecond"},
        {stem + "_3.txt", "\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\nthird"},
    };
    // Copy numbers start at 2, as the first file has none. The count also shows that no file came
    // up beyond the expected three.
    EXPECT_EQ(test::ReportFiles().size(), std::size(expected));
    for (const Expected& file : expected)
        EXPECT_EQ(test::ReadAll(exe.parent_path() / file.name), "\xEF\xBB\xBF" + file.text)
            << file.name;

    // A file cannot be created in a folder that does not exist. The box must still appear, making
    // four, while the number of files stays at three.
    SetReportPathBase((exe.parent_path() / "no such folder" / "zor.exe").u16string());
    ReportError(10, "lost", false);
    // The path base outlives the test, so it is set again before later reports could be sent to
    // the missing folder.
    SetReportPathBase(u"");
    EXPECT_EQ(test::ReportWatch::Boxes().size(), 4u);
    EXPECT_EQ(test::ReportFiles().size(), std::size(expected));
}

// The switch is a field of the runtime's system object, yet the free function ReportError obeys
// it, for narrow and wide text alike. It suppresses the box and the file together.
TEST_F(ReportErrorTest, SwitchedOffReportingShowsAndWritesNothing) {
    Runtime runtime;
    runtime.system.ErrorReporting = false;
    ReportError(11, "Resource not found!'BIN'", false);
    ReportError(10, u"wide", true);
    EXPECT_TRUE(test::ReportWatch::Boxes().empty());
    EXPECT_TRUE(test::ReportFiles().empty());

    // The switch is read at each report. The two held back earlier are not made up for: only the
    // third one yields a box and a file.
    runtime.system.ErrorReporting = true;
    ReportError(11, "now", false);
    EXPECT_EQ(test::ReportWatch::Boxes().size(), 1u);
    EXPECT_EQ(test::ReportFiles().size(), 1u);
}

} // namespace
} // namespace zor
