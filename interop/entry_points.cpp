#include "interop/entry_points.h"

#include <cstring>

#include "interop/native_boundary.h"
#include "interop/stack_mark.h"
#include "interop/thread_registry.h"
#include "interop/window_procedure.h"
#include "loader/program.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"

#ifdef _WIN32
#include "platform/win32/lazy_imports.h"
#endif

// Stub and native caller must agree on who removes the arguments: the stub under stdcall, the
// caller under cdecl. A mismatch would leave the native stack pointer wrong after the return.
#define ZOR_STDCALL __attribute__((stdcall))
#define ZOR_CDECL __attribute__((cdecl))

namespace zor {

namespace {

EntryPoints* gCurrent = nullptr;

[[noreturn]] void MissingMethod(const char* kind) {
    WString message;
    message.AssignNarrow("Callback method '");
    message.AppendNarrow(kind);
    message.AppendNarrow("' not found");
    RaiseRuntimeError(message);
}

// The program's method `kind` on `call`'s stack, its arguments put there by
// `push`: its int result.
template <typename Push> int32_t Run(MethodCall& call, const char* kind, Push& push) {
    // Checked before the mark and the pushes, so a missing method leaves the stack as it was. The
    // callers enter here inside EnterFromNative or EnterAtRoot.
    if (!call.method) MissingMethod(kind);
    // Built before the push, so it sees the stack without the arguments.
    StackMark mark(*call.stack);
    push(*call.stack);
    call.Invoke();
    return mark.Result();
}

// An exception that nothing below can receive, reported as unhandled.
template <typename Body> int32_t EnterAtRoot(Program& program, EvalStack& stack, Body body) {
    try {
        return body();
    } catch (const zor_exception& error) {
        ReportUnhandledAtRoot(program, stack, error.object);
        return 0;
    }
}

// A call prepared on `stack` for this callback alone.
template <typename Push>
int32_t RunOn(Program& program, EvalStack& stack, const char* kind, Push& push) {
    // Runs inside the guarded body, so an exception raised while preparing the call is handled
    // like one from the method itself.
    MethodCall call = PrepareCall(program, stack, kind);
    return Run(call, kind, push);
}

// The kinds that prepare a call for every callback, on the calling thread's
// stack; a thread without one gets a stack of its own for the call.
template <typename Push> int32_t CallOnThread(const char* kind, Push push) {
    EntryPoints* entries = gCurrent;
    if (!entries) return 0;
    Program& program = entries->program;
    if (EvalStack* stack = entries->threads.FindCurrent())
        return EnterFromNative(program, *stack, 0,
                               [&] { return RunOn(program, *stack, kind, push); });
    // Declared before EnterAtRoot runs and destroyed after it returns: the method and a report of
    // its exception both still have this stack.
    OwnThreadStack own(entries->threads);
    EvalStack& stack = own.stack();
    return EnterAtRoot(program, stack, [&] { return RunOn(program, stack, kind, push); });
}

// Declared ahead to break a circle: CallSlot needs the name, the name comes from kKinds, and
// kKinds holds the addresses of stubs that use CallSlot.
const char* SlotKind(EntryPoints::Slot slot);

// The slot kinds run the call that EntryPoint prepared for them.
template <typename Push> void CallSlot(EntryPoints::Slot slot, Push push) {
    EntryPoints* entries = gCurrent;
    if (!entries) return;
    // The call's stack is dereferenced below without a check. That holds because Address fills the
    // slot before it gives out the stub, provided the same EntryPoints is still the current one.
    MethodCall& call = entries->slots[slot];
    EnterFromNative(entries->program, *call.stack, 0,
                    [&] { return Run(call, SlotKind(slot), push); });
}

// The stubs, with the native signatures their callers use.

void ZOR_STDCALL ServiceMain(uint32_t count, void* vector) {
    // Arguments are pushed in the order of the method's parameters, the first one deepest.
    CallOnThread("ServiceMain", [&](EvalStack& stack) {
        stack.PushInt(int32_t(count));
        stack.PushPointer(vector);
    });
}

// The service control manager receives NO_ERROR whatever the method returns.
uint32_t ZOR_STDCALL ServiceCtrlHandler(uint32_t control, uint32_t, void*, void* context) {
    // The event type and event data are not passed on: the method takes the control code and the
    // context only.
    CallOnThread("ServiceCtrlHandler", [&](EvalStack& stack) {
        stack.PushInt(int32_t(control));
        stack.PushPointer(context);
    });
    return 0;
}

int32_t ZOR_STDCALL MonitorEnumProc(void* monitor, void* deviceContext, void* rectangle,
                                    int32_t data) {
    // The enumeration goes on while this is nonzero. An exception gives 0 and so ends it too,
    // after which the parked exception can be rethrown.
    return CallOnThread("MonitorEnumProc", [&](EvalStack& stack) {
        stack.PushPointer(monitor);
        stack.PushPointer(deviceContext);
        stack.PushPointer(rectangle);
        stack.PushInt(data);
    });
}

int32_t ZOR_STDCALL EnumFontsProc(const void* logicalFont, const void* textMetric,
                                  uint32_t fontType, int32_t parameter) {
    // Zero ends the font enumeration, whether the method returned it or an exception caused it.
    return CallOnThread("EnumFontsProc", [&](EvalStack& stack) {
        stack.PushPointer(logicalFont);
        stack.PushPointer(textMetric);
        stack.PushInt(int32_t(fontType));
        stack.PushInt(parameter);
    });
}

// The method's result is the thread's exit code.
uint32_t ZOR_STDCALL ThreadProc(void* parameter) {
    // The int's bits are kept: a result of -1 becomes exit code 0xFFFFFFFF. An unhandled exception
    // gives exit code 0.
    return uint32_t(
        CallOnThread("ThreadProc", [&](EvalStack& stack) { stack.PushPointer(parameter); }));
}

void ZOR_CDECL GlutDisplay() {
    CallSlot(EntryPoints::kGlutDisplay, [](EvalStack&) {});
}

void ZOR_CDECL GlutKeyboard(unsigned char key, int32_t x, int32_t y) {
    CallSlot(EntryPoints::kGlutKeyboard, [&](EvalStack& stack) {
        // Widened from an unsigned char, so the method sees 0 to 255 and no negative keys.
        stack.PushInt(key);
        stack.PushInt(x);
        stack.PushInt(y);
    });
}

void ZOR_CDECL GlutReshape(int32_t width, int32_t height) {
    CallSlot(EntryPoints::kGlutReshape, [&](EvalStack& stack) {
        stack.PushInt(width);
        stack.PushInt(height);
    });
}

void ZOR_CDECL GlutSpecial(int32_t key, int32_t x, int32_t y) {
    CallSlot(EntryPoints::kGlutSpecial, [&](EvalStack& stack) {
        stack.PushInt(key);
        stack.PushInt(x);
        stack.PushInt(y);
    });
}

void ZOR_CDECL GlutMenu(int32_t value) {
    CallSlot(EntryPoints::kGlutMenu, [&](EvalStack& stack) { stack.PushInt(value); });
}

void ZOR_CDECL GlutIdle() {
    CallSlot(EntryPoints::kGlutIdle, [](EvalStack&) {});
}

void ZOR_CDECL GlutMouse(int32_t button, int32_t state, int32_t x, int32_t y) {
    CallSlot(EntryPoints::kGlutMouse, [&](EvalStack& stack) {
        stack.PushInt(button);
        stack.PushInt(state);
        stack.PushInt(x);
        stack.PushInt(y);
    });
}

void ZOR_CDECL GlutMotion(int32_t x, int32_t y) {
    CallSlot(EntryPoints::kGlutMotion, [&](EvalStack& stack) {
        stack.PushInt(x);
        stack.PushInt(y);
    });
}

void ZOR_CDECL GlutPostRedisplay() {
    CallSlot(EntryPoints::kGlutPostRedisplay, [](EvalStack&) {});
}

// The system's default window procedure, where there are windows.
#ifdef _WIN32
void* SystemWindowProcedure() {
    return platform::lazy::Bound(platform::lazy::kDefWindowProcW);
}
#else
void* SystemWindowProcedure() {
    return nullptr;
}
#endif

// Each address is taken when a program asks for it: the system's window
// procedure is bound then, not at start.
template <auto function> void* AddressOf() {
    return reinterpret_cast<void*>(function);
}

// Slots count up from 0, so -1 matches none of them and SlotKind passes over the kinds without a
// slot.
constexpr int32_t kNoSlot = -1;

struct Kind {
    const char* name;
    void* (*address)(); // null: not available on this platform
    int32_t slot;
};

const Kind kKinds[] = {
    {"ServiceMain", AddressOf<ServiceMain>, kNoSlot},
    {"ServiceCtrlHandler", AddressOf<ServiceCtrlHandler>, kNoSlot},
    {"WndProc", WindowProcedureAddress, EntryPoints::kWndProc},
    {"MonitorEnumProc", AddressOf<MonitorEnumProc>, kNoSlot},
    {"EnumFontsProc", AddressOf<EnumFontsProc>, kNoSlot},
    {"ThreadProc", AddressOf<ThreadProc>, kNoSlot},
    {"DefWindowProc", SystemWindowProcedure, kNoSlot},
    {"glutDisplay", AddressOf<GlutDisplay>, EntryPoints::kGlutDisplay},
    {"glutKeyboard", AddressOf<GlutKeyboard>, EntryPoints::kGlutKeyboard},
    {"glutReshape", AddressOf<GlutReshape>, EntryPoints::kGlutReshape},
    {"glutSpecial", AddressOf<GlutSpecial>, EntryPoints::kGlutSpecial},
    {"glutMenu", AddressOf<GlutMenu>, EntryPoints::kGlutMenu},
    {"glutIdle", AddressOf<GlutIdle>, EntryPoints::kGlutIdle},
    {"glutMouse", AddressOf<GlutMouse>, EntryPoints::kGlutMouse},
    {"glutMotion", AddressOf<GlutMotion>, EntryPoints::kGlutMotion},
    {"glutPostRedisplay", AddressOf<GlutPostRedisplay>, EntryPoints::kGlutPostRedisplay},
};

const char* SlotKind(EntryPoints::Slot slot) {
    for (const Kind& kind : kKinds)
        if (kind.slot == slot) return kind.name;
    // For a slot without a row: MissingMethod then still gets a string and not null.
    return "";
}

[[noreturn]] void NotAvailable(const char* kind) {
    WString message;
    message.AssignNarrow("Entry point '");
    message.AppendNarrow(kind);
    message.AppendNarrow("' is not available on this platform");
    RaiseRuntimeError(message);
}

} // namespace

EntryPoints::EntryPoints(Program& program, ThreadRegistry& threads, EvalStack& main_stack,
                         PaintSupport& paint)
    : program(program), threads(threads), main_stack(main_stack), paint(paint) {
    for (MethodCall& slot : slots)
        slot = MethodCall{&program, nullptr, nullptr, nullptr};
}

void* EntryPoints::Address(const char* name) {
    for (const Kind& kind : kKinds) {
        if (std::strcmp(kind.name, name) != 0) continue;
        void* address = kind.address();
        if (!address) NotAvailable(kind.name);
        if (kind.slot != kNoSlot) slots[kind.slot] = PrepareCall(program, main_stack, kind.name);
        return address;
    }
    return nullptr;
}

// Only the pointer is kept. Null switches the stubs off, which the owner must do before its
// EntryPoints is destroyed.
void SetCurrentEntryPoints(EntryPoints* entry_points) {
    gCurrent = entry_points;
}

EntryPoints* CurrentEntryPoints() {
    return gCurrent;
}

} // namespace zor
