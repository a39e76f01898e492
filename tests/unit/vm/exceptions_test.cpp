// Exception dispatch: handlers in the same method and in callers, runtime
// errors as exceptions, the report of an unhandled error, and the limits.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "loader/tables.h"
#include "objects/object.h"
#include "platform/message_box.h"
#include "tests/unit/support/failing_callback.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/exceptions.h"
#include "vm/frame.h"

namespace zor {
namespace {

using test::LoadedImage;

// Puts the SDK's class metadata and methods ahead of the test's source. Line numbers in reports
// count the combined text, so tests look them up instead of writing them down.
LoadedImage Program(const std::string& source) {
    return LoadedImage::Zasm("[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
                             "include \"sdk/system_methods.zasm\"\n" +
                             source + "[/SOURCE]\n");
}

// Keeps the exception in local 4 for the test to read: WinMain hands it out
// through CSystem.LoadingTime.
const char kKeep[] = "ldvptr 4\nldstr \"System\"\ncallstd global_get\nstpptr CSystem.LoadingTime\n";

// A null string reads as empty, which lets callers pass a field that was never set. Each character
// is cut to one byte, enough for the plain ASCII texts compared here.
std::string Text(const WString* s) {
    std::string out;
    for (int32_t i = 0; s && i < s->length; ++i)
        out += char(s->buffer[i]);
    return out;
}

// Reads the string pointer stored at a byte offset within an object. In an exception, the tests
// find the message at 4, the trace at 8 and the class name at 12, so a change to that layout has
// to be carried over to them.
const WString* Field(const void* object, int32_t offset) {
    const WString* s;
    std::memcpy(&s, static_cast<const uint8_t*>(object) + offset, sizeof s);
    return s;
}

// The exception WinMain kept; it is destroyed with the fixture's runtime.
void* Kept(LoadedImage& image) {
    return reinterpret_cast<void*>(uintptr_t(uint32_t(image.runtime.system.LoadingTime)));
}

// Deleting an object needs a frame, and no method is running once Run has returned, so a bare
// frame on the main stack stands in. Call it after the last look at the exception's fields.
void Free(LoadedImage& image, void* exception) {
    Frame frame;
    Frame::InitBare(frame, image.runtime.main_stack.get());
    DeleteObject(image.runtime, exception, frame);
}

// The first four locals are parameters, so local 4 is the first of WinMain's own and is a pointer.
// The handlers' "exc 4" and kKeep both depend on that position.
const char kMain[] = "method WinMain.[f:1][p:04][r:i][v:pppipi]\n";

// Both the normal path and the handler end in 7, so the result alone does not prove that the
// handler ran. The kept exception does, because only the handler stores it.
TEST(Exceptions, ThrowInsideATryReachesItsHandler) {
    LoadedImage image = Program(std::string(kMain) +
                                "try @handler\nldstr \"boom\"\nthrow Exception\ncatch @after\n"
                                "@handler:\nexc 4\n" +
                                kKeep + "@after:\nldint 7\nreturn\n");
    EXPECT_EQ(image.Run(), 7);
    void* e = Kept(image);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Text(Field(e, 4)), "boom");
    EXPECT_EQ(Text(Field(e, 12)), "Exception");
    std::string trace = Text(Field(e, 8));
    // The trace must begin with a ruler of 56 underscores directly followed by the line number
    // entry.
    EXPECT_EQ(trace.rfind(std::string(56, '_') + "\r\nLine Number       (", 0), 0u);
    EXPECT_NE(trace.find("Op Codes          (throw)"), std::string::npos);
    // The last 26 characters are the heading with its line breaks (22) and "boom" (4). The trace
    // ends with the message itself, without the line break that closes a report.
    EXPECT_EQ(trace.substr(trace.size() - 26), "\r\nException Message;\r\nboom");
    EXPECT_TRUE(image.reports.empty());
    Free(image, e);
}

// The constructor of EParse passes its text on to Exception's, which sets the message, yet the
// class name must be that of the thrown class and not of the base whose constructor ran.
TEST(Exceptions, DerivedClassesNameThemselves) {
    LoadedImage image = LoadedImage::Zasm(
        "[METADATA]\ninclude \"sdk/system.zasm\"\nclass EParse Exception 0 "
        "App\n[/METADATA]\n[SOURCE]\n"
        "include \"sdk/system_methods.zasm\"\nmethod EParse::EParse.[f:1][p:01][r:n][v:s]\nldvstr "
        "0\n"
        "create Exception\nret\n" +
        std::string(kMain) + "try @handler\nldstr \"bad\"\nthrow EParse\n@handler:\nexc 4\n" +
        kKeep + "ldint 1\nreturn\n[/SOURCE]\n");
    EXPECT_EQ(image.Run(), 1);
    void* e = Kept(image);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Text(Field(e, 4)), "bad");
    EXPECT_EQ(Text(Field(e, 12)), "EParse");
    Free(image, e);
}

