/*
 * Checks a Runtime from its construction to the end of a load. The plain tests look at the system
 * block's first values and fixed offsets, at the pointer to the current runtime, and at how an
 * image path is taken from a command line. The fixture tests fill the locale tables, call Load and
 * then read the reports from a watch. An empty source loads from the executable itself and a path
 * loads from a file; Load returns true in each case here, even after reports.
 */
#include "host/runtime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "interop/global_registry.h"
#include "loader/container.h"
#include "platform/files.h"
#include "platform/module.h"
#include "stdlib/locale_tables.h"
#include "tests/unit/vm/report_watch.h"

namespace zor {
namespace {

std::u16string Text(const WString* s) {
    return std::u16string(s->CStr(), size_t(s->length));
}

TEST(Runtime, SystemBlockAfterConstruction) {
    Runtime runtime;
    const SystemBlock& s = runtime.system;
    EXPECT_TRUE(s.ErrorReporting);
    EXPECT_FALSE(s.ExeMode);
    EXPECT_FALSE(runtime.loaded);
    EXPECT_EQ(s.Date, 40393.0);
    EXPECT_EQ(s.ProjectDate, 0.0);
    EXPECT_EQ(s.CmdShow, 0);
    EXPECT_EQ(s.LoadingTime, 0);
    ASSERT_NE(s.Version, nullptr);
    EXPECT_EQ(Text(s.Version), u"3.4.0.0");
    WString* const empties[] = {s.ProjectName, s.ProjectTitle, s.ProjectCompany, s.ProjectVersion,
                                s.ExeName,     s.FileName,     s.CmdLine};
    // Together with Version these make eight strings, and the loops compare 7 + 21 = 28 pairs of
    // them: with a shared string, a change to one field would show in another.
    for (size_t i = 0; i < std::size(empties); ++i) {
        ASSERT_NE(empties[i], nullptr) << i;
        EXPECT_EQ(empties[i]->length, 0) << i;
    }
    // Eight distinct strings.
    for (size_t i = 0; i < std::size(empties); ++i) {
        EXPECT_NE(empties[i], s.Version);
        for (size_t j = i + 1; j < std::size(empties); ++j)
            EXPECT_NE(empties[i], empties[j]);
    }
}

TEST(Runtime, SystemBlockIsTheGlobalSystem) {
    Runtime runtime;
    ASSERT_NE(runtime.globals, nullptr);
    EXPECT_EQ(runtime.globals->Get(u"System"), &runtime.system);
    // Programs read the block by offset: Date at 56, Version at 64.
    const char* block = reinterpret_cast<const char*>(runtime.globals->Get(u"System"));
    // These reads go past the C++ names, so moving a field of SystemBlock fails here even when the
    // tests by name still pass.
    EXPECT_EQ(*reinterpret_cast<const double*>(block + 56), 40393.0);
    EXPECT_EQ(Text(*reinterpret_cast<WString* const*>(block + 64)), u"3.4.0.0");
    EXPECT_EQ(*reinterpret_cast<const bool*>(block + 0), true);
}

TEST(Runtime, CurrentRuntimeLastsForTheRuntimesLife) {
    // No Runtime may be alive from an earlier test, or this first check fails. The inner scope
    // ends the one made here before the last check.
    EXPECT_EQ(CurrentRuntime(), nullptr);
    {
        Runtime runtime;
        EXPECT_EQ(CurrentRuntime(), &runtime);
    }
    EXPECT_EQ(CurrentRuntime(), nullptr);
}

// One pair of double quotes around the whole command line, blanks around
// allowed, is taken off the path; any other command line that contains ".zor"
// is the path unchanged.
TEST(Runtime, ImageFileOfTheCommandLine) {
    struct Case {
        const char16_t* commandLine;
        const char16_t* path; // null: no image file
    };
    // Quotes come off only as one pair at both ends: "a" "b.zor" also begins and ends with a quote
    // but has others between, so it stays whole. The extension is compared with case, so .ZOR
    // gives no path.
    const Case cases[] = {
        {u"prog.zor", u"prog.zor"},
        {u"\"Z:\\tmp\\sp ace\\prog.zor\"", u"Z:\\tmp\\sp ace\\prog.zor"},
        {u" \t\"sp ace.zor\"  ", u"sp ace.zor"},
        {u"\".zor\"", u".zor"},
        {u"\"prog.zor", u"\"prog.zor"},
        {u"prog.zor\"", u"prog.zor\""},
        {u"\"a\" \"b.zor\"", u"\"a\" \"b.zor\""},
        {u"\"prog.zor\" -x", u"\"prog.zor\" -x"},
        {u" prog.zor ", u" prog.zor "},
        {u"\"prog.ZOR\"", nullptr},
        {u"\"\"", nullptr},
        {u"", nullptr},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WString commandLine, path;
        commandLine.AssignWide(cases[i].commandLine);
        // A value set beforehand shows that a failed call leaves `path` alone.
        path.AssignWide(u"untouched");
        EXPECT_EQ(ImageFileOf(commandLine, path), cases[i].path != nullptr);
        EXPECT_EQ(Text(&path), cases[i].path ? cases[i].path : u"untouched");
    }
}

class RuntimeLoadTest : public ::testing::Test {
  protected:
    void SetUp() override { FillLocaleTables(); }
    test::ReportWatch watch;
};

// The test executable carries no "BIN" resource.
TEST_F(RuntimeLoadTest, EmptySourceReportsTheMissingResource) {
    Runtime runtime;
    WString source;
    // The failure is reported twice, first that the resource is not found and then that loading it
    // failed, yet Load returns true and `loaded` is set.
    EXPECT_TRUE(runtime.Load(source));
    const auto& boxes = test::ReportWatch::Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text,
              u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\nResource not found!'BIN'");
    EXPECT_EQ(boxes[1].text, u"\r\n[Zor Error]:Err <11>\r\nZor Loading Error!\r\n"
                             u"Resource loading error found!'BIN'");
    EXPECT_EQ(boxes[0].title, u"Zor Runtime Error");
    EXPECT_FALSE(test::ReportFiles().empty());

    const SystemBlock& s = runtime.system;
    EXPECT_TRUE(s.ExeMode);
    EXPECT_EQ(Text(s.ExeName), platform::ExecutablePath());
    // The path names the running file, whatever characters its folders have.
    std::FILE* exe = platform::OpenFile(s.ExeName->CStr(), "rb");
    EXPECT_NE(exe, nullptr);
    if (exe) std::fclose(exe);
    EXPECT_EQ(Text(s.FileName), Text(s.ExeName));
    EXPECT_NE(s.FileName, s.ExeName); // a copy in its own string
    EXPECT_GE(s.LoadingTime, 0);
    EXPECT_TRUE(runtime.loaded);
}

TEST_F(RuntimeLoadTest, SwitchedOffReportingLoadsSilently) {
    Runtime runtime;
    runtime.system.ErrorReporting = false;
    WString source;
    EXPECT_TRUE(runtime.Load(source));
    EXPECT_TRUE(test::ReportWatch::Boxes().empty());
    EXPECT_TRUE(test::ReportFiles().empty());
}

TEST_F(RuntimeLoadTest, FileSourceSetsFileName) {
    const std::filesystem::path image = test::ScratchPath(u"runtime_load.zor");
    // The 47 counts the zero byte written at the end of the literal: 12 + 21 + 13 for the three
    // lines with their breaks, and 1. If the text grows and the count does not, the check below
    // fails.
    const std::string text("[MANIFEST]\r\nproject:name \"Demo\"\r\n[/MANIFEST]\r\n\0", 47);
    ASSERT_EQ(text.back(), '\0');
    ASSERT_EQ(CompressToFile(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
                             image.u16string().c_str()),
              0);
    const std::filesystem::path missing = test::ScratchPath(u"runtime_missing.zor");
    // A file left by an earlier run would make this path readable.
    std::filesystem::remove(missing);
    struct Case {
        std::filesystem::path path;
        const char16_t* project_name;
    };
    // An image file that cannot be read loads as an empty image, unreported.
    const Case cases[] = {{image, u"Demo"}, {missing, u""}};
    for (const Case& c : cases) {
        Runtime runtime;
        WString source;
        source.AssignWide(c.path.u16string().c_str());
        EXPECT_TRUE(runtime.Load(source)) << c.path.u8string();
        EXPECT_FALSE(runtime.system.ExeMode);
        EXPECT_EQ(Text(runtime.system.FileName), c.path.u16string());
        EXPECT_EQ(Text(runtime.system.ExeName), platform::ExecutablePath());
        EXPECT_EQ(Text(runtime.system.ProjectName), c.project_name);
        EXPECT_TRUE(test::ReportWatch::Boxes().empty());
    }
    std::filesystem::remove(image);
}

} // namespace
} // namespace zor
