// The fuzz build's instruction budget (ZOR_FUZZ_LIMITS; no other build has
// one): a run that it cuts off leaves no exception object behind, which the
// leak check of the build's sanitizer sees at once.
#if defined(ZOR_FUZZ_LIMITS)
#include <gtest/gtest.h>
#include <sanitizer/lsan_interface.h>

#include "tests/unit/support/image_fixture.h"
#include "vm/run_limits.h"

namespace zor {
namespace {

using test::LoadedImage;

struct CutCase {
    const char* what;
    std::string source;
};

// An exception thrown under a handler that then spins until the budget ends
// the run; `handler` is what the handler does first.
std::string Spinning(const std::string& method, const std::string& handler) {
    return "method " + method + ".[f:1][p:00][r:n][v:pppip]\ntry @handler\nldstr \"cut\"\n" +
           "throw Exception\n@handler:\n" + handler + "@spin:\njmp @spin\n";
}

TEST(RunLimits, ACutOffRunReleasesItsExceptions) {
    const std::string kMain = "method WinMain.[f:1][p:04][r:i][v:pppi]\ncallmtd Spin\nldint 1\n"
                              "return\n";
    const CutCase cases[] = {
        {"a handler cut off before exc", Spinning("Spin", "") + kMain},
        {"a caught exception before delexc", Spinning("Spin", "exc 4\n") + kMain},
        {"a caught exception of the root frame",
         "method WinMain.[f:1][p:04][r:i][v:pppip]\ntry @handler\nldstr \"cut\"\n"
         "throw Exception\n@handler:\nexc 4\n@spin:\njmp @spin\n"},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        {
            LoadedImage image = LoadedImage::Program("", c.source);
            SetInstructionBudget(10000);
            image.Run();
        }
        SetInstructionBudget(0);
        EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
    }
}

} // namespace
} // namespace zor
#endif
