// The runtime's window procedure driven through real windows: which object
// owns a window, which of its methods a message reaches, what the system
// receives back, and where the methods' exceptions go. Message-only windows
// need no display, but they have no update region either: what painting
// puts on the screen is checked by the GUI tests.
#include "interop/window_procedure.h"

#include <gtest/gtest.h>

#include <string>

#include "interop/entry_points.h"
#include "interop/global_registry.h"
#include "interop/native_boundary.h"
#include "interop/paint_support.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"
#include "vm/invoke.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace zor {
namespace {

using test::LoadedImage;

#ifdef _WIN32

// WM_USER is 1024, so these are the 1025 and 1026 that Base::WndProc compares with in the program
// text. A change here needs the same change there.
constexpr UINT kRecorded = WM_USER + 1;
constexpr UINT kThrows = WM_USER + 2;

// Base handles kRecorded (recording its locals and FHandle) and kThrows,
// leaves every other message to DefWindowProcW and counts its paints (its
// Paint leaves a value behind, which must not stay on the stack). Derived
// inherits both methods; PaintOnly and WndProcOnly have one method each.
// TextHandle and IntHandle declare FHandle with other letters than p.
const char* const kProgram = R"([METADATA]
include "sdk/system.zasm"
proc DefWindowProcW i pivv user32.dll stdcall
class Base object 0 Demo
0 1 p Pointer FHandle 0
class Derived Base 0 Demo
class PaintOnly object 0 Demo
0 1 p Pointer FHandle 0
class WndProcOnly object 0 Demo
0 1 p Pointer FHandle 0
proc SetPixel i piii gdi32.dll stdcall
class Painter object 0 Demo
class Answers object 0 Demo
0 1 p Pointer FHandle 0
class TextHandle object 0 Demo
0 1 s string FHandle 0
class IntHandle object 0 Demo
0 1 i int FHandle 0
[/METADATA]
[SOURCE]
include "sdk/system_methods.zasm"
method Base::Base.[f:1][p:00][r:n][v:]
create object
ret
method Derived::Derived.[f:1][p:00][r:n][v:]
create Base
ret
method PaintOnly::PaintOnly.[f:1][p:00][r:n][v:]
create object
ret
method WndProcOnly::WndProcOnly.[f:1][p:00][r:n][v:]
create object
ret
method Base::WndProc.[f:1][p:03][r:i][v:ivv]
ldvint 0
ldint 1026
beq
cmp @record
ldstr "raised in WndProc"
throw Exception
@record:
ldvint 0
ldint 1025
beq
cmp @default
ldstr "wparam"
ldvint 1
callstd global_set
ldstr "lparam"
ldvint 2
callstd global_set
ldstr "handle"
ldarg 0
ldpptr Base.FHandle
callstd global_set
ldvint 0
ldvint 1
add
ldvint 2
add
return
@default:
ldarg 0
ldpptr Base.FHandle
ldvint 0
ldvint 1
ldvint 2
libproc DefWindowProcW
return
method WndProcOnly::WndProc.[f:1][p:03][r:i][v:ivv]
ldarg 0
ldpptr WndProcOnly.FHandle
ldvint 0
ldvint 1
ldvint 2
libproc DefWindowProcW
return
method Base::Paint.[f:1][p:01][r:n][v:p]
ldstr "painted"
ldstr "painted"
callstd global_get
ldint 1
add
callstd global_set
ldint 5
return
method PaintOnly::Paint.[f:1][p:01][r:n][v:p]
ret
method Painter::Painter.[f:1][p:00][r:n][v:]
create object
ret
method Painter::Paint.[f:1][p:01][r:n][v:p]
ldvptr 0
ldint 10
ldint 20
ldint 65280
libproc SetPixel
empty
ldvptr 0
ldint 150
ldint 100
ldint 255
libproc SetPixel
empty
ret
method Answers::Answers.[f:1][p:00][r:n][v:]
create object
ret
; WM_USER + 3 answers a string, WM_USER + 4 nothing, WM_USER + 5 -1.
method Answers::WndProc.[f:1][p:03][r:i][v:ivv]
ldvint 0
ldint 1027
beq
cmp @nothing
ldstr "not an int"
return
@nothing:
ldvint 0
ldint 1028
beq
cmp @negative
ret
@negative:
ldvint 0
ldint 1029
beq
cmp @default
ldint -1
return
@default:
ldarg 0
ldpptr Answers.FHandle
ldvint 0
ldvint 1
ldvint 2
libproc DefWindowProcW
return
method NewAnswers.[f:1][p:00][r:p][v:]
newobj Answers
return
method NewPainter.[f:1][p:00][r:p][v:]
newobj Painter
return
method NewDerived.[f:1][p:00][r:p][v:]
newobj Derived
return
method NewPaintOnly.[f:1][p:00][r:p][v:]
newobj PaintOnly
return
method NewWndProcOnly.[f:1][p:00][r:p][v:]
newobj WndProcOnly
return
method TextHandle::TextHandle.[f:1][p:00][r:n][v:]
create object
ret
method IntHandle::IntHandle.[f:1][p:00][r:n][v:]
create object
ret
method NewTextHandle.[f:1][p:00][r:p][v:]
newobj TextHandle
return
method NewIntHandle.[f:1][p:00][r:p][v:]
newobj IntHandle
return
[/SOURCE]
)";

