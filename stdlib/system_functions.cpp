// System services: message boxes, the call-stack dump on demand, the
// thread's message loop, the default sound, the MD5 digest of a text, the
// pseudo-random generator and the resources of the image.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "interop/native_boundary.h"
#include "loader/program.h"
#include "loader/tables.h"
#include "platform/clock.h"
#include "platform/md5.h"
#include "platform/message_box.h"
#include "platform/messages.h"
#include "platform/sound.h"
#include "stdlib/std_families.h"
#include "stdlib/text_numbers.h"
#include "vm/eval_stack.h"
#include "vm/frame_report.h"

namespace zor {

namespace {

// A text in the system code page, as WString::ToAnsi and ToAnsiStrict make it.
using AnsiText = std::unique_ptr<char, void (*)(void*)>;

template <typename T> void AssignNumber(WString& text, const char* format, T value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, format, value);
    text.AssignNarrow(digits);
}

// A modal box runs the thread's messages while it is open: the exception of
// a callback that failed meanwhile is the box's own.
void ShowBox(const char16_t* text, const char16_t* title) {
    platform::ShowMessageBox(text, title);
    RethrowInFlight();
}

// The value's text by its tag; interfaces show their addresses as pointers
// do. The narrow tags and undefined ones have no text: they raise the
// conversion error to string, popped like any argument. A string is copied
// out of its slot, which callbacks during the box may take for values of
// their own.
void ShowMessage(StdArgs& call) {
    const Value& value = call.Slot(0);
    WString text;
    switch (value.tag) {
    case kTagBool: text.AssignNarrow(value.payload.i32 ? "True" : "False"); break;
    case kTagInt: AssignNumber(text, "%d", value.payload.i32); break;
    case kTagPointer:
    case kTagDispatch:
    case kTagUnknown: AssignNumber(text, "%u", value.payload.u32); break;
    case kTagLong: AssignNumber(text, "%lld", static_cast<long long>(value.payload.i64)); break;
    case kTagDouble: SetFixed(text, value.payload.f64); break;
    case kTagString: text.Copy(value.text); break;
    default: ConversionError(value.tag, kTagString);
    }
    ShowBox(text.CStr(), nullptr);
}

// Shows the calling frame's dump with the stack; no report file, and shown
// whatever the error-report setting says.
void Trace(StdArgs& call) {
    ReportText dump;
    DumpFrame(call.frame, true, dump);
    ShowBox(dump.CStr(), u"Trace");
}

// Runs inside callstd: the window procedures that a dispatch (or a
// retrieval, for messages sent from other threads) runs re-enter the program
// while the caller waits. One that fails parks its exception at the native
// boundary; it is rethrown right after, so the caller's guard receives it as
// if it had come straight through the system's frames.
void MessageLoop(StdArgs& call) {
    std::optional<int32_t> quitCode = platform::RunMessageLoop(RethrowInFlight);
    if (!quitCode) RaiseRuntimeError("MessageLoop is not available on this platform");
    call.stack.PushInt(*quitCode);
}

void Beep(StdArgs&) {
    platform::PlayDefaultSound();
}

// The digest of the text's ANSI form up to its first zero byte, as 32
// lower-case hexadecimal digits; units that the code page lacks enter as its
// replacement character. Empty when the digest service fails.
void Md5(StdArgs& call) {
    AnsiText ansi(call.String(0).ToAnsiStrict(), std::free);
    uint8_t digest[16];
    char hex[33] = "";
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(ansi.get());
    if (platform::Md5Digest(bytes, uint32_t(std::strlen(ansi.get())), digest))
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    call.stack.PushStringNarrow(hex);
}

// The C library's linear congruential generator, one state per thread so
// that threads never disturb each other's sequences.
thread_local uint32_t tRandomState = 1;

int32_t NextRandom() {
    tRandomState = tRandomState * 214013u + 2531011u;
    return int32_t(tRandomState >> 16 & 32767);
}

// 1 to n (1 to -n for a negative n) by the C remainder; a zero range fails
// as a division by zero does, before anything is drawn.
void Random(StdArgs& call) {
    int32_t n = call.Int(0);
    if (n == 0) RaiseRuntimeError("Division by zero.");
    call.stack.PushInt(NextRandom() % n + 1);
}

void Randomize(StdArgs&) {
    tRandomState = uint32_t(platform::CurrentCalendarTime().seconds);
}

// The first entry of exactly that name in the system code page, or null: a
// name with a character that the code page lacks finds nothing. The entry
// stays the runtime's.
void LoadRes(StdArgs& call) {
    AnsiText name(call.String(0).ToAnsiStrict(), std::free);
    call.stack.PushPointer(call.program.code->FindResource(name.get()));
}

// A heap block of the program's; never an entry of LoadRes, which the
// runtime owns.
void FreeRes(StdArgs& call) {
    std::free(call.PointerTo<void>(0));
}

const StdEntry kSystem[] = {
    ZOR_STD_ROW("ShowMessage", "v", '-', ShowMessage),
    ZOR_STD_ROW("Trace", "", '-', Trace),
    ZOR_STD_ROW("MessageLoop", "", 'i', MessageLoop),
    ZOR_STD_ROW("Beep", "", '-', Beep),
    ZOR_STD_ROW("Md5", "s", 's', Md5),
    ZOR_STD_ROW("Random", "i", 'i', Random),
    ZOR_STD_ROW("Randomize", "", '-', Randomize),
    ZOR_STD_ROW("LoadRes", "s", 'p', LoadRes),
    ZOR_STD_ROW("FreeRes", "p", '-', FreeRes),
};

} // namespace

StdFamily SystemFunctions() {
    return Family(kSystem);
}

} // namespace zor
