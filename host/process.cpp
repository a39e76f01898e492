#include <cstring>
#include <memory>

#include "host/runtime.h"
#include "stdlib/locale_tables.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/invoke.h"

namespace zor {

namespace {

// ".zor" anywhere in the command line, case-sensitive.
bool NamesImageFile(const WString& commandLine) {
    const char16_t* text = commandLine.CStr();
    for (int32_t i = 0; i + 4 <= commandLine.length; ++i)
        if (text[i] == u'.' && text[i + 1] == u'z' && text[i + 2] == u'o' && text[i + 3] == u'r')
            return true;
    return false;
}

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

} // namespace

bool ImageFileOf(const WString& commandLine, WString& path) {
    if (!NamesImageFile(commandLine)) return false;
    const char16_t* text = commandLine.CStr();
    int32_t first = 0, last = commandLine.length;
    while (first < last && IsBlank(text[first]))
        ++first;
    while (last > first && IsBlank(text[last - 1]))
        --last;
    bool quoted = last - first >= 2 && text[first] == u'"' && text[last - 1] == u'"';
    for (int32_t i = first + 1; quoted && i < last - 1; ++i)
        quoted = text[i] != u'"';
    path.Clear();
    if (quoted)
        path.AppendUnits(text + first + 1, last - first - 2);
    else
        path.Copy(commandLine);
    return true;
}

int32_t RunWinMain(Runtime& runtime, void* instance, void* previousInstance,
                   const char16_t* commandLine, int32_t showCommand) {
    MethodCall call = PrepareCall(runtime, *runtime.main_stack, "WinMain");
    // An image without WinMain is no error: it ends with exit code 0.
    if (!call.method) return 0;
    EvalStack& stack = *call.stack;
    stack.PushPointer(instance);
    stack.PushPointer(previousInstance);
    stack.PushPointer(commandLine);
    stack.PushInt(showCommand);
    try {
        call.Invoke();
    } catch (const zor_exception& error) {
        ReportUnhandledAtRoot(runtime, stack, error.object);
    }
    return stack.TopIs(kTagInt) ? stack.PopInt() : 0;
}

int32_t RunProcess(void* instance, void* previousInstance, const char16_t* commandLine,
                   int32_t showCommand) {
    FillLocaleTables();
    auto runtime = std::make_unique<Runtime>();
    runtime->system.CmdLine->AssignWide(commandLine ? commandLine : u"");
    runtime->system.CmdShow = showCommand;
    WString source;
    ImageFileOf(*runtime->system.CmdLine, source);
    int32_t exitCode = 0;
    if (runtime->Load(source))
        exitCode = RunWinMain(*runtime, instance, previousInstance, commandLine, showCommand);
    runtime.reset();
    return exitCode;
}

} // namespace zor