// Cuts the stored value to 32 bits, the width in which the tests compare handles and message
// parameters. A name that no method has set reads as 0, which several tests use as proof that a
// method did not run.
uint32_t Global(LoadedImage& image, const char16_t* name) {
    return uint32_t(reinterpret_cast<uintptr_t>(image.runtime.globals->Get(name)));
}

// Runs one of the program's New... methods on the main stack and pops the pointer it returns. The
// pop leaves the stack as it was, which the later checks for a count of 0 depend on.
void* NewObject(LoadedImage& image, const char* maker) {
    EvalStack& stack = *image.runtime.main_stack;
    MethodCall call = PrepareCall(image.runtime, stack, maker);
    call.Invoke();
    return reinterpret_cast<void*>(uintptr_t(stack.PopPointer()));
}

// A window of a class whose procedure is the runtime's, titled "abc" so that
// DefWindowProcW answers WM_GETTEXTLENGTH with 3; message-only unless a
// style and no parent are given.
class Window {
  public:
    // The object travels as the last argument of CreateWindowExW, which Windows hands to the
    // procedure in the creation messages. Messages therefore reach the procedure before the
    // constructor has stored the handle.
    explicit Window(void* object, DWORD style = 0, HWND parent = HWND_MESSAGE) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = reinterpret_cast<WNDPROC>(WindowProcedureAddress());
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ZorWindowProcedureTest";
        RegisterClassW(&windowClass); // once per process; later calls fail harmlessly
        // The handle is null when creation fails, so tests check it before relying on the window.
        // The size of 200 by 150 is also the area that the painting test fills and samples.
        handle = CreateWindowExW(0, windowClass.lpszClassName, L"abc", style, 0, 0, 200, 150,
                                 parent, nullptr, windowClass.hInstance, object);
    }
    ~Window() {
        // A window is local to a test body while the image belongs to the fixture, so the messages
        // sent during destruction still find a live runtime. They also come before TearDown looks
        // for parked exceptions.
        if (handle) DestroyWindow(handle);
    }
    // A copy would destroy the same handle a second time.
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
        // For a window of the calling thread SendMessageW calls the procedure directly, so the
        // globals, the stack and any parked exception can be checked as soon as it returns.
        return SendMessageW(handle, message, wparam, lparam);
    }
    uint32_t Owner() const { return uint32_t(GetWindowLongW(handle, GWL_USERDATA)); }

    HWND handle;
};

class WindowProcedure : public ::testing::Test {
  protected:
    void SetUp() override {
        // The runtime starts first, then the address is requested by name. That request prepares
        // the entry point; without it a new window gets no owner, as the unprepared test at the
        // end shows.
        ASSERT_TRUE(image.runtime.Start());
        ASSERT_NE(image.runtime.entry_points->Address("WndProc"), nullptr);
    }
    // Taking the parked text also clears it. A test that expects an exception must take it in its
    // own body, or this check fails.
    void TearDown() override { EXPECT_EQ(image.TakeParked(), ""); }

