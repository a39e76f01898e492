// Loads image text written in a test into a fresh Runtime and runs it,
// collecting the reports that loading and running make.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/runtime.h"
#include "interop/native_boundary.h"
#include "loader/error_report.h"
#include "loader/image_buffer.h"
#include "loader/section_loop.h"
#include "tools/zasm/source_assembler.h"
#include "vm/exceptions.h"

namespace zor::test {

class LoadedImage {
  public:
    // `lines` are joined with CR LF; the final CR LF and NUL are added.
    explicit LoadedImage(const std::vector<std::string>& lines) : LoadedImage(Join(lines), 0) {}

    // The raw text, exactly as given (tests of malformed texts).
    static LoadedImage Raw(const std::string& text) { return LoadedImage(text, 0); }

    // A .zasm source; `include "sdk/..."` reaches the repository's sdk folder.
    // A .zasm program with the system prelude: the program's own metadata
    // lines, then its methods.
    static std::string ProgramSource(const std::string& metadata, const std::string& source) {
        return "[METADATA]\ninclude \"sdk/system.zasm\"\n" + metadata +
               "[/METADATA]\n[SOURCE]\ninclude \"sdk/system_methods.zasm\"\n" + source +
               "[/SOURCE]\n";
    }
    static LoadedImage Program(const std::string& metadata, const std::string& source) {
        return Zasm(ProgramSource(metadata, source));
    }

    static LoadedImage Zasm(const std::string& source) { return LoadedImage(ZasmText(source), 0); }

    // The image text of a .zasm source, where each line was written in `origins`.
    static std::string ZasmText(const std::string& source, zasm::LineMap* origins = nullptr) {
        std::string here = __FILE__;
        std::string root = here.substr(0, here.find_last_of("/\\") + 1) + "../../../";
        std::string program = root + "program.zasm";
        zasm::Reader read = [&](const std::string& path, std::string& contents) {
            // The assembler hands the path back normalised.
            if (path.size() < 13 || path.compare(path.size() - 13, 13, "/program.zasm") != 0)
                return zasm::ReadFile(path, contents);
            contents = source;
            return true;
        };
        std::string text;
        zasm::Error error;
        if (!zasm::Assemble(program, read, text, error, origins)) ADD_FAILURE() << error.Text();
        return text;
    }

    ~LoadedImage() {
        runtime.Shutdown();
        SetReportSink(nullptr);
        Sink() = nullptr;
    }

    // Binds, links and initialises, then runs WinMain; -1 when loading fails.
    // The message of the exception parked on this thread, which is destroyed;
    // empty when none is parked.
    std::string TakeParked() {
        void* exception = TakeInFlight();
        if (!exception) return "";
        const WString* message = ExceptionMessage(exception);
        std::string text = message ? std::string(message->buffer, message->buffer + message->length)
                                   : "(no message)";
        DestroyException(runtime, *runtime.main_stack, exception);
        return text;
    }

    int32_t Run() {
        if (!runtime.Start()) return -1;
        return RunWinMain(runtime, nullptr, nullptr, u"", 1);
    }

    Runtime runtime;
    std::vector<std::string> reports;

  private:
    LoadedImage(const std::string& text, int) {
        Sink() = &reports;
        SetReportSink(Collect);
        ImageBuffer buffer{int32_t(text.size())};
        text.copy(reinterpret_cast<char*>(buffer.data), text.size());
        if (!text.empty() && text.back() == '\0') ParseSections(runtime, buffer);
    }

    static std::string Join(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        return text + '\0';
    }

    static std::vector<std::string>*& Sink() {
        static std::vector<std::string>* sink = nullptr;
        return sink;
    }

    static void Collect(const WString& message) {
        std::string text;
        for (int32_t i = 0; i < message.length; ++i)
            text += char(message.buffer[i]);
        if (Sink()) Sink()->push_back(text);
    }
};

} // namespace zor::test
