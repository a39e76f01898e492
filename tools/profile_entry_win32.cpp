// The GUI entry point of zor_profile.exe, which scripts/run --profile runs:
// zor.exe with the interpreter's trace hook. The folder that the variable
// ZOR_PROFILE names (made when missing) gets the files of zortool run
// --profile; without it the program runs as zor.exe runs it.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/wstring.h"
#include "host/runtime.h"
#include "tools/instruction_text.h"
#include "tools/profile.h"
#include "tools/source_map.h"

extern "C" int __stdcall wWinMain(void* instance, void* previousInstance, wchar_t* commandLine,
                                  int showCommand) {
    const char16_t* line = reinterpret_cast<const char16_t*>(commandLine);
    const char* folder = std::getenv("ZOR_PROFILE");
    if (!folder || !*folder) return zor::RunProcess(instance, previousInstance, line, showCommand);
    std::string reason;
    if (!zor::PrepareProfileFolder(folder, reason)) {
        std::fprintf(stderr, "error: %s\n", reason.c_str());
        return 1;
    }
    // The source lines of the image that the runtime will read: the one the
    // command line names, or the embedded one.
    zor::WString whole, image;
    whole.AssignWide(line ? line : u"");
    zor::ImageFileOf(whole, image);
    zor::SourceMap source = zor::SourceMap::OfImageSource(
        image, image.length > 0 ? zor::Utf8Text(image) : "zor_profile.exe");
    zor::StartProfile(source);
    int exitCode = zor::RunProcess(instance, previousInstance, line, showCommand);
    if (!zor::StopProfile().Write(folder, reason))
        std::fprintf(stderr, "error: %s\n", reason.c_str());
    return exitCode;
}
