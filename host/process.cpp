/*
 * Carries the process from its command line to its exit code. RunProcess builds the one Runtime,
 * loads the image into it, calls WinMain through RunWinMain only if the load succeeded, and tears
 * the Runtime down before it returns. A program error that WinMain leaves unhandled is reported,
 * and the tear-down still follows.
 */
#include <cstring>
#include <memory>

#include "host/runtime.h"
#include "stdlib/locale_tables.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/invoke.h"

namespace zor {

namespace {

// ".zor" anywhere in the command line (case-sensitive) makes the whole
// command line, unchanged, the image path.
bool NamesImageFile(const WString& commandLine) {
    const char16_t* text = commandLine.CStr();
    for (int32_t i = 0; i + 4 <= commandLine.length; ++i)
        if (text[i] == u'.' && text[i + 1] == u'z' && text[i + 2] == u'o' && text[i + 3] == u'r')
            return true;
    return false;
}

} // namespace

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
    // Reports format their time stamps from these tables, so they are filled before the load can
    // fail.
    FillLocaleTables();
    auto runtime = std::make_unique<Runtime>();
    runtime->system.CmdLine->AssignWide(commandLine ? commandLine : u"");
    runtime->system.CmdShow = showCommand;
    WString source;
    if (NamesImageFile(*runtime->system.CmdLine)) source.Copy(*runtime->system.CmdLine);
    int32_t exitCode = 0;
    if (runtime->Load(source))
        exitCode = RunWinMain(*runtime, instance, previousInstance, commandLine, showCommand);
    // The exit code is already taken, so Terminate and the unit finalisers run here without
    // changing it.
    runtime.reset();
    return exitCode;
}

} // namespace zor
