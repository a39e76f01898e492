// The one root record of the process: the Program that loading fills, with
// the system block that programs read as CSystem, and what the process adds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/wstring.h"
#include "loader/program.h"

namespace zor {

class GlobalRegistry;
class ThreadRegistry;
struct EntryPoints;
struct PaintSupport;
struct EvalStack;

struct Runtime : Program {
    bool loaded = false;
    std::unique_ptr<EvalStack> main_stack;
    // Every thread's stack by thread id; the main thread's is main_stack.
    std::unique_ptr<ThreadRegistry> thread_registry;
    std::unique_ptr<GlobalRegistry> global_registry;
    // The theme painting functions, loaded once.
    std::unique_ptr<PaintSupport> paint_support;
    // The callbacks' stubs serve this Runtime while it lives.
    std::unique_ptr<EntryPoints> entry_points;

    Runtime();
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    // Reads, parses and prepares the image: a file path, or empty for the
    // executable's resource. True when the program is ready to run.
    bool Load(const WString& source);
    // After parsing: constructors bound (false when one is missing), links
    // made, the unit initialisers run; the runtime is then loaded.
    bool Start();
    // Terminate and the unit finalisers, when the load succeeded.
    void Shutdown();
    // The first part of Load: the system block's file facts, then the image
    // read, inflated and parsed into the tables.
    void ReadAndParse(const WString& source);
};

// The Runtime being built, run or torn down; null outside that time.
Runtime* CurrentRuntime();

// Runs the program's WinMain with the four entry values; the exit code is an
// int left on top of the stack, 0 in every other case.
int32_t RunWinMain(Runtime& runtime, void* instance, void* previousInstance,
                   const char16_t* commandLine, int32_t showCommand);

// The image file that a command line names. With ".zor" anywhere in it
// (case-sensitive) it is the whole command line, or the text between its
// double quotes when it is one quoted path (blanks around allowed), as
// Windows passes a path with blanks and a file opened through an
// association. False, `path` untouched, when it names none.
bool ImageFileOf(const WString& commandLine, WString& path);

// The process: locale tables, Runtime, load, run, tear-down. Returns the exit code.
int32_t RunProcess(void* instance, void* previousInstance, const char16_t* commandLine,
                   int32_t showCommand);

} // namespace zor
