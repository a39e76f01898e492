// Image files as tests write them: the container of a text, and the loading
// reports that reading one makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loader/container.h"
#include "loader/error_report.h"

namespace zor::test {

inline std::string Packed(const std::string& text) {
    ImageBuffer packed;
    EXPECT_EQ(
        CompressInto(packed, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())),
        0);
    return std::string(reinterpret_cast<char*>(packed.data), size_t(packed.size));
}

// While it lives, reports go to Texts() (8-bit, one per report) instead of a
// box and a file.
class CollectedReports {
  public:
    CollectedReports() {
        Texts().clear();
        SetReportSink(&Collect);
    }
    ~CollectedReports() { SetReportSink(nullptr); }
    CollectedReports(const CollectedReports&) = delete;
    CollectedReports& operator=(const CollectedReports&) = delete;

    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }

  private:
    static void Collect(const WString& message) {
        std::string text;
        for (int32_t i = 0; i < message.length; ++i)
            text += char(message.buffer[i]);
        Texts().push_back(text);
    }
};

} // namespace zor::test
