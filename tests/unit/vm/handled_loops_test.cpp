// Programs that handle exceptions in a loop: every handler runs in the
// activation of the frame that installed it, so ten million handled
// exceptions need no more native stack than one.
#include <gtest/gtest.h>

#include <string>

#include "base/name_hash.h"
#include "host/runtime.h"
#include "interop/global_registry.h"
#include "interop/native_boundary.h"
#include "loader/tables.h"
#include "tests/unit/interop/native_libraries.h"
#include "tests/unit/support/image_fixture.h"
#include "tests/unit/support/program_callback.h"
#include "vm/eval_stack.h"
#include "vm/invoke.h"

extern "C" int zor_test_call_back_twice(int (*callback)(void*), void* context);

namespace zor {
namespace {

using test::LoadedImage;

// Ten million rounds in the product build. The checking build's sanitizers
// make a round some fifteen times slower, so it runs a hundred thousand:
// while each handler nested an activation, it overflowed after 4,350.
#if defined(_WIN32)
constexpr int32_t kRounds = 10000000;
#else
constexpr int32_t kRounds = 100000;
#endif

// WinMain runs `body` inside a try kRounds times; its handler takes the
// exception, destroys it and counts it, and the loop goes on. WinMain
// returns the number of handled exceptions.
std::string LoopAround(const std::string& body) {
    return "method WinMain.[f:1][p:04][r:i][v:pppiiip]\n"
           "@loop:\n"
           "try @handler\n" +
           body +
           "catch @next\n"
           "@handler:\nexc 6\ndelexc\ninc 5\n"
           "@next:\ninc 4\nldvint 4\nldint " +
           std::to_string(kRounds) + "\nblt\ncmpjmp @loop\nldvint 5\nreturn\n";
}

TEST(HandledLoops, TenMillionHandledExceptionsRunToTheEnd) {
    const std::string kThrower = "method Thrower.[f:1][p:00][r:i][v:]\nldstr \"down\"\n"
                                 "throw Exception\nldint 1\nreturn\n";
    const struct {
        const char* shape;
        std::string methods;
        std::string body;
    } cases[] = {
        {"throw in the same method", "", "ldstr \"again\"\nthrow Exception\n"},
        {"runtime error of an instruction", "", "ldint 0\nldpint Exception.FMessage\nempty\n"},
        {"a callee that throws (CheckPending)", kThrower, "callmtd Thrower\nempty\n"},
        {"a callee of its own activation that throws",
         "method Named.[f:1][p:01][r:i][v:s]\nldvstr 0\nthrow Exception\nldint 1\nreturn\n",
         "ldstr \"named\"\ncallmtd Named\nempty\n"},
        {"a runtime error in a callee without handler",
         "method Divides.[f:1][p:00][r:i][v:]\nldint 1\nldint 0\ndiv\nreturn\n",
         "callmtd Divides\nempty\n"},
        {"a callback's exception across native code",
         "method Callback.[f:1][p:00][r:i][v:]\nldstr \"from the callback\"\n"
         "throw Exception\nldint 1\nreturn\n",
         "ldstr \"TestCallback\"\ncallstd global_get\nldint 0\nlibproc CallBackTwice\nempty\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shape);
        LoadedImage image =
            LoadedImage::Program("proc CallBackTwice i pp " + std::string(kCLibrary) + " cdecl\n",
                                 c.methods + LoopAround(c.body));
        image.runtime.procs->Find(NameHash("CallBackTwice"))->address =
            reinterpret_cast<void*>(&zor_test_call_back_twice);
        image.runtime.globals->Set(u"TestCallback",
                                   reinterpret_cast<void*>(&test::RunProgramCallback));
        image.reports.clear(); // CallBackTwice is in no library
        EXPECT_EQ(image.Run(), kRounds);
        EXPECT_TRUE(image.reports.empty()) << image.reports.front();
        EXPECT_EQ(image.runtime.main_stack->count, 0);
    }
}

} // namespace
} // namespace zor
