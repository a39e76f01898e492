// Watches the message boxes that a test shows and removes the report files
// that it leaves beside the test executable.
#pragma once

#include <string>
#include <vector>

#include "platform/message_box.h"
#include "tests/unit/base/scratch_files.h"

namespace zor::test {

class ReportWatch {
  public:
    struct Box {
        std::u16string text;
        std::u16string title;
    };

    ReportWatch() {
        Boxes().clear();
        RemoveReportFiles();
        platform::SetMessageBoxObserver(&Record);
    }
    ~ReportWatch() {
        platform::SetMessageBoxObserver(nullptr);
        RemoveReportFiles();
    }
    ReportWatch(const ReportWatch&) = delete;
    ReportWatch& operator=(const ReportWatch&) = delete;

    static std::vector<Box>& Boxes() {
        static std::vector<Box> boxes;
        return boxes;
    }

  private:
    static void Record(const char16_t* text, const char16_t* title) {
        Boxes().push_back({text ? text : u"", title ? title : u""});
    }
};

} // namespace zor::test
