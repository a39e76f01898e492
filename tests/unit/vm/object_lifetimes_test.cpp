// Objects made and freed in the running loop: a base's constructor that
// `create` runs and a destructor that object_free runs enter frames of
// the loop instead of a nested run. What programs see stays: the work of
// every constructor and destructor in its order, the objects freed (the
// sanitizer build finds any left), and the reports of errors inside them
// with the same call stack.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// Counter is the tally the destructors write to, so a program can tell from its exit code which of
// them ran. Objects just point to it: no destructor frees it, and WinMain has to free it after the
// last object that counts there. Plain has no destructor at all, and BadChild declares neither
// field nor destructor, so it gets both from Bad.
const char kClasses[] = "class Counter object 0 Demo\n"
                        "0 1 i int FCount 0\n"
                        "class Node object 0 Demo\n"
                        "0 1 p Node FChild 0\n"
                        "0 1 p Counter FCounter 0\n"
                        "class Plain object 0 Demo\n"
                        "0 1 i int FValue 0\n"
                        "class Base object 0 Demo\n"
                        "0 1 p Counter FCounter 0\n"
                        "class Derived Base 0 Demo\n"
                        "0 1 i int FExtra 0\n"
                        "class Bad object 0 Demo\n"
                        "0 1 i int FValue 0\n"
                        "class BadChild Bad 0 Demo\n"
                        "class BadEnd object 0 Demo\n"
                        "0 1 i int FValue 0\n";

// Each destructor adds its own amount to FCount: ~Node 1, ~Base 10, ~Derived 100, so the sum shows
// which ones ran and how often. `ldarg 0` is the object itself, while `ldvptr 0` is the first
// parameter. ~Node counts itself and then frees its child, which makes one object_free walk down a
// whole chain. ~Derived does not mention ~Base; object_free has to run both. The failing bodies
// take a remainder by 0; ~BadEnd first pushes a 40 below it, so it fails with a value of its own
// on the stack.
const char kMethods[] = "method Counter::Counter.[f:1][p:00][r:n][v:]\n"
                        "create object\n"
                        "ret\n"
                        "method Node::Node.[f:1][p:02][r:n][v:pp]\n"
                        "create object\n"
                        "ldvptr 0\n"
                        "ldarg 0\n"
                        "stpptr Node.FChild\n"
                        "ldvptr 1\n"
                        "ldarg 0\n"
                        "stpptr Node.FCounter\n"
                        "ret\n"
                        "method Node::~Node.[f:1][p:00][r:n][v:]\n"
                        "ldarg 0\n"
                        "ldpptr Node.FCounter\n"
                        "ldpint Counter.FCount\n"
                        "ldint 1\n"
                        "add\n"
                        "ldarg 0\n"
                        "ldpptr Node.FCounter\n"
                        "stpint Counter.FCount\n"
                        "ldarg 0\n"
                        "ldpptr Node.FChild\n"
                        "callstd object_free\n"
                        "ret\n"
                        "method Plain::Plain.[f:1][p:00][r:n][v:]\n"
                        "create object\n"
                        "ret\n"
                        "method Base::Base.[f:1][p:01][r:n][v:p]\n"
                        "create object\n"
                        "ldvptr 0\n"
                        "ldarg 0\n"
                        "stpptr Base.FCounter\n"
                        "ret\n"
                        "method Base::~Base.[f:1][p:00][r:n][v:]\n"
                        "ldarg 0\n"
                        "ldpptr Base.FCounter\n"
                        "ldpint Counter.FCount\n"
                        "ldint 10\n"
                        "add\n"
                        "ldarg 0\n"
                        "ldpptr Base.FCounter\n"
                        "stpint Counter.FCount\n"
                        "ret\n"
                        "method Derived::Derived.[f:1][p:01][r:n][v:p]\n"
                        "ldvptr 0\n"
                        "create Base\n"
                        "ldint 5\n"
                        "ldarg 0\n"
                        "stpint Derived.FExtra\n"
                        "ret\n"
                        "method Derived::~Derived.[f:1][p:00][r:n][v:]\n"
                        "ldarg 0\n"
                        "ldpptr Base.FCounter\n"
                        "ldpint Counter.FCount\n"
                        "ldint 100\n"
                        "add\n"
                        "ldarg 0\n"
                        "ldpptr Base.FCounter\n"
                        "stpint Counter.FCount\n"
                        "ret\n"
                        "method Bad::Bad.[f:1][p:00][r:n][v:]\n"
                        "create object\n"
                        "ldint 1\n"
                        "ldint 0\n"
                        "rem\n"
                        "ret\n"
                        "method Bad::~Bad.[f:1][p:00][r:n][v:]\n"
                        "ldint 1\n"
                        "ldint 0\n"
                        "rem\n"
                        "ret\n"
                        "method BadChild::BadChild.[f:1][p:00][r:n][v:]\n"
                        "create Bad\n"
                        "ret\n"
                        "method BadEnd::BadEnd.[f:1][p:00][r:n][v:]\n"
                        "create object\n"
                        "ret\n"
                        "method BadEnd::~BadEnd.[f:1][p:00][r:n][v:]\n"
                        "ldint 40\n"
                        "ldint 2\n"
                        "ldint 0\n"
                        "rem\n"
                        "ret\n";