// The division raises without any throw in the program, and the handler still receives an object
// with message and trace. The class name is the visible difference from a thrown exception.
TEST(Exceptions, RuntimeErrorsBehaveLikeThrownExceptions) {
    LoadedImage image = Program(std::string(kMain) +
                                "try @handler\nldint 1\nldint 0\ndiv\ncatch @after\n"
                                "@handler:\nexc 4\n" +
                                kKeep + "@after:\nldint 7\nreturn\n");
    EXPECT_EQ(image.Run(), 7);
    void* e = Kept(image);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Text(Field(e, 4)), "Division by zero.");
    EXPECT_EQ(Text(Field(e, 12)), ""); // FExceptionClass stays empty
    EXPECT_NE(Text(Field(e, 8)).find("Op Codes          (div)"), std::string::npos);
    Free(image, e);
}

// Neither Thrower nor Middle has a handler, so both are abandoned and the values after their throw
// and call are never pushed. A result of 3 comes from the handler in WinMain, and 9 would mean
// that the call came back normally.
TEST(Exceptions, PropagateThroughMethodsWithoutHandlers) {
    LoadedImage image = Program(
        "method Thrower.[f:1][p:00][r:i][v:]\nldstr \"deep\"\nthrow Exception\nldint 1\nreturn\n"
        "method Middle.[f:1][p:00][r:i][v:]\ncallmtd Thrower\nldint 2\nreturn\n" +
        std::string(kMain) + "try @handler\ncallmtd Middle\ncatch @after\n@handler:\nexc 4\n" +
        kKeep + "ldint 3\nreturn\n@after:\nldint 9\nreturn\n");
    EXPECT_EQ(image.Run(), 3);
    void* e = Kept(image);
    EXPECT_EQ(Text(Field(e, 4)), "deep");
    Free(image, e);
}

// A result of 1 would mean that the inner handler ran to its end with the exception still untaken.
// The expected 2 and the text "first" show that the same exception moved on to the outer one.
TEST(Exceptions, NestedRegionsAndHandlersWithoutExc) {
    // The inner handler takes nothing and calls a method: the exception is
    // dispatched again, to the outer handler.
    LoadedImage image = Program("method Nop.[f:1][p:00][r:n][v:]\nret\n" + std::string(kMain) +
                                "try @outer\ntry @inner\nldstr \"first\"\nthrow "
                                "Exception\n@inner:\ncallmtd Nop\nldint 1\nreturn\n"
                                "@outer:\nexc 4\n" +
                                kKeep + "ldint 2\nreturn\n");
    EXPECT_EQ(image.Run(), 2);
    void* e = Kept(image);
    EXPECT_EQ(Text(Field(e, 4)), "first");
    Free(image, e);
}

