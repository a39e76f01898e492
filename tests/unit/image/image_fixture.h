// Loads image text written in a test into a fresh Runtime, collecting the
// reports that loading makes.
#pragma once

#include <string>
#include <vector>

#include "host/runtime.h"
#include "loader/image_buffer.h"
#include "loader/section_loop.h"
#include "vm/error_report.h"

namespace zor::testing {

class LoadedImage {
  public:
    // `lines` are joined with CR LF; the final CR LF and NUL are added.
    explicit LoadedImage(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        Parse(text + '\0');
    }

    // The raw text, exactly as given (tests of malformed texts).
    static LoadedImage Raw(const std::string& text) { return LoadedImage(text, 0); }

    Runtime runtime;
    std::vector<std::string> reports;

  private:
    LoadedImage(const std::string& text, int) { Parse(text); }

    static std::vector<std::string>*& Sink() {
        static std::vector<std::string>* sink = nullptr;
        return sink;
    }

    static void Collect(const WString& message) {
        std::string text;
        for (int32_t i = 0; i < message.length; ++i)
            text += char(message.buffer[i]);
        Sink()->push_back(text);
    }

    void Parse(const std::string& text) {
        ImageBuffer buffer{int32_t(text.size())};
        text.copy(reinterpret_cast<char*>(buffer.data), text.size());
        Sink() = &reports;
        SetReportSink(Collect);
        if (!text.empty() && text.back() == '\0') ParseSections(runtime, buffer);
        SetReportSink(nullptr);
        Sink() = nullptr;
    }
};

} // namespace zor::testing
