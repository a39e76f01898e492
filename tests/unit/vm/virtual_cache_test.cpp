// callvirt remembers the classes it met: a site that meets more classes than
// its cache holds, in changing order, still reaches each class's own method,
// an inherited one, or none.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/support/image_fixture.h"

namespace zor {
namespace {

using test::LoadedImage;

// Get answers 1 in A, 2 to 6 in B to F (D inherits A's), and G has none.
std::string Classes() {
    std::string metadata = "class A object 0 Demo\nclass G object 0 Demo\n";
    for (char c : std::string("BCDEF"))
        metadata += std::string("class ") + c + " A 0 Demo\n";
    return metadata;
}

std::string Methods() {
    std::string source = "method A::A.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
                         "method G::G.[f:1][p:00][r:n][v:]\ncreate object\nret\n"
                         "method A::Get.[f:1][p:00][r:i][v:]\nldint 1\nreturn\n";
    const std::string names = "BCDEF";
    for (size_t i = 0; i < names.size(); ++i) {
        std::string c(1, names[i]);
        source += "method " + c + "::" + c + ".[f:1][p:00][r:n][v:]\ncreate A\nret\n";
        if (c != "D")
            source += "method " + c + "::Get.[f:1][p:00][r:i][v:]\nldint " + std::to_string(i + 2) +
                      "\nreturn\n";
    }
    // One call site: Get's result, or the 100 below it when there is no Get.
    source += "method Call.[f:1][p:01][r:i][v:p]\nldint 100\nldvptr 0\ncallvirt Get\nreturn\n";
    return source;
}

TEST(VirtualCache, OneSiteReachesEveryClassInAnyOrder) {
    // Three rounds over seven objects, the order changing between rounds.
    std::string main = "method WinMain.[f:1][p:04][r:i][v:pppiiipppppppp]\n";
    const std::string order[] = {"ABCDEFG", "GFEDCBA", "DAGBFCE"};
    int local = 7;
    for (char c : std::string("ABCDEFG"))
        main += std::string("newobj ") + c + "\nstvptr " + std::to_string(local++) + "\n";
    main += "ldint 0\nstvint 4\n";
    for (const std::string& round : order)
        for (char c : round)
            main += "ldvptr " + std::to_string(7 + (c - 'A')) +
                    "\ncallmtd Call\nldvint 4\nadd\nstvint 4\n";
    for (int i = 7; i < 14; ++i)
        main += "ldvptr " + std::to_string(i) + "\ncallstd free\n";
    main += "ldvint 4\nreturn\n";
    LoadedImage image = LoadedImage::Program(Classes(), Methods() + main);
    // Each round: 1 + 2 + 3 + 1 + 5 + 6 + 100.
    EXPECT_EQ(image.Run(), 3 * 118);
    EXPECT_TRUE(image.reports.empty());
}

} // namespace
} // namespace zor