    LoadedImage image = LoadedImage::Zasm(kProgram);
};

TEST_F(WindowProcedure, IsTheAddressThatEntryPointHandsOut) {
    EXPECT_EQ(image.runtime.entry_points->Address("WndProc"), WindowProcedureAddress());
}

TEST_F(WindowProcedure, TheCreationParameterOwnsTheWindowAndItsFHandleHoldsIt) {
    void* object = NewObject(image, "NewDerived");
    Window window(object);
    ASSERT_NE(window.handle, nullptr);
    EXPECT_EQ(window.Owner(), uint32_t(reinterpret_cast<uintptr_t>(object)));
    // The method returns message plus wparam plus lparam, here 1025 + 5 + 7 = 1037. The sum shows
    // that all three arrived in order and that the result came back.
    EXPECT_EQ(window.Send(kRecorded, 5, 7), LRESULT(kRecorded + 5 + 7));
    EXPECT_EQ(Global(image, u"handle"), uint32_t(reinterpret_cast<uintptr_t>(window.handle)));
    // Covers the creation messages as well as the one sent: none of them may leave a value on the
    // main stack.
    EXPECT_EQ(image.runtime.main_stack->count, 0);
}

// FHandle takes the handle as a pointer value, converted for its letter: a
// string or int field raises the conversion error (the handle is not
// skipped), and the window is not made, since WM_NCCREATE then answers 0.
TEST_F(WindowProcedure, AnFHandleOfAnotherLetterRaisesItsConversionError) {
    struct Case {
        const char* maker;
        const char* parked;
    };
    for (const Case& c : {Case{"NewTextHandle", "Cannot convert 'pointer' to 'string'"},
                          Case{"NewIntHandle", "Cannot convert 'pointer' to 'int'"}}) {
        Window window(NewObject(image, c.maker));
        EXPECT_EQ(window.handle, nullptr) << c.maker;
        EXPECT_EQ(image.TakeParked(), c.parked);
        EXPECT_EQ(image.runtime.main_stack->count, 0) << c.maker;
    }
}

TEST_F(WindowProcedure, WritesTheMessageParametersIntoTheLocals) {
    Window window(NewObject(image, "NewDerived"));
    // As a signed 32-bit int 0xFFFFFFF0 is -16, so the method's sum is 1025 - 16 + 305419896 =
    // 305420905. The globals below show the same bits read as unsigned.
    EXPECT_EQ(window.Send(kRecorded, 0xFFFFFFF0u, 0x12345678),
              LRESULT(kRecorded - 16 + 0x12345678));
    EXPECT_EQ(Global(image, u"wparam"), 0xFFFFFFF0u);
    EXPECT_EQ(Global(image, u"lparam"), 0x12345678u);
}

// WM_GETTEXTLENGTH: 3 from DefWindowProcW, whoever passes it on.
TEST_F(WindowProcedure, TheMethodsAreFoundAlongTheClassChain) {
    Window derived(NewObject(image, "NewDerived"));
    EXPECT_EQ(derived.Send(kRecorded, 1, 2), LRESULT(kRecorded + 3));
    EXPECT_EQ(derived.Send(WM_GETTEXTLENGTH), 3);
    // Base::Paint returns 5 although it is declared to return nothing. The system must still
    // receive 0, and the count checked below shows that the 5 was dropped.
    EXPECT_EQ(derived.Send(WM_PAINT), 0);
    EXPECT_EQ(Global(image, u"painted"), 1u);
    EXPECT_EQ(image.runtime.main_stack->count, 0);
}

