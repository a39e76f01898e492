#include "host/runtime.h"

#include <cstdlib>
#include <exception>
#include <string>

#include "base/growth.h"
#include "interop/com/com_object.h"
#include "interop/entry_points.h"
#include "interop/global_registry.h"
#include "interop/native_call.h"
#include "interop/paint_support.h"
#include "interop/pointer_classes.h"
#include "interop/thread_registry.h"
#include "loader/error_report.h"
#include "loader/image_source.h"
#include "loader/linker.h"
#include "loader/section_loop.h"
#include "loader/tables.h"
#include "objects/object.h"
#include "platform/faults.h"
#include "platform/library.h"
#include "platform/message_box.h"
#include "platform/module.h"
#include "platform/thread.h"
#include "stdlib/date_format.h"
#include "stdlib/date_time.h"
#include "stdlib/load_timer.h"
#include "stdlib/locale_tables.h"
#include "stdlib/std_dispatch.h"
#include "vm/access_faults.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/fusion.h"
#include "vm/invoke.h"
#include "vm/services.h"

namespace zor {

namespace {

Runtime* gCurrent = nullptr;

void* GlobalAddress(Program& program, const char16_t* name) {
    return program.globals->Get(name);
}

void FormatReportStamp(double serial, WString& out) {
    const LocaleTables& locale = Locale();
    FormatDateTimeText(locale, locale.date_time_format.CStr(), locale.date_time_format.length,
                       serial, out);
}

// An access violation of the runtime's code on a thread that runs program
// code becomes a runtime error there.
platform::FaultThrower OnAccessFault(const platform::FaultContext& context) {
    return AccessFaultThrower(gCurrent ? gCurrent->thread_registry->FindCurrent() : nullptr,
                              context);
}

// Any other ends the process, with a report that says so.
void OnFatalFault(uint32_t address, bool ownCode) {
    if (ownCode)
        ReportErrorf(10,
                     "Access violation at address %08X that the runtime cannot recover from; "
                     "the process ends.\r\n",
                     address);
    else
        ReportErrorf(10, "Access violation at address %08X in native code; the process ends.\r\n",
                     address);
}

// An exception that nothing can catch (a fault on a program's address in
// code that cannot pass one on) ends the process, with a report that says so.
[[noreturn]] void OnTerminate() {
    WString text;
    text.AssignNarrow("The runtime cannot recover from an error");
    try {
        if (std::exception_ptr error = std::current_exception()) std::rethrow_exception(error);
    } catch (const zor_exception& error) {
        if (const WString* message = ExceptionMessage(error.object)) {
            text.AppendNarrow(": ");
            text.Append(*message);
        }
    } catch (...) {
    }
    text.AppendNarrow("; the process ends.\r\n");
    ReportError(10, text.CStr(), true);
    // The code of the C library's abort on Windows, in every build.
    std::_Exit(3);
}

// A system library that the runtime loads on first use, or one of its
// functions, is missing.
void OnBindingFailure(const char* file, const char* name) {
    WString message;
    message.AssignNarrow("System function '");
    message.AppendNarrow(name);
    message.AppendNarrow("' of ");
    message.AppendNarrow(file);
    message.AppendNarrow(" is not available");
    RaiseRuntimeError(message);
}

// The lower layers reach the upper ones only through these tables.
void RegisterServices(Runtime& runtime) {
    RegisterVmServices({&CallStandardFunction, &BindStandardFunction, &GlobalAddress,
                        &CreateNativeObject, &NativeMemberAccess, &CallProcedure, &ComInvoke,
                        &StandardTraits});
    RegisterMethodRunner(&Invoke);
    RegisterReportServices({&runtime.system.ErrorReporting, &CurrentSerial, &FormatReportStamp});
    SetRuntimeErrorProgram(&runtime);
    SetGrowthFailure([] { RaiseRuntimeError("Out of memory"); });
    platform::SetBindingFailure(&OnBindingFailure);
    SetCurrentEntryPoints(runtime.entry_points.get());
    platform::InstallFaultHandler(&OnAccessFault, &OnFatalFault);
    std::set_terminate(&OnTerminate);
}

// Runs a hook method if the image defines it. A hook that fails with nothing
// to handle it is reported like any unhandled error and the next hook runs.
void RunHook(Runtime& runtime, const std::string& name) {
    MethodHeader* method = runtime.code->FindMethod(name.c_str());
    if (!method) return;
    try {
        RunRoot(runtime, *runtime.main_stack, method);
    } catch (const zor_exception& error) {
        ReportUnhandledAtRoot(runtime, *runtime.main_stack, error.object);
    }
}

// UnitName + suffix of every unit, in unit order.
void RunUnitHooks(Runtime& runtime, const char* suffix) {
    // A unit named Forms gets Forms_Initialize at start and Forms_Finalize at the end; finalisers
    // run in the same order as initialisers, not in reverse.
    const PtrList* units = runtime.units->entries;
    for (int32_t i = 0; i < units->count; ++i)
        RunHook(runtime,
                std::string(static_cast<UnitRegistry::Entry*>(units->Get(i))->name) + suffix);
}

} // namespace

Runtime* CurrentRuntime() {
    return gCurrent;
}

Runtime::Runtime() {
    // The stack comes first because both the thread registry and the entry points are handed it.
    main_stack = std::make_unique<EvalStack>();
    thread_registry = std::make_unique<ThreadRegistry>();
    thread_registry->Register(platform::CurrentThreadId(), main_stack.get());
    global_registry = std::make_unique<GlobalRegistry>();
    globals = global_registry.get();
    globals->Set(u"System", &system);
    paint_support = std::make_unique<PaintSupport>();
    entry_points =
        std::make_unique<EntryPoints>(*this, *thread_registry, *main_stack, *paint_support);
    RegisterServices(*this);
    gCurrent = this;
}

Runtime::~Runtime() {
    Shutdown();
    if (gCurrent == this) SetCurrentEntryPoints(nullptr);
    entry_points.reset();
    paint_support.reset();
    globals = nullptr;
    global_registry.reset();
    thread_registry.reset();
    main_stack.reset();
    if (gCurrent == this) {
        RegisterReportServices({nullptr, &CurrentSerial, &FormatReportStamp});
        SetRuntimeErrorProgram(nullptr);
        platform::SetBindingFailure(nullptr);
        gCurrent = nullptr;
    }
}

void Runtime::ReadAndParse(const WString& source) {
    system.ExeName->AssignWide(platform::ExecutablePath().c_str());
    system.ExeMode = source.length == 0;
    system.FileName->Copy(system.ExeMode ? *system.ExeName : source);
    ImageBuffer text;
    if (ReadImageText(source, text)) ParseSections(*this, text);
}

void Runtime::Shutdown() {
    if (!loaded) return;
    // Cleared before the hooks run, so a second call, such as the destructor's after an explicit
    // Shutdown, runs none of them again.
    loaded = false;
    RunHook(*this, "Terminate");
    RunUnitHooks(*this, "_Finalize");
}

bool Runtime::Load(const WString& source) {
    LoadTimer timer;
    timer.Start();
    ReadAndParse(source);
    bool ready = Start();
    // The time takes in the unit initialisers, so those cannot yet read it.
    system.LoadingTime = timer.Stop();
    return ready;
}

bool Runtime::Start() {
    // Null means that no constructor is missing; a class returned here stops the start before
    // linking, and loaded stays false, so no closing hook runs later.
    if (const ClassDef* cls = BindConstructors(*this)) {
        WString text;
        text.AssignNarrow(
            ("Class constructor not found! <" + std::string(cls->name) + ">").c_str());
        platform::ShowMessageBox(text.CStr(), u"Zor Runtime Error");
        return false;
    }
    Link(*this);
    PrepareCode(*this);
    RunUnitHooks(*this, "_Initialize");
    loaded = true;
    return true;
}

} // namespace zor
