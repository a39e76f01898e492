#include "host/runtime.h"

#include "host/load_timer.h"
#include "interop/global_registry.h"
#include "loader/image_source.h"
#include "loader/linker.h"
#include "loader/mnemonic_table.h"
#include "loader/section_loop.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "platform/module.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

Runtime* gCurrent = nullptr;

// 3 August 2010, the runtime's build date.
constexpr double kBuildDate = 40393.0;

} // namespace

Runtime* CurrentRuntime() {
    return gCurrent;
}

Runtime::Runtime() {
    mainStack = std::make_unique<EvalStack>();
    globals = std::make_unique<GlobalRegistry>();
    code = std::make_unique<CodeStore>();
    classes = std::make_unique<ClassTable>(this);
    mnemonics = std::make_unique<MnemonicTable>();
    procs = std::make_unique<ProcTable>(this);
    units = std::make_unique<UnitRegistry>(this);
    enums = std::make_unique<EnumTable>();
    types = std::make_unique<TypeTable>();
    globals->Set(u"System", &system);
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
    gCurrent = this;
}

Runtime::~Runtime() {
    Shutdown();
    globals.reset();
    procs.reset();
    units.reset();
    mnemonics.reset();
    classes.reset();
    enums.reset();
    types.reset();
    code.reset();
    mainStack.reset();
    delete system.ProjectName;
    delete system.ProjectTitle;
    delete system.ProjectCompany;
    delete system.ProjectVersion;
    delete system.ExeName;
    delete system.FileName;
    delete system.CmdLine;
    delete system.Version;
    if (gCurrent == this) gCurrent = nullptr;
}

void Runtime::ReadAndParse(const WString& source) {
    system.ExeName->AssignWide(platform::ExecutablePath().c_str());
    system.ExeMode = source.length == 0;
    system.FileName->Copy(system.ExeMode ? *system.ExeName : source);
    ImageBuffer text;
    ReadImageText(source, text);
    if (IsCompleteImageText(text)) ParseSections(*this, text);
}

void Runtime::Shutdown() {
    if (!loaded) return;
    loaded = false;
    Terminate(*this);
    FinaliseUnits(*this);
}

bool Runtime::Load(const WString& source) {
    LoadTimer timer;
    timer.Start();
    ReadAndParse(source);
    bool ready = Start();
    system.LoadingTime = timer.Stop();
    return ready;
}

bool Runtime::Start() {
    if (!BindConstructors(*this)) return false;
    Link(*this);
    InitialiseUnits(*this);
    loaded = true;
    return true;
}

} // namespace zor
