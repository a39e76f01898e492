// The program that loading builds: every table filled from the image, and
// the system block that programs read as CSystem. The Runtime extends it
// with what the process adds (registries, the main stack); the layers below
// the host take a Program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/wstring.h"

namespace zor {

class GlobalRegistry;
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

struct Program {
    ClassDef* exception_class = nullptr;
    // The registry of named addresses; the Runtime owns it.
    GlobalRegistry* globals = nullptr;
    std::unique_ptr<UnitRegistry> units;
    std::unique_ptr<MnemonicTable> mnemonics;
    SystemBlock system{};
    std::unique_ptr<ClassTable> classes;
    std::unique_ptr<CodeStore> code;
    std::unique_ptr<ProcTable> procs;
    std::unique_ptr<EnumTable> enums;
    std::unique_ptr<TypeTable> types;

    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
};

} // namespace zor
