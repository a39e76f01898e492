#include "tools/reference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace zor {
namespace {

std::string ReadRepositoryFile(const std::string& name) {
    std::string here = __FILE__;
    std::ifstream in(here.substr(0, here.find_last_of("/\\") + 1) + "../../../" + name,
                     std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Reference, TheFileIsWhatTheTablesMake) {
    EXPECT_TRUE(ReadRepositoryFile("docs/reference.md") == ReferenceText())
        << "docs/reference.md is stale: run zortool reference docs/reference.md";
}

} // namespace
} // namespace zor
