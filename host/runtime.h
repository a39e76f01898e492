// The one root record of the process: it owns every table that loading fills
// and embeds the system block that programs read as CSystem.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/wstring.h"

namespace zor {

class GlobalRegistry;
struct EvalStack;
class MnemonicTable;
struct ClassDef;
struct UnitRegistry;
struct ClassTable;
struct CodeStore;
struct ProcTable;
struct EnumTable;
struct TypeTable;

// Programs read this block through `struct CSystem 1 System`; the explicit
// padding gives the same offsets whatever the compiler's double alignment.
struct SystemBlock {
    bool ErrorReporting;
    bool ExeMode;
    uint8_t pad0[2];
    WString* ProjectName;
    WString* ProjectTitle;
    WString* ProjectCompany;
    WString* ProjectVersion;
    int32_t pad1;
    double ProjectDate;
    WString* ExeName;
    WString* FileName;
    WString* CmdLine;
    int32_t CmdShow;
    int32_t LoadingTime;
    int32_t pad2;
    double Date;
    WString* Version;
    int32_t pad3;
};

static_assert(offsetof(SystemBlock, ErrorReporting) == 0 && offsetof(SystemBlock, ExeMode) == 1 &&
                  offsetof(SystemBlock, ProjectName) == 4 &&
                  offsetof(SystemBlock, ProjectTitle) == 8 &&
                  offsetof(SystemBlock, ProjectCompany) == 12 &&
                  offsetof(SystemBlock, ProjectVersion) == 16 &&
                  offsetof(SystemBlock, ProjectDate) == 24 &&
                  offsetof(SystemBlock, ExeName) == 32 && offsetof(SystemBlock, FileName) == 36 &&
                  offsetof(SystemBlock, CmdLine) == 40 && offsetof(SystemBlock, CmdShow) == 44 &&
                  offsetof(SystemBlock, LoadingTime) == 48 && offsetof(SystemBlock, Date) == 56 &&
                  offsetof(SystemBlock, Version) == 64 && sizeof(SystemBlock) == 72,
              "the CSystem layout");

struct Runtime {
    ClassDef* exceptionClass = nullptr;
    bool loaded = false;
    std::unique_ptr<GlobalRegistry> globals;
    std::unique_ptr<UnitRegistry> units;
    std::unique_ptr<MnemonicTable> mnemonics;
    SystemBlock system{};
    std::unique_ptr<EvalStack> mainStack;
    std::unique_ptr<ClassTable> classes;
    std::unique_ptr<CodeStore> code;
    std::unique_ptr<ProcTable> procs;
    std::unique_ptr<EnumTable> enums;
    std::unique_ptr<TypeTable> types;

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

// The process: locale tables, Runtime, load, run, tear-down. Returns the exit code.
int32_t RunProcess(void* instance, void* previousInstance, const char16_t* commandLine,
                   int32_t showCommand);

} // namespace zor
