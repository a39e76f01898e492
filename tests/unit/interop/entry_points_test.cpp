// Native code calling the program back through the entry points' stubs: the
// values each kind passes, the native result, the stack each callback runs
// on, and where its exceptions go.
#include "interop/entry_points.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interop/global_registry.h"
#include "interop/native_boundary.h"
#include "interop/thread_registry.h"
#include "loader/tables.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/image_fixture.h"
#include "vm/eval_stack.h"
#include "vm/exceptions.h"

#ifdef _WIN32
#include <windows.h>
#endif

extern "C" {
// Under stdcall on 32-bit x86 the callee pops the arguments, so the number of words pushed has to
// match what the stub takes. That is why there is one function for each count.
int32_t zor_test_stdcall1(void* stub, uint32_t a);
int32_t zor_test_stdcall2(void* stub, uint32_t a, uint32_t b);
int32_t zor_test_stdcall4(void* stub, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// Under cdecl the caller pops the arguments, so one function with four words serves stubs that
// take fewer; the extra words are ignored.
void zor_test_cdecl4(void* stub, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
// The tests rely on these facts: 0 means success, results[i] and ids[i] belong to thread i, and
// that thread passes i + 1 as its first word and, with four words, as its last.
int zor_test_run_threads(void* stub, int words, int count, uint32_t* results, uint32_t* ids);
#ifdef _WIN32
int zor_test_enum_monitors(void* stub, int32_t data);
int zor_test_enum_fonts(void* stub, int32_t data);
#endif
}

namespace zor {
namespace {

using test::LoadedImage;

// `methods` goes in directly before the closing section tag, so its last line has to end with a
// newline.
LoadedImage Program(const std::string& methods) {
    return LoadedImage::Zasm("[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
                             "include \"sdk/system_methods.zasm\"\n" +
                             methods + "[/SOURCE]\n");
}

// A global method that records each parameter i as the global "<name>.<i>"
// and counts its runs in "<name>.runs", then ends with `ending`.
std::string Recorder(const std::string& name, const std::string& letters,
                     const std::string& ending) {
    // The count is written as "0" plus one digit, so at most nine letters fit.
    // Recorder("ThreadProc", "p", ...) gives "method ThreadProc.[f:1][p:01][r:i][v:p]".
    std::string method = "method " + name + ".[f:1][p:0" + std::to_string(letters.size()) +
                         "][r:i][v:" + letters + "]\n";
    // Each round pushes the global's name, then the value, and global_set takes both, so the stack
    // is empty again before `ending`. For "ip" parameter 0 is loaded with ldvint and parameter 1
    // with ldvptr.
    for (size_t i = 0; i < letters.size(); ++i)
        method += "ldstr \"" + name + "." + std::to_string(i) + "\"\n" +
                  (letters[i] == 'p' ? "ldvptr " : "ldvint ") + std::to_string(i) +
                  "\ncallstd global_set\n";
    // The name is pushed twice: global_get takes the upper one, and the lower one waits below the
    // sum for global_set. A counter that was not set yet reads as 0, so the first run stores 1.
    std::string runs = "ldstr \"" + name + ".runs\"\n";
    return method + runs + runs + "callstd global_get\nldint 1\nadd\ncallstd global_set\n" + ending;
}

// Keeps the low 32 bits of the stored value, the width of the words the native side passes. A
// global that was not set reads as 0, like a stored 0, so the tests look at the "runs" counter to
// tell whether a method ran.
uint32_t Global(LoadedImage& image, const std::string& name) {
    std::u16string wide(name.begin(), name.end());
    return uint32_t(reinterpret_cast<uintptr_t>(image.runtime.globals->Get(wide.c_str())));
}

// More than a lookup: for the kinds that keep a slot, this also prepares the slot with the
// program's method, so it has to run before the stub is called.
void* Address(LoadedImage& image, const char* kind) {
    return image.runtime.entry_points->Address(kind);
}

// The program code that a callback interrupts has values of its own on the
// stack; they must be there, unchanged, when the callback returns.
class Interrupted {
  public:
    // Sets the count to 0 first, which drops whatever an earlier case left, then puts an int in
    // slot 0 and a string in slot 1. Build it before the native call whose effect is to be
    // checked.
    explicit Interrupted(EvalStack& stack) : interrupted(stack) {
        stack.count = 0;
        stack.PushInt(11);
        stack.PushStringNarrow("below");
    }
    // The count comes first so that the slots read below it are live, and each tag comes before
    // the payload it describes. A failed ASSERT leaves this helper but not the test that called
    // it.
    void ExpectUnchanged(const std::string& what) {
        ASSERT_EQ(interrupted.count, 2) << what;
        EXPECT_EQ(interrupted.slots[0].tag, kTagInt) << what;
        EXPECT_EQ(interrupted.slots[0].payload.i32, 11) << what;
        ASSERT_EQ(interrupted.slots[1].tag, kTagString) << what;
        EXPECT_EQ(test::Narrow(test::Text(interrupted.slots[1].text)), "below") << what;
    }

  private:
    // A reference, so the stack, and the image that owns it, must outlive this object.
    EvalStack& interrupted;
};

using NativeCall = std::function<int32_t(void* stub)>;

// The lambda copies the words, so a case can sit in a static table and be called long after this
// function returned.
NativeCall Stdcall1(uint32_t a) {
    return [=](void* stub) { return zor_test_stdcall1(stub, a); };
}
NativeCall Stdcall2(uint32_t a, uint32_t b) {
    return [=](void* stub) { return zor_test_stdcall2(stub, a, b); };
}
NativeCall Stdcall4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    return [=](void* stub) { return zor_test_stdcall4(stub, a, b, c, d); };
}
// The -1 handed back equals kNoResult: zor_test_cdecl4 has no result to pass on.
NativeCall Cdecl(uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, uint32_t d = 0) {
    return [=](void* stub) {
        zor_test_cdecl4(stub, a, b, c, d);
        return -1;
    };
}

// The tests skip the result check when a case holds this value, so a case cannot use it to expect
// a real -1.
constexpr int32_t kNoResult = -1;

// `letters` drives Recorder and decides both the method's signature and how each parameter is
// loaded; recorded[i] is the value expected in the global "<kind>.<i>".
struct KindCase {
    const char* kind;
    const char* letters;
    NativeCall call;
    std::vector<uint32_t> recorded;
    int32_t result; // what native code receives; kNoResult: the stub returns nothing
};

// Every method returns 41; the kinds with a native result pass it on, but
// the service control handler always answers 0.
const std::vector<KindCase>& KindCases() {
    // Within a case the words differ from each other, so a swapped or shifted parameter shows.
    // ServiceCtrlHandler gets four words, 5, 6, 0x2000 and 0x3000, but its method sees just the
    // first and the last: 5 and 0x3000.
    static const std::vector<KindCase> cases = {
        {"ServiceMain", "ip", Stdcall2(3, 0x1000), {3, 0x1000}, kNoResult},
        {"ServiceCtrlHandler", "ip", Stdcall4(5, 6, 0x2000, 0x3000), {5, 0x3000}, 0},
        {"MonitorEnumProc", "pppi", Stdcall4(0x10, 0x20, 0x30, 7), {0x10, 0x20, 0x30, 7}, 41},
        {"EnumFontsProc",
         "ppii",
         Stdcall4(0x40, 0x50, 4, 0xFFFFFFFF),
         {0x40, 0x50, 4, 0xFFFFFFFF},
         41},
        {"ThreadProc", "p", Stdcall1(0x60), {0x60}, 41},
        {"glutDisplay", "", Cdecl(), {}, kNoResult},
        // The key is a byte: only the low 8 bits of its word count.
        {"glutKeyboard", "iii", Cdecl(0x1FF, 10, 20), {255, 10, 20}, kNoResult},
        {"glutReshape", "ii", Cdecl(640, 480), {640, 480}, kNoResult},
        {"glutSpecial", "iii", Cdecl(101, 1, 2), {101, 1, 2}, kNoResult},
        {"glutMenu", "i", Cdecl(3), {3}, kNoResult},
        {"glutIdle", "", Cdecl(), {}, kNoResult},
        {"glutMouse", "iiii", Cdecl(0, 1, 30, 40), {0, 1, 30, 40}, kNoResult},
        {"glutMotion", "ii", Cdecl(50, 60), {50, 60}, kNoResult},
        {"glutPostRedisplay", "", Cdecl(), {}, kNoResult},
    };
    return cases;
}

// One image holds a recording method for every kind, and each stub is called once on the main
// thread, so each counter must end at exactly 1.
TEST(EntryPoints, EveryKindPassesItsValuesAndResult) {
    std::string methods;
    for (const KindCase& c : KindCases())
        methods += Recorder(c.kind, c.letters, "ldint 41\nreturn\n");
    LoadedImage image = Program(methods);
    ASSERT_TRUE(image.runtime.Start());
    for (const KindCase& c : KindCases()) {
        void* stub = Address(image, c.kind);
        ASSERT_NE(stub, nullptr) << c.kind;
        // Made anew for each kind, so the main stack starts every call with the same two values.
        Interrupted below(*image.runtime.main_stack);
        int32_t result = c.call(stub);
        // ServiceMain goes through zor_test_stdcall2, which hands back an int32_t although the
        // stub gives none, so `result` means nothing there and is not compared.
        if (c.result != kNoResult) {
            EXPECT_EQ(result, c.result) << c.kind;
        }
        below.ExpectUnchanged(c.kind);
        EXPECT_EQ(Global(image, std::string(c.kind) + ".runs"), 1u) << c.kind;
        for (size_t i = 0; i < c.recorded.size(); ++i)
            EXPECT_EQ(Global(image, c.kind + ("." + std::to_string(i))), c.recorded[i])
                << c.kind << " parameter " << i;
        // An empty string means that nothing was parked.
        EXPECT_EQ(image.TakeParked(), "") << c.kind;
    }
    EXPECT_TRUE(image.reports.empty());
}

// While an exception waits on this thread for its native call to return,
// the program's part of that call is over: every stub returns at once
// without running its method, and the stack stays as it was. Other threads
// run their callbacks as ever.
TEST(EntryPoints, WhileAnExceptionWaitsNoMethodRunsOnItsThread) {
    std::string methods;
    for (const KindCase& c : KindCases())
        methods += Recorder(c.kind, c.letters, "ldint 41\nreturn\n");
    LoadedImage image = Program(methods);
    ASSERT_TRUE(image.runtime.Start());
    // RaiseRuntimeError throws, and the handler parks the exception object on this thread, as if a
    // callback had failed and its native caller had not returned yet. It stays parked until
    // TakeParked below.
    try {
        RaiseRuntimeError("waiting");
    } catch (const zor_exception& error) {
        ASSERT_TRUE(ParkInFlight(error.object));
    }
    for (const KindCase& c : KindCases()) {
        Interrupted below(*image.runtime.main_stack);
        int32_t result = c.call(Address(image, c.kind));
        // The methods would return 41, so a 0 here, together with the untouched counter below,
        // shows that the stub answered without running one.
        if (c.result != kNoResult) {
            EXPECT_EQ(result, 0) << c.kind;
        }
        below.ExpectUnchanged(c.kind);
        EXPECT_EQ(Global(image, std::string(c.kind) + ".runs"), 0u) << c.kind;
    }
    // One kind with one word and one with four, each called from a new thread while the main
    // thread's exception still waits. The counters were 0 after the loop above, so 1 means the new
    // thread's call ran.
    for (const auto& [kind, words] :
         {std::pair{"ThreadProc", 1}, std::pair{"MonitorEnumProc", 4}}) {
        uint32_t result = 0, id = 0;
        ASSERT_EQ(zor_test_run_threads(Address(image, kind), words, 1, &result, &id), 0);
        EXPECT_EQ(result, 41u) << kind;
        EXPECT_EQ(Global(image, std::string(kind) + ".runs"), 1u) << kind;
    }
    // The exception is still there: neither the skipped callbacks nor the other threads took it.
    // Taking it ends the wait, so the next call on this thread runs its method again and returns
    // 41.
    EXPECT_EQ(image.TakeParked(), "waiting");
    EXPECT_EQ(zor_test_stdcall4(Address(image, "MonitorEnumProc"), 1, 2, 3, 4), 41);
    EXPECT_TRUE(image.reports.empty());
}

// `parked` is empty when no exception should wait after the call, and `report` is null when
// nothing should be reported. A failing method shows up in one of the two, not both.
struct ResultCase {
    const char* what;
    std::string body;
    int32_t result;
    const char* parked; // the message of the exception parked for the native caller's caller
    const char* report; // in the one report made at the callback
};

TEST(EntryPoints, HowTheMethodEndsDecidesTheResult) {
    // A result that cannot become an int counts as a failure: the string case gives native code 0
    // and parks the conversion error. The comparison 1 == 1 leaves a bool, which converts to 1.
    const ResultCase cases[] = {
        {"an int", "ldint 5\nreturn\n", 5, "", nullptr},
        {"a bool", "ldint 1\nldint 1\nbeq\nreturn\n", 1, "", nullptr},
        {"nothing", "ret\n", 0, "", nullptr},
        {"the top of three", "ldint 1\nldint 2\nldint 3\nreturn\n", 3, "", nullptr},
        // As for the exit code of WinMain: the top of what a root frame's run
        // left, whether the method returned it or not.
        {"the top of what ret left", "ldint 1\nldint 2\nldint 3\nret\n", 3, "", nullptr},
        {"a string", "ldstr \"x\"\nreturn\n", 0, "Cannot convert 'string' to 'int'", nullptr},
        {"a thrown exception", "ldstr \"boom\"\nthrow Exception\n", 0, "boom", nullptr},
        // A runtime error is handled where it arises: the callback's own
        // activation reports it, and its method ends without a result.
        {"a runtime error", "ldint 1\nldint 0\ndiv\nreturn\n", 0, "", "Division by zero."},
    };
    // Each case defines its own MonitorEnumProc, so each needs its own image; that also lets the
    // list of reports start empty.
    for (const ResultCase& c : cases) {
        LoadedImage image = Program("method MonitorEnumProc.[f:1][p:04][r:i][v:pppi]\n" + c.body);
        ASSERT_TRUE(image.runtime.Start()) << c.what;
        Interrupted below(*image.runtime.main_stack);
        EXPECT_EQ(zor_test_stdcall4(Address(image, "MonitorEnumProc"), 1, 2, 3, 4), c.result)
            << c.what;
        below.ExpectUnchanged(c.what);
        EXPECT_EQ(image.TakeParked(), c.parked) << c.what;
        if (c.report) {
            ASSERT_EQ(image.reports.size(), 1u) << c.what;
            EXPECT_NE(image.reports[0].find(c.report), std::string::npos) << image.reports[0];
        } else {
            EXPECT_TRUE(image.reports.empty()) << c.what;
        }
    }
}

TEST(EntryPoints, AMissingMethodIsARuntimeErrorOfTheCallback) {
    LoadedImage image = Program("method Other.[f:1][p:00][r:n][v:]\nret\n");
    ASSERT_TRUE(image.runtime.Start());
    // The letters and recorded values stay empty because no recording method exists here. Kinds
    // with a native result must answer 0.
    const KindCase missing[] = {
        {"MonitorEnumProc", "", Stdcall4(1, 2, 3, 4), {}, 0},
        {"EnumFontsProc", "", Stdcall4(1, 2, 3, 4), {}, 0},
        {"ServiceMain", "", Stdcall2(1, 2), {}, kNoResult},
        {"ServiceCtrlHandler", "", Stdcall4(1, 2, 3, 4), {}, 0},
        {"ThreadProc", "", Stdcall1(1), {}, 0},
        {"glutDisplay", "", Cdecl(), {}, kNoResult},
        {"glutMotion", "", Cdecl(1, 2), {}, kNoResult},
    };
    for (const KindCase& c : missing) {
        // The address is given out even though the program has no such method; the lookup fails
        // later, when the stub is called.
        void* stub = Address(image, c.kind);
        ASSERT_NE(stub, nullptr) << c.kind;
        Interrupted below(*image.runtime.main_stack);
        int32_t result = c.call(stub);
        if (c.result != kNoResult) {
            EXPECT_EQ(result, c.result) << c.kind;
        }
        below.ExpectUnchanged(c.kind);
        // Taking the exception also clears the way for the next kind: while one is parked on this
        // thread, a stub returns at once and would raise no error of its own.
        EXPECT_EQ(image.TakeParked(), "Callback method '" + std::string(c.kind) + "' not found");
    }
    EXPECT_TRUE(image.reports.empty());
}

TEST(EntryPoints, EntryPointNamesTheKindExactly) {
    LoadedImage image = Program(Recorder("glutDisplay", "", "ret\n"));
    ASSERT_TRUE(image.runtime.Start());
    test::StdCaller caller(image.runtime);
    // Asks for the address as program code does: the name goes on the stack, and a single pointer
    // comes back in its place. The count is reset first so that the check for 1 covers this call
    // alone.
    auto entryPoint = [&](const std::u16string& name) {
        caller.stack.count = 0;
        test::Push(caller.stack, test::Str(name));
        caller.Call("EntryPoint");
        EXPECT_EQ(caller.stack.count, 1);
        EXPECT_TRUE(caller.stack.TopIs(kTagPointer));
        return caller.stack.PopPointer();
    };
    for (const KindCase& c : KindCases()) {
        // Widens the name char by char, which is enough because the kinds are plain ASCII.
        std::u16string name(c.kind, c.kind + std::char_traits<char>::length(c.kind));
        EXPECT_EQ(entryPoint(name), uint32_t(uintptr_t(Address(image, c.kind)))) << c.kind;
    }
    // Other case, a trailing space, a prefix, an empty name and a name that is no kind here all
    // give a null pointer rather than an exception.
    for (const char16_t* other :
         {u"threadproc", u"ThreadProc ", u"Thread", u"GLUTDISPLAY", u"", u"WinMain",
          u"ThreadPr\u014Dc"}) // o-macron is no "o" in the code page
        EXPECT_EQ(entryPoint(other), 0u) << test::Narrow(other);
    // A slot kind's call is the program's method, on the main stack.
    const MethodCall& slot = image.runtime.entry_points->slots[EntryPoints::kGlutDisplay];
    // The slot was filled by the calls for "glutDisplay" in the loop above. A global method has no
    // object, so `self` is null.
    EXPECT_EQ(slot.method, image.runtime.code->FindMethod("glutDisplay"));
    EXPECT_EQ(slot.stack, image.runtime.main_stack.get());
    EXPECT_EQ(slot.self, nullptr);
}

TEST(EntryPoints, ASlotRunsTheCallThatEntryPointPrepared) {
    LoadedImage image = Program(Recorder("glutDisplay", "", "ret\n"));
    ASSERT_TRUE(image.runtime.Start());
    void* display = Address(image, "glutDisplay");
    // A slot that no EntryPoint prepared since the runtime began knows no method.
    image.runtime.entry_points->slots[EntryPoints::kGlutDisplay].method = nullptr;
    // The program does have a glutDisplay method, yet the call fails: the stub uses what its slot
    // holds and does not look the method up itself.
    zor_test_cdecl4(display, 0, 0, 0, 0);
    EXPECT_EQ(image.TakeParked(), "Callback method 'glutDisplay' not found");
    // Asking again gives the same address and fills the slot anew, so an address that native code
    // already holds works again.
    EXPECT_EQ(Address(image, "glutDisplay"), display);
    // One preparation serves any number of calls. The counter ends at 3, not 4, because the first
    // call above ran no method.
    for (int i = 0; i < 3; ++i)
        zor_test_cdecl4(display, 0, 0, 0, 0);
    EXPECT_EQ(Global(image, "glutDisplay.runs"), 3u);
    EXPECT_EQ(image.TakeParked(), "");
}

TEST(EntryPoints, TheWindowKinds) {
    LoadedImage image = Program("method WndProc.[f:1][p:04][r:i][v:piii]\nldint 0\nreturn\n");
    ASSERT_TRUE(image.runtime.Start());
#ifdef _WIN32
    // For DefWindowProc the program gets the system's own function, not a stub, so the two
    // addresses must be equal.
    void* system =
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "DefWindowProcW"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(Address(image, "DefWindowProc"), system);
    EXPECT_NE(Address(image, "WndProc"), nullptr);
    EXPECT_EQ(image.runtime.entry_points->slots[EntryPoints::kWndProc].method,
              image.runtime.code->FindMethod("WndProc"));
#else
    // Elsewhere both kinds raise an error when the address is asked for, before there is anything
    // to call.
    for (const char* kind : {"DefWindowProc", "WndProc"}) {
        try {
            Address(image, kind);
            ADD_FAILURE() << kind << " raised nothing";
        } catch (const zor_exception& error) {
            const WString* message = ExceptionMessage(error.object);
            ASSERT_NE(message, nullptr);
            EXPECT_EQ(std::string(message->buffer, message->buffer + message->length),
                      "Entry point '" + std::string(kind) + "' is not available on this platform");
            // The exception was caught here and not parked, so the test has to destroy the object
            // itself, while the runtime is still alive.
            DestroyException(image.runtime, *image.runtime.main_stack, error.object);
        }
    }
#endif
}

TEST(EntryPoints, WithoutARuntimeAStubReturnsAtOnce) {
    // Declared outside the block so that the address outlives the runtime that gave it out.
    void* stub;
    {
        LoadedImage image = Program(Recorder("MonitorEnumProc", "pppi", "ldint 41\nreturn\n"));
        ASSERT_TRUE(image.runtime.Start());
        stub = Address(image, "MonitorEnumProc");
        EXPECT_EQ(CurrentEntryPoints(), image.runtime.entry_points.get());
    }
    // The image is gone, and the current entry points with it. The stub's code must still be
    // callable: it answers 0 and leaves no exception parked.
    EXPECT_EQ(CurrentEntryPoints(), nullptr);
    EXPECT_EQ(zor_test_stdcall4(stub, 1, 2, 3, 4), 0);
    EXPECT_EQ(TakeInFlight(), nullptr);
}

// ThreadProc: the squares of 0 to 199 through a method address, plus the
// parameter; every run pushes and pops thousands of values on its stack.
const char kSquares[] = "method Square.[f:1][p:01][r:i][v:i]\nldvint 0\nldvint 0\nmul\nreturn\n"
                        "method ThreadProc.[f:1][p:01][r:i][v:piip]\n"
                        "ldstr \"Square\"\nldint 0\ncallstd NewMethodAddress\nstvptr 3\n"
                        "@loop:\nldvint 1\nldvptr 3\ncallstd CallMethod\nldvint 2\nadd\nstvint 2\n"
                        "inc 1\nldvint 1\nldint 200\nblt\ncmpjmp @loop\n"
                        "ldvptr 3\ncallstd free\n"
                        "ldvptr 0\ncallstd Int\nldvint 2\nadd\nreturn\n";
// The sum of k * k for k = 0 to n is n(n + 1)(2n + 1) / 6; with n = 199 that is 15,880,200 / 6 =
// 2,646,700, and the product fits in 32 bits. In ThreadProc variable 1 counts, variable 2 holds
// the sum and variable 3 the method address, which is freed before the parameter is added.
constexpr uint32_t kSumOfSquares = 199u * 200u * 399u / 6u;

TEST(EntryPoints, ThreadsRunAtOnceEachOnAStackOfItsOwn) {
    LoadedImage image = Program(kSquares);
    ASSERT_TRUE(image.runtime.Start());
    Interrupted below(*image.runtime.main_stack);
    constexpr int kThreads = 8;
    uint32_t results[kThreads], ids[kThreads];
    ASSERT_EQ(zor_test_run_threads(Address(image, "ThreadProc"), 1, kThreads, results, ids), 0);
    for (int i = 0; i < kThreads; ++i) {
        // Thread i passes i + 1, so thread 0 must return 2,646,701. A distinct value for each
        // thread shows a result that reached the wrong one.
        EXPECT_EQ(results[i], kSumOfSquares + uint32_t(i + 1)) << i;
        // Once a thread has ended, its id must no longer lead to a stack in the registry.
        EXPECT_EQ(image.runtime.thread_registry->Find(ids[i]), nullptr) << "thread " << i;
    }
    below.ExpectUnchanged("the main stack");
    // The calling thread must still find the main stack as its own after the others came and went.
    EXPECT_EQ(image.runtime.thread_registry->FindCurrent(), image.runtime.main_stack.get());
    EXPECT_TRUE(image.reports.empty());
}

// A thread that native code created, with no stack of its own, gets one for
// each call.
TEST(EntryPoints, CallbacksOnThreadsThatNativeCodeCreated) {
    // Here ThreadProc is called as an ordinary method from within the callback, so the nested
    // calls run on the stack the callback was given.
    LoadedImage image =
        Program(std::string(kSquares) +
                "method MonitorEnumProc.[f:1][p:04][r:i][v:pppi]\nldvptr 0\ncallmtd ThreadProc\n"
                "ldvint 3\nadd\nreturn\n");
    ASSERT_TRUE(image.runtime.Start());
    Interrupted below(*image.runtime.main_stack);
    constexpr int kThreads = 4;
    uint32_t results[kThreads], ids[kThreads];
    ASSERT_EQ(zor_test_run_threads(Address(image, "MonitorEnumProc"), 4, kThreads, results, ids),
              0);
    for (int i = 0; i < kThreads; ++i) {
        // The thread's word counts twice, once as parameter 0 through ThreadProc and once as
        // parameter 3: for thread 3 that is 2,646,700 + 8 = 2,646,708.
        EXPECT_EQ(results[i], kSumOfSquares + 2 * uint32_t(i + 1)) << i;
        EXPECT_EQ(image.runtime.thread_registry->Find(ids[i]), nullptr) << "thread " << i;
    }
    below.ExpectUnchanged("the main stack");
    EXPECT_TRUE(image.reports.empty());
}

// Nothing waits below a callback on a thread that native code created: its
// exception is reported there, and the thread's native code receives 0.
TEST(EntryPoints, AnExceptionOnANativeThreadIsReportedThere) {
    struct Case {
        const char* what;
        const char* kind;
        int words;
        std::string methods;
        const char* report;
    };
    // Both ways to fail are covered: an exception from the method itself, and the error raised
    // because there is no method to run.
    const Case cases[] = {
        {"a thread procedure that throws", "ThreadProc", 1,
         "method ThreadProc.[f:1][p:01][r:i][v:p]\nldstr \"from the thread\"\nthrow Exception\n",
         "Exception Message;\r\nfrom the thread"},
        {"no thread procedure", "ThreadProc", 1, "method Other.[f:1][p:00][r:n][v:]\nret\n",
         "Exception Message;\r\nCallback method 'ThreadProc' not found\r\n"},
        {"an enumeration callback that throws", "MonitorEnumProc", 4,
         "method MonitorEnumProc.[f:1][p:04][r:i][v:pppi]\nldstr \"from the callback\"\n"
         "throw Exception\n",
         "Exception Message;\r\nfrom the callback"},
    };
    for (const Case& c : cases) {
        LoadedImage image = Program(c.methods);
        ASSERT_TRUE(image.runtime.Start()) << c.what;
        // Starts at 1 so that the 0 expected below must have been written by the thread.
        uint32_t result = 1, id = 0;
        ASSERT_EQ(zor_test_run_threads(Address(image, c.kind), c.words, 1, &result, &id), 0);
        EXPECT_EQ(result, 0u) << c.what;
        ASSERT_EQ(image.reports.size(), 1u) << c.what;
        EXPECT_NE(image.reports[0].find("Err <10>"), std::string::npos) << image.reports[0];
        EXPECT_NE(image.reports[0].find(c.report), std::string::npos) << image.reports[0];
        // Nothing may be parked on the main thread, which only started the other one. The failed
        // thread's stack must leave the registry just as after a normal end.
        EXPECT_EQ(image.TakeParked(), "") << c.what;
        EXPECT_EQ(image.runtime.thread_registry->Find(id), nullptr) << c.what;
    }
}

#ifdef _WIN32
// The system's own enumerations call back on the calling thread's stack.
TEST(EntryPoints, SystemEnumerationsCallBackOnTheCallingThread) {
    // Both methods return 1, since a result of 0 would stop the enumeration.
    LoadedImage image = Program(Recorder("MonitorEnumProc", "pppi", "ldint 1\nreturn\n") +
                                Recorder("EnumFontsProc", "ppii", "ldint 1\nreturn\n"));
    ASSERT_TRUE(image.runtime.Start());
    Interrupted below(*image.runtime.main_stack);
    EXPECT_NE(zor_test_enum_monitors(Address(image, "MonitorEnumProc"), 42), 0);
    // The number of calls depends on the machine's monitors, so the test asks for at least one.
    // The parameter globals hold the values of the last call.
    EXPECT_GE(Global(image, "MonitorEnumProc.runs"), 1u);
    // The system hands the caller's data through as the last parameter, so 42 must arrive there
    // unchanged.
    EXPECT_EQ(Global(image, "MonitorEnumProc.3"), 42u);
    EXPECT_NE(Global(image, "MonitorEnumProc.0"), 0u);
    zor_test_enum_fonts(Address(image, "EnumFontsProc"), 43);
    EXPECT_GE(Global(image, "EnumFontsProc.runs"), 1u);
    EXPECT_EQ(Global(image, "EnumFontsProc.3"), 43u);
    below.ExpectUnchanged("the main stack");
    EXPECT_EQ(image.TakeParked(), "");
}

// The first callback's exception ends the enumeration: the callback returns 0.
TEST(EntryPoints, AnExceptionEndsASystemEnumeration) {
    LoadedImage image = Program(Recorder("EnumFontsProc", "ppii",
                                         "ldstr \"no fonts\"\nthrow "
                                         "Exception\n"));
    ASSERT_TRUE(image.runtime.Start());
    Interrupted below(*image.runtime.main_stack);
    // EnumFonts returns the last value its callback returned, here the 0 that the stub gives after
    // the exception.
    EXPECT_EQ(zor_test_enum_fonts(Address(image, "EnumFontsProc"), 0), 0);
    // Recorder counts the run before `ending` throws, so the failed call is included; a second run
    // would mean that the enumeration went on.
    EXPECT_EQ(Global(image, "EnumFontsProc.runs"), 1u);
    below.ExpectUnchanged("the main stack");
    EXPECT_EQ(image.TakeParked(), "no fonts");
}
#endif

} // namespace
} // namespace zor