TEST_F(WindowProcedure, AClassChainWithoutTheMethodGetsTheDefaultHandling) {
    Window paintOnly(NewObject(image, "NewPaintOnly"));
    ASSERT_NE(paintOnly.handle, nullptr);
    // DefWindowProcW answers 0 to a message in the WM_USER range, whereas a WndProc such as Base's
    // would have answered 1025 + 1 + 2 = 1028.
    EXPECT_EQ(paintOnly.Send(kRecorded, 1, 2), 0);
    EXPECT_EQ(paintOnly.Send(WM_GETTEXTLENGTH), 3);

    Window wndProcOnly(NewObject(image, "NewWndProcOnly"));
    ASSERT_NE(wndProcOnly.handle, nullptr);
    EXPECT_EQ(wndProcOnly.Send(WM_GETTEXTLENGTH), 3);
    EXPECT_EQ(wndProcOnly.Send(WM_PAINT), 0);
    // WndProcOnly descends straight from object, so Base::Paint is not in its chain and must not
    // have run.
    EXPECT_EQ(Global(image, u"painted"), 0u);
}

TEST_F(WindowProcedure, AWindowWithoutAnObjectIsLeftToTheDefaultProcedure) {
    Window window(nullptr);
    ASSERT_NE(window.handle, nullptr);
    EXPECT_EQ(window.Owner(), 0u);
    EXPECT_EQ(window.Send(kRecorded, 5, 7), 0);
    EXPECT_EQ(window.Send(WM_GETTEXTLENGTH), 3);
    // Base::WndProc would have stored 5 here, so 0 means that no method saw the message.
    EXPECT_EQ(Global(image, u"wparam"), 0u);
}

TEST_F(WindowProcedure, TheSystemReceivesWhatWndProcReturnsAsAnInt) {
    // One message with the result the system should get and the exception text that should be
    // parked, empty for none.
    struct Answer {
        UINT message;
        LRESULT result;
        const char* parked;
    };
    Window window(NewObject(image, "NewAnswers"));
    ASSERT_NE(window.handle, nullptr);
    // A string cannot become an int, so it gives 0 and a parked conversion error. A method that
    // returns nothing gives 0 without an error, and -1 must arrive with its sign intact.
    for (const Answer& answer : {Answer{WM_USER + 3, 0, "Cannot convert 'string' to 'int'"},
                                 Answer{WM_USER + 4, 0, ""}, Answer{WM_USER + 5, -1, ""}}) {
        // The 99 stands for a value that belongs to code below the message. Afterwards it must be
        // the one value left: a higher count means the method's leftovers stayed, a lower one that
        // too much was removed.
        image.runtime.main_stack->PushInt(99);
        EXPECT_EQ(window.Send(answer.message), answer.result) << answer.message;
        EXPECT_EQ(image.TakeParked(), answer.parked) << answer.message;
        ASSERT_EQ(image.runtime.main_stack->count, 1) << answer.message;
        EXPECT_EQ(image.runtime.main_stack->PopInt(), 99) << answer.message;
    }
}

TEST_F(WindowProcedure, AnUnhandledExceptionIsParkedAndTheSystemReceivesZero) {
    Window window(NewObject(image, "NewDerived"));
    // The same marker as in the test above, this time for a method that leaves by throwing and so
    // does not reach its return.
    image.runtime.main_stack->PushInt(99);
    EXPECT_EQ(window.Send(kThrows), 0);
    EXPECT_EQ(image.TakeParked(), "raised in WndProc");
    ASSERT_EQ(image.runtime.main_stack->count, 1);
    EXPECT_EQ(image.runtime.main_stack->PopInt(), 99);
}

// While an exception waits on this thread for its native call to return,
// no method runs: every message gets what DefWindowProcW gives (0 for
// WM_USER + 1 and + 5, which the methods answer otherwise; nothing painted).
TEST_F(WindowProcedure, WhileAnExceptionWaitsTheWindowGetsTheDefaultHandling) {
    Window derived(NewObject(image, "NewDerived"));
    Window answers(NewObject(image, "NewAnswers"));
    try {
        RaiseRuntimeError("waiting");
    } catch (const zor_exception& error) {
        ASSERT_TRUE(ParkInFlight(error.object));
    }
    EXPECT_EQ(derived.Send(kRecorded, 5, 7), 0);
    EXPECT_EQ(derived.Send(WM_PAINT), 0);
    EXPECT_EQ(answers.Send(WM_USER + 5), 0);
    EXPECT_EQ(answers.Send(WM_GETTEXTLENGTH), 3);
    EXPECT_EQ(Global(image, u"wparam"), 0u);
    EXPECT_EQ(Global(image, u"painted"), 0u);
    EXPECT_EQ(image.runtime.main_stack->count, 0);
    EXPECT_EQ(image.TakeParked(), "waiting");
    EXPECT_EQ(answers.Send(WM_USER + 5), -1);
}

