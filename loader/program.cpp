/*
 * Creates the tables that the section parsers fill, and the strings of the system block, then
 * releases them in a fixed order. The parsers use the tables through the Program without null
 * checks, so the constructor makes them all.
 */
#include "loader/program.h"

#include "loader/mnemonic_table.h"
#include "loader/tables.h"

namespace zor {

namespace {

// 3 August 2010, the runtime's build date.
constexpr double kBuildDate = 40393.0;

} // namespace

Program::Program() {
    code = std::make_unique<CodeStore>();
    classes = std::make_unique<ClassTable>();
    mnemonics = std::make_unique<MnemonicTable>();
    procs = std::make_unique<ProcTable>();
    units = std::make_unique<UnitRegistry>();
    enums = std::make_unique<EnumTable>();
    types = std::make_unique<TypeTable>();
    // Block fields not set here keep the zeros of `system{}`: ExeMode is false and ProjectDate is
    // 0.
    system.ProjectName = new WString;
    system.ProjectTitle = new WString;
    system.ProjectCompany = new WString;
    system.ProjectVersion = new WString;
    system.ExeName = new WString;
    system.FileName = new WString;
    system.CmdLine = new WString;
    system.Version = new WString;
    system.Version->AssignNarrow("3.4.0.0");
    system.Date = kBuildDate;
    system.ErrorReporting = true;
}

// Libraries are unloaded first, the system block's strings last.
Program::~Program() {
    procs.reset();
    units.reset();
    mnemonics.reset();
    classes.reset();
    enums.reset();
    types.reset();
    code.reset();
    // The block holds plain pointers and has no destructor, so each string made in the constructor
    // needs its delete here.
    delete system.ProjectName;
    delete system.ProjectTitle;
    delete system.ProjectCompany;
    delete system.ProjectVersion;
    delete system.ExeName;
    delete system.FileName;
    delete system.CmdLine;
    delete system.Version;
}

} // namespace zor
