// The short ways of throwing: Exception's plain constructor run without the
// interpreter (by throw, and by create in a derived constructor), exception
// objects recycled after delexc, and the report lines that each thread keeps
// for the instructions that reported last. What a program and its reports
// see is what the interpreter's run of the same code gives.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loader/tables.h"
#include "objects/object.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/frame.h"
#include "vm/trace.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace zor {
namespace {

using test::LoadedImage;

std::string Text(const WString* s) {
    std::string out;
    for (int32_t i = 0; s && i < s->length; ++i)
        out += char(s->buffer[i]);
    return out;
}

std::string Field(const void* object, int32_t offset) {
    const WString* s;
    std::memcpy(&s, static_cast<const uint8_t*>(object) + offset, sizeof s);
    return Text(s);
}

// EParse adds a code and a note to Exception and names itself; ENote's
// constructor passes an int where the message goes.
const char kClasses[] = "class EParse Exception 0 App\n0 1 i int FCode 0\n0 2 s string FNote 0\n"
                        "class ENote Exception 0 App\n";
const char kConstructors[] = "method EParse::EParse.[f:1][p:01][r:n][v:s]\nldvstr 0\n"
                             "create Exception\nret\n"
                             "method ENote::ENote.[f:1][p:01][r:n][v:s]\nldint 3\n"
                             "create Exception\nret\n";

// WinMain's handler keeps the exception in local 4 and hands it out
// through CSystem.LoadingTime.
const char kMain[] = "method WinMain.[f:1][p:04][r:i][v:pppipi]\n";
const char kKeep[] = "ldvptr 4\nldstr \"System\"\ncallstd global_get\nstpptr CSystem.LoadingTime\n";

struct Outcome {
    int32_t exit = 0;
    std::vector<std::string> reports;
    // The kept exception's FMessage, FStackTrace and FExceptionClass.
    std::string message, trace, cls;
};

#ifdef ZOR_TRACE
void SeeNothing(const Program&, const Frame&, const Instruction&, const Value*) {}
#endif

// The interpreter's run of a constructor that fails leaves its object
// unreferenced, and the checking build must not count it as a leak.
struct LeaksAllowed {
#if defined(__SANITIZE_ADDRESS__)
    LeaksAllowed() {
        __lsan_disable();
    }
    ~LeaksAllowed() {
        __lsan_enable();
    }
#endif
};

// Runs the program's WinMain; with `interpreted`, under a trace hook, which
// makes every constructor run in the interpreter.
Outcome RunMain(const std::string& source, bool interpreted) {
    LoadedImage image = LoadedImage::Program(kClasses, kConstructors + source);
#ifdef ZOR_TRACE
    if (interpreted) SetTraceHook(SeeNothing);
#else
    (void)interpreted;
#endif
    Outcome out;
    {
        [[maybe_unused]] LeaksAllowed allowed;
        out.exit = image.Run();
    }
#ifdef ZOR_TRACE
    SetTraceHook(nullptr);
#endif
    out.reports = image.reports;
    if (void* e = reinterpret_cast<void*>(uintptr_t(uint32_t(image.runtime.system.LoadingTime)))) {
        out.message = Field(e, 4);
        out.trace = Field(e, 8);
        out.cls = Field(e, 12);
        Frame frame;
        Frame::InitBare(frame, image.runtime.main_stack.get());
        DeleteObject(image.runtime, e, frame);
    }
    return out;
}

TEST(ThrownObjects, PlainConstructorsMakeWhatTheInterpreterMakes) {
    const struct {
        const char* what;
        std::string body;
        int32_t exit;
        const char* message;
        const char* cls;
        size_t reports;
        std::vector<const char*> texts; // in the trace, or in the first report
    } cases[] = {
        {"throw Exception",
         "try @h\nldint 8\nldstr \"boom\"\nthrow Exception\n@h:\nexc 4\n" + std::string(kKeep) +
             "ldint 1\nreturn\n",
         1,
         "boom",
         "Exception",
         0,
         {"Method Name       (WinMain)\r\nMethod Line       (4)\r\nOp Codes          (throw)\r\n",
          "Stack Values - Stack Entry Index {4} - {1} item(s);\r\n{0} : (int) 8\r\n",
          "\r\nException Message;\r\nboom"}},
        {"create Exception in a derived constructor",
         "try @h\nldstr \"bad\"\nthrow EParse\n@h:\nexc 4\n" + std::string(kKeep) +
             "ldint 2\nreturn\n",
         2,
         "bad",
         "EParse",
         0,
         {"Op Codes          (throw)\r\n", "Call Stack;\r\n{WinMain}\r\n"}},
        {"throw Exception of an int",
         "ldint 5\nstvint 5\nldint 6\nthrow Exception\nldint 9\nreturn\n",
         0,
         "",
         "",
         1,
         {"Method Name       (WinMain)\r\nMethod Line       (4)\r\nOp Codes          (throw)\r\n",
          "{v:1} : (int) 5\r\n", "Stack Values - Stack Entry Index {4} - {0} item(s);\r\n",
          "Exception Message;\r\nCannot convert 'int' to 'string'\r\n"}},
        // The ENote whose constructor failed is thrown on and leaves WinMain.
        {"create Exception of an int",
         "ldstr \"n\"\nthrow ENote\nldint 9\nreturn\n",
         0,
         "",
         "",
         2,
         {"Method Name       (ENote::ENote)\r\nMethod Line       (2)\r\n"
          "Op Codes          (create)\r\n",
          "Stack Values - Stack Entry Index {0} - {0} item(s);\r\n",
          "Call Stack;\r\n{ENote::ENote}\r\n{WinMain}\r\n"
          "Exception Message;\r\nCannot convert 'int' to 'string'\r\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Outcome plain = RunMain(std::string(kMain) + c.body, false);
        EXPECT_EQ(plain.exit, c.exit);
        EXPECT_EQ(plain.message, c.message);
        EXPECT_EQ(plain.cls, c.cls);
        const std::string& text = plain.reports.empty() ? plain.trace : plain.reports[0];
        EXPECT_EQ(plain.reports.size(), c.reports);
        for (const char* piece : c.texts)
            EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
#ifdef ZOR_TRACE
        Outcome interpreted = RunMain(std::string(kMain) + c.body, true);
        EXPECT_EQ(plain.exit, interpreted.exit);
        EXPECT_EQ(plain.reports, interpreted.reports);
        EXPECT_EQ(plain.message, interpreted.message);
        EXPECT_EQ(plain.trace, interpreted.trace);
        EXPECT_EQ(plain.cls, interpreted.cls);
#endif
    }
}

// Each round throws an EParse, which the handler checks (code 0, note empty,
// the message and class name its own), soils and deletes; the next round's
// exception takes its memory. WinMain returns the rounds whose exception
// was clean and the rounds that reused the one before.
TEST(ThrownObjects, RecycledExceptionsStartClean) {
    const std::string body =
        "method WinMain.[f:1][p:04][r:i][v:pppiiipp]\n"
        "@loop:\ntry @h\nldstr \"round\"\nthrow EParse\n@h:\nexc 6\n"
        "ldvptr 6\nldpint EParse.FCode\nldvptr 6\nldpstr EParse.FNote\ncallstd Length\nadd\n"
        "ldint 0\nbne\ncmpjmp @soil\n"
        "ldvptr 6\nldpstr Exception.FMessage\nldstr \"round\"\nbne\ncmpjmp @soil\n"
        "ldvptr 6\nldpstr Exception.FExceptionClass\nldstr \"EParse\"\nbne\ncmpjmp @soil\n"
        "inc 5\n"
        "@soil:\nldint 7\nldvptr 6\nstpint EParse.FCode\nldstr \"dirty\"\nldvptr 6\n"
        "stpstr EParse.FNote\nldstr \"dirty\"\nldvptr 6\nstpstr Exception.FMessage\n"
        "ldvptr 6\nldvptr 7\nbne\ncmpjmp @next\nldvint 5\nldint 100\nadd\nstvint 5\n"
        "@next:\nldvptr 6\nstvptr 7\ndelexc\ninc 4\nldvint 4\nldint 3\nblt\ncmpjmp @loop\n"
        "ldvint 5\nreturn\n";
    Outcome plain = RunMain(body, false);
    EXPECT_EQ(plain.exit, 203); // three clean rounds, the last two in the first one's memory
    EXPECT_TRUE(plain.reports.empty()) << plain.reports.front();
}

// Thrower raises from its own frame, so that every handler below meets the
// same stack trace; WinMain's handler variants hand the trace's length to
// local 5 (or leave it there), and WinMain returns it. A handler that only
// reads other fields and deletes the exception never sees the trace, which
// is then not written; every other way of reaching it finds it whole.
TEST(ThrownObjects, ATraceIsWrittenWheneverAHandlerCanReachIt) {
    const std::string thrower =
        "method Thrower.[f:1][p:00][r:n][v:]\nldstr \"t\"\nthrow ETraced\nret\n"
        "method ETraced::ETraced.[f:1][p:01][r:n][v:s]\nldvstr 0\ncreate Exception\nret\n";
    // Hands the length of its object's trace out through CSystem.LoadingTime.
    const std::string destructor =
        "method ETraced::~ETraced.[f:1][p:00][r:n][v:]\nldarg 0\n"
        "ldpstr Exception.FStackTrace\ncallstd Length\nldstr \"System\"\ncallstd global_get\n"
        "stpint CSystem.LoadingTime\nret\n";
    const std::string main = "method WinMain.[f:1][p:04][r:i][v:pppiiipis]\n";
    auto run = [&](const std::string& handler, bool byDestructor) {
        LoadedImage image = LoadedImage::Program(
            std::string(kClasses) + "class ETraced Exception 0 App\n",
            kConstructors + thrower + (byDestructor ? destructor : "") + main +
                "try @h\ncallmtd Thrower\n@h:\nexc 6\n" + handler + "ldvint 5\nreturn\n");
        int32_t exit = image.Run();
        EXPECT_TRUE(image.reports.empty()) << image.reports.front();
        return byDestructor ? int32_t(image.runtime.system.LoadingTime) : exit;
    };
    const std::string reads = "ldvptr 6\nldpstr Exception.FStackTrace\ncallstd Length\nstvint 5\n";
    const int32_t length = run(reads + "delexc\n", false);
    // The trace as RecordStackTrace writes it for Thrower's frame.
    EXPECT_EQ(length, 485);
    // A handler that cannot see the trace still does its work.
    const std::string joins = "ldvptr 6\nldpstr Exception.FMessage\nldstr \"!\"\nadd\nstvstr 8\n";
    EXPECT_EQ(run(joins + "ldvstr 8\ncallstd Length\nstvint 5\ndelexc\n", false), 2);
    const struct {
        const char* way;
        std::string handler;
        bool by_destructor;
    } ways[] = {
        {"through the string's own words",
         "ldvptr 6\nldpptr Exception.FStackTrace\nldpint CPointerList.Count\nstvint 5\ndelexc\n",
         false},
        {"through another local",
         "ldvptr 6\nstvptr 7\nldvptr 7\nldpstr Exception.FStackTrace\ncallstd Length\n"
         "stvint 5\ndelexc\n",
         false},
        {"after work on strings", joins + reads + "delexc\n", false},
        {"after the fields beside it",
         "ldvptr 6\nldpstr Exception.FMessage\ncallstd Length\nstvint 4\n" + reads + "delexc\n",
         false},
        // The handler alone would not see it.
        {"by the class's destructor",
         "ldvint 4\nldvptr 6\nldpstr Exception.FMessage\ncallstd Length\nadd\nstvint 4\n"
         "delexc\n",
         true},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.way);
        EXPECT_EQ(run(w.handler, w.by_destructor), length);
    }
}

// One method fails at two instructions in turn, each report going out
// unhandled: every report names its own instruction and values.
TEST(ThrownObjects, ReportLinesFollowTheFailingInstruction) {
    const std::string body = "method Bad.[f:1][p:01][r:n][v:i]\nldvint 0\nldint 2\nrem\n"
                             "ldint 0\nbeq\ncmpjmp @null\nldint 1\nldint 0\ndiv\nret\n"
                             "@null:\nldint 0\nldpint Exception.FMessage\nret\n" +
                             std::string(kMain) +
                             "@loop:\nldvint 5\ncallmtd Bad\ninc 5\nldvint 5\nldint 4\nblt\n"
                             "cmpjmp @loop\nldint 1\nreturn\n";
    Outcome plain = RunMain(body, false);
    EXPECT_EQ(plain.exit, 1);
    ASSERT_EQ(plain.reports.size(), 4u);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::string& report = plain.reports[i];
        const char* where = i % 2 ? "Method Line       (10)\r\nOp Codes          (div)\r\n"
                                  : "Method Line       (12)\r\nOp Codes          (ldpint)\r\n";
        EXPECT_NE(report.find(std::string("Method Name       (Bad)\r\n") + where),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("{Bad} Local - {1} item(s);\r\n{a:0} : (int) " + std::to_string(i) +
                              "\r\n"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find(i % 2 ? "Division by zero." : "Null pointer access"),
                  std::string::npos);
    }
}

} // namespace
} // namespace zor