// The first exception is taken and deleted before the division fails. The inner region no longer
// covers its own handler, so the new error goes to the outer one, and the kept message is that of
// the second error.
TEST(Exceptions, AnErrorInsideAHandlerGoesToTheOuterHandler) {
    LoadedImage image = Program(std::string(kMain) +
                                "try @outer\ntry @inner\nldstr \"one\"\nthrow Exception\n"
                                "@inner:\nexc 4\ndelexc\nldint 1\nldint 0\ndiv\nldint 1\nreturn\n"
                                "@outer:\nexc 4\n" +
                                kKeep + "ldint 2\nreturn\n");
    EXPECT_EQ(image.Run(), 2);
    void* e = Kept(image);
    EXPECT_EQ(Text(Field(e, 4)), "Division by zero.");
    Free(image, e);
}

TEST(Exceptions, UnhandledErrorReportAndTheCallerContinues) {
    LoadedImage image =
        Program("method Bad.[f:1][p:01][r:i][v:si]\nldint 1\nldint 0\ndiv\nreturn\n" +
                std::string(kMain) + "ldint 5\nldstr \"x\"\ncallmtd Bad\nreturn\n");
    // WinMain pushed 5 and then "x", which the call took as Bad's argument. As Bad pushed nothing
    // in return, the 5 is on top when WinMain returns.
    EXPECT_EQ(image.Run(), 5); // Bad left no result
    ASSERT_EQ(image.reports.size(), 1u);
    // The reported line number is that of the method's header, not of the failing instruction. The
    // method line counts from the header as 1: the two ldint are 2 and 3, and div is 4.
    int32_t header = image.runtime.code->FindMethod("Bad")->line;
    const std::string ruler(56, '_');
    // The whole text is compared, so a change in the layout shows here. Parameters are listed as a
    // and other locals as v, each numbered from 0. The item count takes in the caller's 5, while
    // the index {1} marks where Bad's own values begin; the operands of div are still among them.
    std::string expected = "\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\nAssembly Info:\r\n" +
                           ruler + "\r\nLine Number       (" + std::to_string(header) +
                           ")\r\nMethod Name       (Bad)\r\nMethod Line       (4)\r\n"
                           "Op Codes          (div)\r\n" +
                           ruler +
                           "\r\n\r\n{Bad} Local - {2} item(s);\r\n{a:0} : (string) \"x\"\r\n"
                           "{v:0} : (int) 0\r\n" +
                           ruler +
                           "\r\n\r\nStack Values - Stack Entry Index {1} - {3} item(s);\r\n"
                           "{0} : (int) 5\r\n{1} : (int) 1\r\n{2} : (int) 0\r\n" +
                           ruler +
                           "\r\n\r\nCall Stack;\r\n{Bad}\r\n{WinMain}\r\n"
                           "Exception Message;\r\nDivision by zero.\r\n";
    EXPECT_EQ(image.reports[0], expected);
}