struct LifetimeCase {
    const char* what;
    std::string win_main; // header and body
    // Not compared when `report` is set; those cases just fill in 0.
    int32_t exit_code;    // without a report
    // Null also selects the check: the exit code and no reports, instead of the text of the first
    // report.
    const char* report;   // what the first report holds from its call stack on, or null
    // Used together with `report`. Reports after the first are counted but their text is not
    // compared.
    size_t reports = 1;
};

TEST(ObjectLifetimes, ConstructorsAndDestructorsRunInTheLoopAsTheyRanNested) {
    // The 118 of the first case: three nodes are built inside out, each `newobj` leaving the child
    // for the next, and the innermost has child 0, which object_free accepts. Freeing the outer
    // one adds 3 to FCount, Plain adds nothing, and Derived adds 100 + 10, which makes 113; the 5
    // of FExtra, read before the object is freed, gives 118. In the second case the handler
    // returns the length of "Division by zero.", which is 17, instead of the 7 or the 1 of the
    // other paths.
    const LifetimeCase cases[] = {
        {"destructors that free a chain, none, and one of each of two classes",
         "method WinMain.[f:1][p:04][r:i][v:pppipp]\nnewobj Counter\nstvptr 4\nldint 0\nldvptr "
         "4\nnewobj Node\nldvptr 4\nnewobj Node\nldvptr 4\nnewobj Node\ncallstd "
         "object_free\nnewobj Plain\ncallstd object_free\nldvptr 4\nnewobj Derived\nstvptr "
         "5\nldvptr 5\nldpint Derived.FExtra\nldvptr 5\ncallstd object_free\nldvptr 4\nldpint "
         "Counter.FCount\nadd\nldvptr 4\ncallstd object_free\nreturn\n",
         118, nullptr},
        {"a destructor's error caught by the caller: the object is freed",
         "method WinMain.[f:1][p:04][r:i][v:pppip]\ntry @handler\nldint 9\nnewobj BadEnd\ncallstd "
         "object_free\nldint 7\nreturn\ncatch @after\n@handler:\nexc 4\nldvptr 4\nldpstr "
         "Exception.FMessage\ncallstd Length\ndelexc\nreturn\n@after:\nldint 1\nreturn\n",
         17, nullptr},
        {"a base's constructor fails under create",
         "method WinMain.[f:1][p:04][r:i][v:pppip]\nnewobj BadChild\ncallstd object_free\nldint "
         "3\nreturn\n",
         0,
         "Call Stack;\r\n{Bad::Bad}\r\n{BadChild::BadChild}\r\n{WinMain}\r\n"
         "Exception Message;\r\nDivision by zero.\r\n",
         // newobj leaves the object whose constructor failed; its
         // destructor, which object_free then runs, fails as well.
         2},
        {"a destructor fails without a handler: the caller goes on",
         "method WinMain.[f:1][p:04][r:i][v:pppip]\nldint 3\nnewobj BadEnd\ncallstd "
         "object_free\nldint 4\nadd\nreturn\n",
         0,
         "Call Stack;\r\n{BadEnd::~BadEnd}\r\n{WinMain}\r\nException Message;\r\n"
         "Division by zero.\r\n"},
    };
    for (const LifetimeCase& c : cases) {
        // The classes and methods are the same for each case; just WinMain differs and is appended
        // as the last method.
        LoadedImage image = LoadedImage::Program(kClasses, std::string(kMethods) + c.win_main);
        const int32_t code = image.Run();
        if (!c.report) {
            EXPECT_EQ(code, c.exit_code) << c.what;
            // The message after << is evaluated only if the check fails, so front() is not called
            // on an empty vector.
            EXPECT_TRUE(image.reports.empty()) << c.what << "\n" << image.reports.front();
            continue;
        }
        // Fatal, because reports[0] is read next.
        ASSERT_EQ(image.reports.size(), c.reports) << c.what;
        const std::string& report = image.reports[0];
        // Without this stop, a missing "Call Stack;" would pass npos to substr, which throws
        // std::out_of_range.
        ASSERT_NE(report.find("Call Stack;"), std::string::npos) << report;
        // Compares up to the end of the report, so an added, missing or reordered frame fails as
        // well as a changed message. What precedes the call stack is left out of the comparison.
        EXPECT_EQ(report.substr(report.find("Call Stack;")), c.report) << c.what;
    }
}

} // namespace
} // namespace zor
