#include "interop/window_procedure.h"

#ifdef _WIN32

#include <cstdint>
#include <cstring>

#include "base/name_hash.h"
#include "interop/entry_points.h"
#include "interop/native_boundary.h"
#include "interop/paint_support.h"
#include "interop/stack_mark.h"
#include "interop/thread_registry.h"
#include "loader/program.h"
#include "objects/object.h"
#include "platform/win32/lazy_imports.h"
#include "vm/frame.h"
#include "vm/invoke.h"
#include "vm/typed_memory.h"

namespace zor {

namespace lazy = platform::lazy;

namespace {

constexpr int kUserData = -21;    // GWL_USERDATA
constexpr int kButtonFace = 15;   // COLOR_BTNFACE
constexpr int kTopDownBitmap = 2; // BPBF_TOPDOWNDIB

using BeginBufferedPaintFn = HANDLE(WINAPI*)(HDC target, const RECT* area, int format,
                                             void* parameters, HDC* buffer);
using EndBufferedPaintFn = HRESULT(WINAPI*)(HANDLE buffer, BOOL updateTarget);

// Writes a 32-bit word into a local of the frame; a string local, or one
// the method does not have, is left alone.
void SetWordLocal(Frame& frame, int32_t index, uint32_t word) {
    if (index >= frame.local_count || frame.local_types[index] == 's') return;
    std::memcpy(frame.Local(index), &word, sizeof word);
}

// A root frame of `method` on `stack` with `object` as self, for the locals
// that the caller writes before running it.
struct MethodRun {
    Program& program;
    Frame frame;

    MethodRun(Program& program, EvalStack& stack, MethodHeader* method, void* object)
        : program(program) {
        Frame::InitRoot(frame, method, &stack);
        frame.self = object;
    }
    void Run() { RunFrame(program, frame); }
};

// At WM_NCCREATE the creation parameter, when there is one, becomes the
// window's owner, and its field FHandle, when its class chain has one,
// receives the window handle as a pointer value, converted for the field's
// letter as any store of a field by name converts it.
void TakeOwnership(EvalStack& stack, HWND window, LPARAM lparam) {
    void* object = reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams;
    if (!object) return;
    lazy::SetWindowLongW(window, kUserData, LONG(reinterpret_cast<uintptr_t>(object)));
    FieldDef* field = FindField(
        ClassOf(object), [](const FieldDef& f) { return std::strcmp(f.name, "FHandle") == 0; });
    if (!field) return;
    Frame bare;
    Frame::InitBare(bare, &stack);
    stack.PushPointer(window);
    PopStoredMember(stack, field->type, static_cast<uint8_t*>(object) + field->address);
}

// The GDI double buffer: a bitmap and a device context the size of the
// update rectangle, whose origin is the rectangle's top-left corner.
class GdiBuffer {
  public:
    GdiBuffer(HDC target, const RECT& area)
        : width(area.right - area.left), height(area.bottom - area.top),
          bitmap(lazy::CreateCompatibleBitmap(target, width, height)),
          dc(lazy::CreateCompatibleDC(target)), previous(lazy::SelectObject(dc, bitmap)) {
        lazy::SetWindowOrgEx(dc, area.left, area.top, nullptr);
    }
    ~GdiBuffer() {
        lazy::SelectObject(dc, previous);
        lazy::DeleteDC(dc);
        lazy::DeleteObject(bitmap);
    }
    GdiBuffer(const GdiBuffer&) = delete;
    GdiBuffer& operator=(const GdiBuffer&) = delete;

    void CopyTo(HDC target, const RECT& area) {
        lazy::BitBlt(target, area.left, area.top, width, height, dc, area.left, area.top, SRCCOPY);
    }

    const int width;
    const int height;
    const HBITMAP bitmap;
    const HDC dc;

