/*
 * Runs small image texts through ParseSections and judges the walk by the project name it leaves
 * in the Runtime. A manifest placed after the part under test acts as a marker: its name appears
 * if the walk got that far, and an empty result means that no manifest value was taken. One test
 * walks a mix of sections and stray tokens, the other a table of odd or broken texts that must
 * still come to an end.
 */
#include "loader/section_loop.h"

#include <gtest/gtest.h>

#include <string>

#include "host/runtime.h"
#include "loader/error_report.h"

namespace zor {
namespace {

// Parses `text` (its final NUL added here) into a fresh Runtime and returns
// the project name that the manifest sections left in the system block.
std::u16string ProjectNameAfterParsing(const std::string& text) {
    ImageBuffer buffer(int32_t(text.size() + 1));
    text.copy(reinterpret_cast<char*>(buffer.data), text.size());
    // string::copy writes no terminator, which is why the buffer is one byte longer than the text.
    buffer.data[text.size()] = 0;
    // The parsers report what they cannot read; these tests only walk.
    SetReportSink([](const WString&) {});
    Runtime runtime;
    ParseSections(runtime, buffer);
    // The sink would outlast this call, so it is taken out again once parsing is done.
    SetReportSink(nullptr);
    // Read without a null check, so texts without a manifest also need a ProjectName that points
    // to a string.
    const WString* name = runtime.system.ProjectName;
    return std::u16string(name->CStr(), size_t(name->length));
}

TEST(SectionLoop, WalksEverySectionAndStrayTokensToTheEnd) {
    // The manifest comes last, so its value shows that the walk got there.
    const std::string image = "stray\r\n"
                              "[MANIFEST]\r\n"
                              "project:name \"First\"\r\n"
                              "[/MANIFEST]\r\n"
                              "[METADATA]\r\n"
                              "class object object 0 System\r\n"
                              "[/METADATA]\r\n"
                              "stray words here\r\n"
                              "[RESOURCE]\r\n"
                              "logo.bin\r\n"
                              "0A0B0C\r\n"
                              "[/RESOURCE]\r\n"
                              "[/SOURCE]\r\n"
                              "[SOURCE]\r\n"
                              "[/SOURCE]\r\n"
                              "[manifest]\r\n"
                              "[MANIFEST]\r\n"
                              "project:name \"Last\"\r\n"
                              "[/MANIFEST]\r\n";
    // A walk that gave up after the first manifest would give First instead.
    EXPECT_EQ(ProjectNameAfterParsing(image), u"Last");
}

TEST(SectionLoop, OddTokenSequencesTerminate) {
    struct Case {
        const char* name;
        std::string text;
        const char16_t* project_name;
    };
    // Open lacks its closing tag and is still taken, while Z, which lacks its line end too, is
    // not. Y stands on the header's own line and is not read as an entry.
    const Case cases[] = {
        {"empty text", "", u""},
        {"header as the last line", "[MANIFEST]\r\n", u""},
        {"header without a line end", "[SOURCE]", u""},
        {"manifest without its closing tag", "[MANIFEST]\r\nproject:name \"Open\"\r\n", u"Open"},
        {"closing tags missing", "[SOURCE]\r\nret\r\n[METADATA]\r\nclass A object 0 X\r\n", u""},
        {"closing tag of another section",
         "[METADATA]\r\n[/SOURCE]\r\n[/METADATA]\r\n[MANIFEST]\r\nproject:name \"R\"\r\n"
         "[/MANIFEST]\r\n",
         u"R"},
        {"resource cut short", "[RESOURCE]\r\nname only\r\n", u""},
        {"only an unknown token", "hello\r\n", u""},
        {"unknown tokens before a section",
         "hello world\r\n[manifest]\r\n[MANIFEST]\r\nproject:name \"X\"\r\n[/MANIFEST]\r\n", u"X"},
        {"header with more on its line", "[MANIFEST] project:name \"Y\"\r\n[/MANIFEST]\r\n", u""},
        {"text without the final line end", "[MANIFEST]\r\nproject:name \"Z\"", u""},
        // An empty token at the top level ends the walk.
        {"empty line between sections",
         "[MANIFEST]\r\n[/MANIFEST]\r\n\r\n[MANIFEST]\r\nproject:name \"Late\"\r\n[/MANIFEST]\r\n",
         u""},
        {"empty first line", "\r\n[MANIFEST]\r\nproject:name \"Late\"\r\n[/MANIFEST]\r\n", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProjectNameAfterParsing(c.text), c.project_name) << c.name;
}

} // namespace
} // namespace zor