// A shown window needs a display: the test "unit.painting" runs these on one
// of their own, and elsewhere they skip. Painter's Paint sets the pixels at
// window (10,20) and (150,100); the window is blackened between the first
// paint and the second, whose update rectangle is (10,20)-(110,70).
class WindowPainting : public WindowProcedure, public ::testing::WithParamInterface<bool> {};

// Reads through a fresh device context of the window, whose coordinates start at the client area's
// upper left corner. The context is released before returning, as GetDC requires.
COLORREF PixelAt(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

TEST_P(WindowPainting, OnlyTheUpdateRectangleReachesTheWindowInWindowCoordinates) {
    PaintSupport& theme = *image.runtime.paint_support;
    theme.Load();
    theme.composition = GetParam();
    if (theme.composition) {
        ASSERT_TRUE(theme.Buffered()) << "no buffered paint entries";
    }
    Window window(NewObject(image, "NewPainter"), WS_POPUP | WS_VISIBLE, nullptr);
    if (!window.handle) GTEST_SKIP() << "no display";
    UpdateWindow(window.handle);
    EXPECT_EQ(PixelAt(window.handle, 150, 100), RGB(255, 0, 0));

    HDC dc = GetDC(window.handle);
    RECT whole = {0, 0, 200, 150};
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(window.handle, dc);
    RECT update = {10, 20, 110, 70};
    InvalidateRect(window.handle, &update, FALSE);
    UpdateWindow(window.handle);

    COLORREF face = GetSysColor(COLOR_BTNFACE);
    struct Expected {
        int x, y;
        COLORREF colour;
    };
    for (const Expected& pixel : {Expected{10, 20, RGB(0, 255, 0)}, Expected{11, 20, face},
                                  Expected{109, 69, face}, Expected{110, 70, RGB(0, 0, 0)},
                                  Expected{9, 19, RGB(0, 0, 0)}, Expected{150, 100, RGB(0, 0, 0)}})
        EXPECT_EQ(PixelAt(window.handle, pixel.x, pixel.y), pixel.colour)
            << "(" << pixel.x << "," << pixel.y << ")";
    EXPECT_EQ(image.runtime.main_stack->count, 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, WindowPainting, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& path) {
                             return path.param ? "Buffered" : "DoubleBuffered";
                         });

// Until the program asks for the procedure, a window of its class belongs
// to nobody: the slot has nothing to run on yet.
TEST(WindowProcedureUnprepared, LeavesEveryMessageToTheDefaultProcedure) {
    // Loads its own image instead of using the fixture, whose SetUp would already have prepared
    // the entry point.
    LoadedImage image = LoadedImage::Zasm(kProgram);
    ASSERT_TRUE(image.runtime.Start());
    EXPECT_FALSE(image.runtime.entry_points->Prepared(EntryPoints::kWndProc));
    // Window takes the procedure's address from WindowProcedureAddress, which does not prepare the
    // entry point, so its messages arrive while there is still nothing to run them on.
    Window window(NewObject(image, "NewDerived"));
    ASSERT_NE(window.handle, nullptr);
    EXPECT_EQ(window.Owner(), 0u);
    EXPECT_EQ(window.Send(kRecorded, 5, 7), 0);
    EXPECT_EQ(window.Send(WM_GETTEXTLENGTH), 3);
    EXPECT_EQ(Global(image, u"handle"), 0u);
}

#endif

} // namespace
} // namespace zor