TEST(Exceptions, AnErrorInAConstructorIsReportedAndNewobjStillPushesTheObject) {
    LoadedImage image = LoadedImage::Zasm(
        "[METADATA]\ninclude \"sdk/system.zasm\"\nclass Bad object 0 Demo\n0 1 i int F 0\n"
        "[/METADATA]\n[SOURCE]\ninclude \"sdk/system_methods.zasm\"\n"
        "method Bad::Bad.[f:1][p:01][r:n][v:i]\ncreate object\nldvint 0\nldarg 0\n"
        "stpint Bad.F\nldint 1\nldint 0\ndiv\nret\n" +
        std::string(kMain) +
        "ldint 9\nldint 5\nnewobj Bad\nstvptr 0\nldvptr 0\nldpint Bad.F\nadd\nldvptr 0\n"
        "callstd free\nreturn\n[/SOURCE]\n");
    // The constructor stores 5 in F before it fails. newobj still delivers the object, so F can be
    // read and added to the waiting 9, giving 14.
    EXPECT_EQ(image.Run(), 14);
    ASSERT_EQ(image.reports.size(), 1u);
    const std::string& report = image.reports[0];
    // The three items are WinMain's 9 and the constructor's 1 and 0; the 5 had already become its
    // argument.
    for (const char* line :
         {"Method Name       (Bad::Bad)\r\nMethod Line       (8)\r\nOp Codes          (div)\r\n",
          "Stack Values - Stack Entry Index {1} - {3} item(s);\r\n{0} : (int) 9\r\n",
          "Call Stack;\r\n{Bad::Bad}\r\n{WinMain}\r\nException Message;\r\nDivision by zero.\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
}

TEST(Exceptions, AnErrorInAFastInstructionReportsTheStackAsItStands) {
    // stpint pops the object and the value before it finds the null object.
    LoadedImage image = Program("method Bad.[f:1][p:00][r:n][v:p]\nldint 9\nldint 8\nldvptr 0\n"
                                "stpint CPointerList.Count\nret\n" +
                                std::string(kMain) + "ldint 5\ncallmtd Bad\nreturn\n");
    EXPECT_EQ(image.Run(), 5);
    ASSERT_EQ(image.reports.size(), 1u);
    const std::string& report = image.reports[0];
    EXPECT_NE(report.find("Op Codes          (stpint)"), std::string::npos);
    EXPECT_NE(report.find("Stack Values - Stack Entry Index {1} - {2} item(s);\r\n{0} : (int) 5\r\n"
                          "{1} : (int) 9\r\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("Exception Message;\r\nNull pointer access\r\n"), std::string::npos);
}

// One local of each scalar letter shows how the report prints it. The same -1 appears as 65535 for
// a char, which is unsigned with 16 bits, and as -1 for a byte, which is signed. The three calls
// check that the chain is listed from the innermost method outwards.
TEST(Exceptions, ReportValueTextsAndTheCallChain) {
    LoadedImage image = Program(
        "method Leaf.[f:1][p:00][r:n][v:dbcelf]\nlddbl 0.5\nstvdbl 0\nldint 2\nstvint 1\nldint -1\n"
        "stvint 2\nldint -1\nstvint 3\nldlong -3\nstvlng 4\nlddbl 0.25\nstvflt 5\nldint 1\nldint "
        "0\n"
        "div\nret\nmethod Branch.[f:1][p:00][r:n][v:]\ncallmtd Leaf\nret\n" +
        std::string(kMain) + "callmtd Branch\nldint 1\nreturn\n");
    EXPECT_EQ(image.Run(), 1);
    ASSERT_EQ(image.reports.size(), 1u);
    const std::string& report = image.reports[0];
    for (const char* line :
         {"{v:0} : (double) 0.500000\r\n", "{v:1} : (bool) true\r\n", "{v:2} : (char) 65535\r\n",
          "{v:3} : (byte) -1\r\n", "{v:4} : (long) -3\r\n", "{v:5} : (float) 0.250000\r\n",
          "Call Stack;\r\n{Leaf}\r\n{Branch}\r\n{WinMain}\r\n"})
        EXPECT_NE(report.find(line), std::string::npos) << line;
}

// The program clears the switch itself before the failing call. That hides only the report: Bad is
// still abandoned, and WinMain goes on to return 6.
TEST(Exceptions, ReportingOffShowsNothingAndTheProgramGoesOn) {
    LoadedImage image = Program(
        "method Bad.[f:1][p:00][r:n][v:]\nldint 1\nldint 0\ndiv\nret\n" + std::string(kMain) +
        "ldint 0\nldstr \"System\"\ncallstd global_get\nstpbln CSystem.ErrorReporting\n"
        "callmtd Bad\nldint 6\nreturn\n");
    EXPECT_EQ(image.Run(), 6);
    EXPECT_TRUE(image.reports.empty());
}

// With no caller left to go on, the run ends with 0. The 1 after the throw is never pushed.
TEST(Exceptions, AThrowLeavingWinMainIsReportedAtTheRoot) {
    LoadedImage image =
        Program(std::string(kMain) + "ldstr \"away\"\nthrow Exception\nldint 1\nreturn\n");
    EXPECT_EQ(image.Run(), 0);
    ASSERT_EQ(image.reports.size(), 1u);
    const std::string& report = image.reports[0];
    EXPECT_NE(report.find("Err <10>"), std::string::npos);
    EXPECT_NE(report.find("Method Name       (WinMain)"), std::string::npos);
    // The last 28 characters are the heading with its line breaks (22), "away" (4) and the closing
    // line break (2).
    EXPECT_EQ(report.substr(report.size() - 28), "\r\nException Message;\r\naway\r\n");
}

// The reports, taken instead of the box, during the first of which a
// callback fails.
std::vector<std::string>& BoxReports() {
    static std::vector<std::string> reports;
    return reports;
}

void ReportDuringAFailingCallback(const WString& message) {
    // The report is recorded before the callback fires, so that the list keeps the order in which
    // reports were shown even though a failure arises while this one is being handled.
    BoxReports().push_back(Text(&message));
    test::FailingCallback::Fire();
}

// The report's box runs the thread's messages while it is open: what a
// callback raised meanwhile arrives where the box was shown, at the guard
// (for the frame and instruction that failed) or at the root, and is
// reported in its turn; the failed method's caller goes on.
TEST(Exceptions, ACallbackThatFailsDuringTheReportsBoxIsReportedNext) {
    struct Case {
        const char* what;
        std::string methods;
        int32_t exit;
        const char* first;
        const char* where; // in the second report
    };
    const Case cases[] = {
        {"at the guard",
         "method Bad.[f:1][p:00][r:n][v:]\nldint 1\nldint 0\ndiv\nret\n" + std::string(kMain) +
             "ldint 5\ncallmtd Bad\nreturn\n",
         5, "Exception Message;\r\nDivision by zero.\r\n",
         "Method Name       (Bad)\r\nMethod Line       (4)\r\nOp Codes          (div)"},
        {"at the root", std::string(kMain) + "ldstr \"away\"\nthrow Exception\nldint 1\nreturn\n",
         0, "Exception Message;\r\naway\r\n", "\r\n[Zor Error]:Err <10>\r\nFatal Error !\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedImage image = Program(c.methods);
        // Declared after the image whose runtime it uses, so it is destroyed before it.
        test::FailingCallback callback(image.runtime, "raised during the report");
        BoxReports().clear();
        SetReportSink(ReportDuringAFailingCallback);
        EXPECT_EQ(image.Run(), c.exit);
        // Exactly two: the failure raised during the first report gets one of its own, and showing
        // that one brings no third.
        ASSERT_EQ(BoxReports().size(), 2u);
        EXPECT_NE(BoxReports()[0].find(c.first), std::string::npos) << BoxReports()[0];
        const std::string& second = BoxReports()[1];
        EXPECT_NE(second.find(c.where), std::string::npos) << second;
        const std::string tail = "\r\nException Message;\r\nraised during the report\r\n";
        // Guards the subtraction below, which is unsigned and would wrap around for a report
        // shorter than the tail.
        ASSERT_GT(second.size(), tail.size());
        EXPECT_EQ(second.substr(second.size() - tail.size()), tail);
        EXPECT_EQ(image.TakeParked(), "");
    }
}

struct LimitCase {
    const char* what;
    std::string body;
    const char* message;
};

// Each body runs in a method called from WinMain, so besides the message the test shows that the
// caller goes on and returns 4. The unknown class is no obstacle to loading; its error comes when
// the throw runs.
TEST(Exceptions, LimitsRaiseRuntimeErrors) {
    std::string seventeenExc;
    for (int i = 0; i < 17; ++i)
        seventeenExc += "exc 4\n";
    const LimitCase cases[] = {
        {"seventeen exc without delexc", seventeenExc + "ret\n", "Too many caught exceptions"},
        {"delexc with nothing caught", "delexc\nret\n", "No caught exception to delete"},
        {"an unbound class", "throw Missing\nret\n", "Class info not found!"},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedImage image = Program("method Limit.[f:1][p:00][r:n][v:pppip]\n" + c.body +
                                    std::string(kMain) + "callmtd Limit\nldint 4\nreturn\n");
        EXPECT_EQ(image.Run(), 4);
        // Looks at the last report only and does not fix how many there are.
        ASSERT_FALSE(image.reports.empty());
        EXPECT_NE(image.reports.back().find(std::string("Exception Message;\r\n") + c.message),
                  std::string::npos)
            << image.reports.back();
    }
}

// The fifth try fails itself, so its region never becomes active and the error goes to the fourth.
// All five name the same label, so the proof is the kept message and the result 2; had the fifth
// been accepted, WinMain would have returned 1.
TEST(Exceptions, AFifthActiveHandlerIsAnErrorForTheInnermostOne) {
    std::string tries;
    for (int i = 0; i < 5; ++i)
        tries += "try @h\n";
    LoadedImage image = Program(std::string(kMain) + tries + "ldint 1\nreturn\n@h:\nexc 4\n" +
                                kKeep + "ldint 2\nreturn\n");
    EXPECT_EQ(image.Run(), 2);
    void* e = Kept(image);
    EXPECT_EQ(Text(Field(e, 4)), "Too many nested exception handlers");
    Free(image, e);
}

TEST(Exceptions, DeepRecursionEndsInARuntimeError) {
    // Runs until the native stack is nearly used up: the innermost call fails
    // with a report and each caller goes on without a result.
    LoadedImage image =
        Program("method Down.[f:1][p:01][r:i][v:i]\nldvint 0\nldint 1\nadd\ncallmtd Down\n"
                "ldint 1\nreturn\n" +
                std::string(kMain) + "ldint 0\ncallmtd Down\nldint 9\nreturn\n");
    image.runtime.system.ErrorReporting = true;
    EXPECT_EQ(image.Run(), 9);
    // Only the innermost call fails. The callers return one after another without adding reports
    // of their own.
    ASSERT_EQ(image.reports.size(), 1u);
    EXPECT_NE(image.reports[0].find("Exception Message;\r\nStack overflow\r\n"), std::string::npos);
}

std::u16string gTraceText;
// Takes only boxes titled "Trace", so another box during the run cannot overwrite the text. The
// title may be null and is tested before it is turned into a string.
void WatchTrace(const char16_t* text, const char16_t* title) {
    if (title && std::u16string(title) == u"Trace") gTraceText = text;
}

// Look has no locals and pushes nothing, so both sections still appear, with a count of 0 and no
// entries. There is no instruction or message part, as nothing has failed, and showing a trace
// does not count as a report.
TEST(Exceptions, TraceShowsTheFrameWithAnEmptyStack) {
    LoadedImage image = Program("method Look.[f:1][p:00][r:n][v:]\ncallstd Trace\nret\n" +
                                std::string(kMain) + "callmtd Look\nldint 1\nreturn\n");
    gTraceText.clear();
    platform::SetMessageBoxObserver(WatchTrace);
    EXPECT_EQ(image.Run(), 1);
    // Removed before the checks, so that boxes from later tests no longer reach this observer.
    platform::SetMessageBoxObserver(nullptr);
    const std::u16string ruler(56, u'_');
    EXPECT_EQ(gTraceText, ruler + u"\r\n\r\n{Look} Local - {0} item(s);\r\n" + ruler +
                              u"\r\n\r\nStack Values - Stack Entry Index {0} - {0} item(s);\r\n" +
                              ruler + u"\r\n\r\nCall Stack;\r\n{Look}\r\n{WinMain}\r\n");
    EXPECT_TRUE(image.reports.empty());
}

} // namespace
} // namespace zor
