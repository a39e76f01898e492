// Native addresses through which native code calls the program back: one
// stub per callback kind, bound by name to the program's global method of
// the kind's name. A stub converts its native arguments into values on the
// calling thread's stack, runs the method and turns the method's int result
// into its native return value.
//
// Exceptions never leave a stub. On a thread where program code waits in
// native code below the callback, the method's exception is parked for that
// code to rethrow when it regains control; on a thread that native code
// created, nothing waits below, so the exception is reported there as
// unhandled. Either way the native caller receives 0.
//
// A thread that native code created has no stack in the registry: the stub
// gives it a new one for the duration of the call and releases it after. The
// thread procedure's own thread is such a thread, so its stack lives exactly
// as long as its method runs.
#pragma once

#include <cstdint>

#include "vm/invoke.h"

namespace zor {

struct Program;
struct EvalStack;
struct PaintSupport;
class ThreadRegistry;

struct EntryPoints {
    // The kinds that keep one prepared call each, on the main stack: the
    // window procedure and the GLUT callbacks, all run on the main thread.
    enum Slot : int32_t {
        kWndProc,
        kGlutDisplay,
        kGlutKeyboard,
        kGlutReshape,
        kGlutSpecial,
        kGlutMenu,
        kGlutIdle,
        kGlutMouse,
        kGlutMotion,
        kGlutPostRedisplay,
        kSlotCount
    };

    Program& program;
    ThreadRegistry& threads;
    EvalStack& main_stack;
    // The theme painting that the window procedure uses.
    PaintSupport& paint;
    // A slot's call has no stack until EntryPoint prepares it.
    MethodCall slots[kSlotCount];

    EntryPoints(Program& program, ThreadRegistry& threads, EvalStack& main_stack,
                PaintSupport& paint);
    EntryPoints(const EntryPoints&) = delete;
    EntryPoints& operator=(const EntryPoints&) = delete;

    // The native address of the kind's stub (exact, case-sensitive names),
    // null for any other name. A slot kind's call is first prepared anew. A
    // window kind raises a runtime error where there are no windows.
    void* Address(const char* kind);
    bool Prepared(Slot slot) const { return slots[slot].stack != nullptr; }
};

// The entry points that the stubs serve: the host names its Runtime's for
// the life of that Runtime. Without any, a stub returns 0 at once.
void SetCurrentEntryPoints(EntryPoints* entry_points);
EntryPoints* CurrentEntryPoints();

} // namespace zor