  private:
    const HGDIOBJ previous;
};

// BeginPaint and EndPaint around the paint routine, also when Paint fails.
class PaintScope {
  public:
    explicit PaintScope(HWND window) : window(window), dc(lazy::BeginPaint(window, &paint)) {}
    ~PaintScope() { lazy::EndPaint(window, &paint); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

    const RECT& Area() const { return paint.rcPaint; }

    const HWND window;
    PAINTSTRUCT paint;
    const HDC dc;
};

// Runs Paint on `buffer`, pre-filled with the button-face colour.
void PaintOn(HDC buffer, const RECT& area, MethodRun& paint) {
    lazy::FillRect(buffer, &area, lazy::GetSysColorBrush(kButtonFace));
    SetWordLocal(paint.frame, 0, uint32_t(reinterpret_cast<uintptr_t>(buffer)));
    paint.Run();
}

void PaintBuffered(const PaintSupport& theme, PaintScope& scope, MethodRun& paint) {
    HDC buffer = nullptr;
    HANDLE handle = reinterpret_cast<BeginBufferedPaintFn>(theme.begin_buffered_paint)(
        scope.dc, &scope.Area(), kTopDownBitmap, nullptr, &buffer);
    if (!handle) return;
    auto end = reinterpret_cast<EndBufferedPaintFn>(theme.end_buffered_paint);
    try {
        PaintOn(buffer, scope.Area(), paint);
    } catch (...) {
        end(handle, FALSE);
        throw;
    }
    end(handle, TRUE);
}

void PaintDoubleBuffered(PaintScope& scope, MethodRun& paint) {
    GdiBuffer buffer(scope.dc, scope.Area());
    PaintOn(buffer.dc, scope.Area(), paint);
    buffer.CopyTo(scope.dc, scope.Area());
}

void PaintWindow(PaintSupport& theme, HWND window, MethodRun& paint) {
    theme.Load();
    PaintScope scope(window);
    if (theme.Buffered())
        PaintBuffered(theme, scope, paint);
    else
        PaintDoubleBuffered(scope, paint);
}

MethodHeader* FindMethod(void* object, const char* name) {
    return FindVirtual(ClassOf(object), NameHash(name));
}

// Paint on a root frame, with the buffer's device context in local 0;
// whatever it leaves on the stack goes.
void RunPaint(EntryPoints& entries, EvalStack& stack, HWND window, MethodHeader* method,
              void* object) {
    StackMark mark(stack);
    MethodRun paint(entries.program, stack, method, object);
    PaintWindow(entries.paint, window, paint);
}

// WndProc on a root frame, with message, wparam and lparam in locals 0 to
// 2: its int result, 0 when it returns nothing.
LRESULT RunWndProc(Program& program, EvalStack& stack, MethodHeader* method, void* object,
                   UINT message, WPARAM wparam, LPARAM lparam) {
    StackMark mark(stack);
    {
        MethodRun handler(program, stack, method, object);
        SetWordLocal(handler.frame, 0, message);
        SetWordLocal(handler.frame, 1, uint32_t(wparam));
        SetWordLocal(handler.frame, 2, uint32_t(lparam));
        handler.Run();
    }
    return mark.Result();
}

// A message on a thread that runs program code: the owner's method for it,
// or the default handling.
LRESULT Dispatch(EntryPoints& entries, EvalStack& stack, HWND window, UINT message, WPARAM wparam,
                 LPARAM lparam) {
    if (message == WM_NCCREATE) TakeOwnership(stack, window, lparam);
    void* object = reinterpret_cast<void*>(uintptr_t(lazy::GetWindowLongW(window, kUserData)));
    MethodHeader* method =
        object ? FindMethod(object, message == WM_PAINT ? "Paint" : "WndProc") : nullptr;
    if (!method) return lazy::DefWindowProcW(window, message, wparam, lparam);
    entries.slots[EntryPoints::kWndProc].stack = &stack;
    if (message != WM_PAINT)
        return RunWndProc(entries.program, stack, method, object, message, wparam, lparam);
    RunPaint(entries, stack, window, method, object);
    return 0;
}

// While an exception of this thread waits for its native call to return,
// no program code runs here: the window gets the default handling.
LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    EntryPoints* entries = CurrentEntryPoints();
    EvalStack* stack = entries ? entries->threads.FindCurrent() : nullptr;
    if (!stack || !entries->Prepared(EntryPoints::kWndProc) || HasInFlight())
        return lazy::DefWindowProcW(window, message, wparam, lparam);
    return EnterFromNative(entries->program, *stack, LRESULT(0), [&] {
        return Dispatch(*entries, *stack, window, message, wparam, lparam);
    });
}

} // namespace

void* WindowProcedureAddress() {
    return reinterpret_cast<void*>(&WindowProcedure);
}

} // namespace zor

#else

namespace zor {

void* WindowProcedureAddress() {
    return nullptr;
}

} // namespace zor

#endif
