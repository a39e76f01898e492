// COM automation: creation from a ProgID or a CLSID, comget and comset with
// their argument and result conversions, reference counts and the errors.
// The conversions are checked against an object of the test's own that
// records what Invoke receives; the rest against the objects Wine provides.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interop/com/com_object.h"
#include "interop/native_boundary.h"
#include "interop/pointer_classes.h"
#include "loader/instruction.h"
#include "loader/opcodes.h"
#include "tests/unit/stdlib/std_call.h"
#include "tests/unit/support/image_fixture.h"

#if defined(_WIN32)
#include <windows.h>

#include <oleauto.h>
#endif

namespace zor::test {
namespace {

// A comget or comset instruction as the loader makes it.
struct ComInstruction {
    // Holds the characters that `instruction.ref` points at, so it must outlive the instruction
    // and not change. A copied or moved ComInstruction could still point into the first one's
    // name, so build it where it is used.
    std::u16string name;
    Instruction instruction = {};

    ComInstruction(int32_t opcode, std::u16string member, int32_t count) : name(std::move(member)) {
        instruction.opcode = opcode;
        instruction.ref = name.data();
        instruction.operand.i32 = count;
    }
};

#if defined(_WIN32)

const char16_t* Chars(const wchar_t* text) {
    return reinterpret_cast<const char16_t*>(text);
}

// One argument as Invoke saw it.
struct Seen {
    // The type chooses which field below is filled; the others stay zero or empty, so a test can
    // compare all of them for every argument.
    VARTYPE vt;
    int64_t value; // VT_BOOL, VT_I4, VT_I8, interfaces (their address)
    double real;   // VT_R8
    std::u16string text;
    ULONG references; // of an interface argument, during the call
};

// An IDispatch that knows the members "Add" (1) and "Value" (2), records
// each Invoke and answers with `result` or fails with `status`. It lives on
// the test's stack: Release only counts.
struct RecordingObject : IDispatch {
    // The one reference is the test's own. A count back at 1 after a call thus means that each
    // reference taken was given back.
    ULONG references = 1;
    bool answers_dispatch = true;
    // 99 is no identifier that the lookup gives (1, 2 or a preset of 0), so a test that still
    // finds it knows Invoke was not reached.
    DISPID member = 99;
    WORD flags = 0;
    std::vector<DISPID> named;
    std::vector<Seen> arguments;
    HRESULT status = S_OK;
    const wchar_t* source = nullptr;
    const wchar_t* description = nullptr;
    std::function<void()> during_call;    // native code the call runs, if any
    std::function<void()> during_lookup;  // the same for GetIDsOfNames
    std::function<void()> during_release; // and for Release
    VARIANT result;

    RecordingObject() { VariantInit(&result); }
    ~RecordingObject() { VariantClear(&result); }
    // The pointer word a program would hold, so the object's address has to fit in 32 bits. The
    // cast picks the IDispatch address, the same one that QueryInterface hands out, which lets a
    // test compare the two.
    uint32_t Word() { return uint32_t(reinterpret_cast<uintptr_t>(static_cast<IDispatch*>(this))); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        // With `answers_dispatch` off the object is an IUnknown that refuses IDispatch. Each
        // successful answer adds a reference that the caller must release.
        if (iid == IID_IUnknown || (answers_dispatch && iid == IID_IDispatch)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The hook runs before the count falls. An exception of its callback is parked, not thrown
        // through here, so the line after it is still reached.
        if (during_release) during_release();
        return --references;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Relies on the value the caller left in `ids`: with a preset of 0 an unknown name fails, and
    // that 0 stays there for the Invoke that follows.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID,
                                            DISPID* ids) override {
        if (during_lookup) during_lookup();
        std::u16string name = Chars(names[0]);
        if (name == u"Add") *ids = 1;
        if (name == u"Value") *ids = 2;
        return *ids ? S_OK : DISP_E_UNKNOWNNAME; // an unknown name keeps the preset
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD how, DISPPARAMS* parameters,
                                     VARIANT* answer, EXCEPINFO* exception, UINT*) override {
        // The call is recorded before the hook runs, so its arguments are known whether the call
        // then fails or not.
        member = id;
        flags = how;
        named.assign(parameters->rgdispidNamedArgs,
                     parameters->rgdispidNamedArgs + parameters->cNamedArgs);
        arguments.clear();
        for (UINT i = 0; i < parameters->cArgs; ++i)
            arguments.push_back(Record(parameters->rgvarg[i]));
        if (during_call) during_call();
        if (status == DISP_E_EXCEPTION) {
            // By COM's rules the caller frees these two strings. A null source or description
            // stays null, so that the message's empty parts can be tested; other failures leave
            // the structure untouched.
            exception->bstrSource = source ? SysAllocString(source) : nullptr;
            exception->bstrDescription = description ? SysAllocString(description) : nullptr;
        }
        if (FAILED(status)) return status;
        // The copy has its own text or its own interface reference, so `result` stays good for
        // further calls.
        return VariantCopy(answer, &result);
    }

    static Seen Record(const VARIANT& v) {
        Seen seen = {v.vt, 0, 0, {}, 0};
        switch (v.vt) {
        case VT_BOOL: seen.value = v.boolVal; break;
        case VT_I4: seen.value = v.lVal; break;
        case VT_I8: seen.value = v.llVal; break;
        case VT_R8: seen.real = v.dblVal; break;
        case VT_BSTR: seen.text = Chars(v.bstrVal); break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            seen.value = int64_t(reinterpret_cast<uintptr_t>(v.punkVal));
            if (v.punkVal) {
                // COM has no call that just reads a count. AddRef and Release in turn leave it
                // unchanged, and Release returns it: with 4 references it goes to 5 and back to 4.
                v.punkVal->AddRef();
                seen.references = v.punkVal->Release();
            }
            break;
        default: break;
        }
        return seen;
    }
};

// Runs single comget and comset instructions on the stack of a StdCaller against a fresh
// RecordingObject. `stack` is a reference to the caller's stack, so `caller.Call` and Run work on
// the same slots.
class ComCalls : public ::testing::Test {
  protected:
    StdCaller caller;
    EvalStack& stack = caller.stack;
    RecordingObject object;

    // The arguments, then the object, then the instruction.
    void Run(int32_t opcode, const char16_t* member, const std::vector<Operand>& args) {
        stack.count = 0;
        for (const Operand& a : args)
            Push(stack, a);
        stack.PushPointerWord(object.Word());
        ComInstruction com(opcode, member, int32_t(args.size()));
        ComInvoke(stack, com.instruction);
    }
    std::u16string Raised(int32_t opcode, const char16_t* member,
                          const std::vector<Operand>& args) {
        return RaisedMessage([&] { Run(opcode, member, args); });
    }
};

TEST_F(ComCalls, ArgumentsArriveLastPushedFirstOneValueEach) {
    RecordingObject other;
    Run(kOp_comget, u"Add",
        {Bool(1), Int(-7), Dbl(2.5), Str(u"t\u00e9xt"), Long(int64_t(1) << 40), Ptr(other.Word()),
         Raw(kTagDispatch, int32_t(other.Word())), Raw(kTagUnknown, int32_t(other.Word())), Ptr(0),
         Bool(0)});
    EXPECT_EQ(object.member, 1);
    EXPECT_EQ(object.flags, DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    EXPECT_TRUE(object.named.empty());
    // The three interface arguments hold a reference each while the call runs.
    int64_t address = other.Word();
    // IDispatch takes its arguments in reverse, so the first row is the last one pushed, Bool(0),
    // and Bool(1) comes tenth. A count of 4 is the test's own reference plus the three that the
    // arguments hold. VARIANT_TRUE is -1, not 1, and a null pointer still arrives as a
    // VT_DISPATCH.
    const Seen want[] = {
        {VT_BOOL, VARIANT_FALSE, 0, {}, 0},
        {VT_DISPATCH, 0, 0, {}, 0},
        {VT_UNKNOWN, address, 0, {}, 4},
        {VT_DISPATCH, address, 0, {}, 4},
        {VT_DISPATCH, address, 0, {}, 4},
        {VT_I8, int64_t(1) << 40, 0, {}, 0},
        {VT_BSTR, 0, 0, u"t\u00e9xt", 0},
        {VT_R8, 0, 2.5, {}, 0},
        {VT_I4, -7, 0, {}, 0},
        {VT_BOOL, VARIANT_TRUE, 0, {}, 0},
    };
    ASSERT_EQ(object.arguments.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE("argument " + std::to_string(i));
        const Seen& got = object.arguments[i];
        EXPECT_EQ(got.vt, want[i].vt);
        EXPECT_EQ(got.value, want[i].value);
        EXPECT_EQ(got.real, want[i].real);
        EXPECT_EQ(Narrow(got.text), Narrow(want[i].text));
        EXPECT_EQ(got.references, want[i].references);
    }
    // The object's result is still VT_EMPTY, which pushes nothing, so an empty stack means the
    // object and all ten arguments were popped.
    EXPECT_EQ(stack.count, 0);
    EXPECT_EQ(other.references, 1u) << "each interface argument is referenced for the call only";
}

// COM has a property put name its value with DISPID_PROPERTYPUT, so the list of named arguments
// holds just that identifier although the program passed a plain argument.
TEST_F(ComCalls, ComsetIsAPropertyPutWithOneNamedArgument) {
    Run(kOp_comset, u"Value", {Str(u"pattern")});
    EXPECT_EQ(object.member, 2);
    EXPECT_EQ(object.flags, DISPATCH_PROPERTYPUT);
    EXPECT_EQ(object.named, std::vector<DISPID>{DISPID_PROPERTYPUT});
    ASSERT_EQ(object.arguments.size(), 1u);
    EXPECT_EQ(Narrow(object.arguments[0].text), "pattern");
    EXPECT_EQ(stack.count, 0);
}

struct ResultCase {
    const char* what;
    VARTYPE vt;
    int64_t bits; // the low bytes of the VARIANT's value
    std::vector<Operand> pushed;
};

TEST_F(ComCalls, ResultsConvertByTheirType) {
    // The value goes in as a 64-bit number and is read back at the type's own width and sign:
    // 0xFFFE as 16 signed bits is -2, 0xFD as 8 signed bits is -3, while the unsigned 200 and
    // 60000 keep their value. VT_UI4 goes into a signed 32-bit slot, where 0xFFFFFFFF reads as -1.
    // The rows from VT_EMPTY on push nothing, even where the value is not zero, as with the 5 of
    // VT_I8.
    const ResultCase cases[] = {
        {"VT_I2 sign-extends", VT_I2, 0xFFFE, {Int(-2)}},
        {"VT_I4", VT_I4, 0x80000000, {Int(INT32_MIN)}},
        {"VT_INT", VT_INT, 6, {Int(6)}},
        {"VT_UI4 keeps the 32 bits", VT_UI4, 0xFFFFFFFF, {Int(-1)}},
        {"VT_UINT", VT_UINT, 7, {Int(7)}},
        {"VT_BOOL true", VT_BOOL, 0xFFFF, {Bool(1)}},
        {"VT_BOOL false", VT_BOOL, 0, {Bool(0)}},
        {"VT_I1 sign-extends", VT_I1, 0xFD, {Int(-3)}},
        {"VT_UI1", VT_UI1, 200, {Int(200)}},
        {"VT_UI2", VT_UI2, 60000, {Int(60000)}},
        {"VT_EMPTY", VT_EMPTY, 0, {}},
        {"VT_NULL", VT_NULL, 0, {}},
        {"VT_I8", VT_I8, 5, {}},
        {"VT_DATE", VT_DATE, 0, {}},
        {"VT_CY", VT_CY, 0, {}},
        {"VT_ERROR", VT_ERROR, 0, {}},
    };
    for (const ResultCase& c : cases) {
        SCOPED_TRACE(c.what);
        VariantClear(&object.result);
        object.result.vt = c.vt;
        object.result.llVal = c.bits;
        Run(kOp_comget, u"Value", {});
        ASSERT_EQ(stack.count, int32_t(c.pushed.size()));
        if (!c.pushed.empty()) ExpectSlot(stack.slots[0], c.pushed[0]);
    }
}

TEST_F(ComCalls, RealAndTextResults) {
    object.result.vt = VT_R4;
    object.result.fltVal = 1.1f;
    Run(kOp_comget, u"Value", {});
    ASSERT_EQ(stack.count, 1);
    // Widening keeps the float's value, which is not the double 1.1, so the expected number is
    // widened the same way.
    ExpectSlot(stack.slots[0], Dbl(double(1.1f)));

    object.result.vt = VT_R8;
    object.result.dblVal = -0.0;
    Run(kOp_comget, u"Value", {});
    ASSERT_EQ(stack.count, 1);
    ExpectSlot(stack.slots[0], Dbl(-0.0));

    object.result.vt = VT_BSTR;
    object.result.bstrVal = SysAllocString(L"r\u00e9sult");
    Run(kOp_comget, u"Value", {});
    ASSERT_EQ(stack.count, 1);
    ExpectSlot(stack.slots[0], Str(u"r\u00e9sult"));
}

TEST_F(ComCalls, AnInterfaceResultHandsTheProgramOneReference) {
    struct Case {
        VARTYPE vt;
        bool answers_dispatch;
        ULONG kept; // references the program holds after the call, 0 for a null pointer
    };
    RecordingObject returned;
    // A VT_UNKNOWN result is asked for IDispatch. Where the object refuses, a null pointer is
    // pushed and no reference is kept.
    const Case cases[] = {
        {VT_DISPATCH, true, 1},
        {VT_UNKNOWN, true, 1},
        {VT_UNKNOWN, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vt) + (c.answers_dispatch ? "" : " without IDispatch"));
        returned.answers_dispatch = c.answers_dispatch;
        VariantClear(&object.result);
        object.result.vt = c.vt;
        object.result.punkVal = static_cast<IDispatch*>(&returned);
        returned.AddRef(); // held by the stored result
        // In the first pass the count is 2 here, the test's own and the stored result's, and 3
        // after the call, the third being the program's. The VariantClear at the top of the next
        // pass gives the stored one back.
        ULONG before = returned.references;
        Run(kOp_comget, u"Value", {});
        ASSERT_EQ(stack.count, 1);
        ExpectSlot(stack.slots[0], Ptr(c.kept ? returned.Word() : 0));
        EXPECT_EQ(returned.references, before + c.kept);
        returned.references = before;
    }

    // A null interface pushes nothing.
    VariantClear(&object.result);
    // The clear above also releases `returned` for the last time; left to the destructor of the
    // fixture's `object`, that would happen after `returned` has gone.
    object.result.vt = VT_DISPATCH;
    object.result.pdispVal = nullptr;
    Run(kOp_comget, u"Value", {});
    EXPECT_EQ(stack.count, 0);
}

TEST_F(ComCalls, ReleaseFreeAndAddRefPushTheCountAndPopNoArguments) {
    struct Case {
        const char16_t* member;
        ULONG count;
    };
    // The rows build on one another and must stay in this order: 5 goes to 6, back to 5, then to
    // 4.
    object.references = 5;
    for (Case c : {Case{u"AddRef", 6}, Case{u"Release", 5}, Case{u"Free", 4}}) {
        SCOPED_TRACE(Narrow(c.member));
        Run(kOp_comget, c.member, {Int(1), Int(2)});
        ASSERT_EQ(stack.count, 3);
        ExpectSlot(stack.slots[2], Int(int32_t(c.count)));
        EXPECT_EQ(object.references, c.count);
        EXPECT_TRUE(object.arguments.empty()) << "no Invoke";
    }
    object.references = 1;
    // In lower case this is an ordinary unknown member: it goes through the lookup and Invoke and
    // leaves the count alone.
    Run(kOp_comget, u"free", {});
    EXPECT_EQ(object.references, 1u) << "the names are case-sensitive";
}

TEST_F(ComCalls, FailedCallsRaiseTheirMessageAndGiveArgumentsBack) {
    RecordingObject argument;
    struct Case {
        HRESULT status;
        const wchar_t* source;
        const wchar_t* description;
        const char* message;
    };
    // Source and description enter the message only for DISP_E_EXCEPTION; E_FAIL gives the bare
    // text although both are set here. A missing one leaves its place empty but keeps the colon.
    const Case cases[] = {
        {E_FAIL, L"ignored", L"ignored", "COM Error"},
        {DISP_E_MEMBERNOTFOUND, nullptr, nullptr, "COM Error"},
        {DISP_E_EXCEPTION, L"Source", L"What went wrong",
         "COM Error;\\u13\\u10Source:What went wrong"},
        {DISP_E_EXCEPTION, nullptr, L"only a description",
         "COM Error;\\u13\\u10:only a description"},
        {DISP_E_EXCEPTION, nullptr, nullptr, "COM Error;\\u13\\u10:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        object.status = c.status;
        object.source = c.source;
        object.description = c.description;
        EXPECT_EQ(Narrow(Raised(kOp_comget, u"Add", {Ptr(argument.Word()), Str(u"s")})), c.message);
        EXPECT_EQ(stack.count, 0);
        EXPECT_EQ(argument.references, 1u);
    }
}

// A program callback that failed while the object ran (an event it fired,
// say) was parked at its entry; it resumes after Invoke, and wins over the
// call's own failure.
TEST_F(ComCalls, AnExceptionParkedDuringTheCallIsRethrownAfterIt) {
    RecordingObject argument;
    // EnterFromNative stops the exception at the callback's entry, since it must not pass through
    // the object's native frames.
    object.during_call = [&] {
        EnterFromNative(caller.runtime, stack, 0,
                        []() -> int { RaiseRuntimeError("raised in a callback"); });
    };
    // S_OK shows that a successful call still ends in the parked exception, E_FAIL that the parked
    // text replaces "COM Error".
    for (HRESULT status : {S_OK, E_FAIL}) {
        SCOPED_TRACE(status);
        object.status = status;
        EXPECT_EQ(Raised(kOp_comget, u"Add", {Ptr(argument.Word())}), u"raised in a callback");
        EXPECT_EQ(stack.count, 0);
        EXPECT_EQ(argument.references, 1u);
        EXPECT_EQ(TakeInFlight(), nullptr);
    }
}

// The same for a callback during the name's lookup, which then calls
// nothing, and during Release, which gives its reference back all the same.
TEST_F(ComCalls, AnExceptionParkedDuringLookupOrReleaseIsRethrownAfterIt) {
    auto fails = [&] {
        EnterFromNative(caller.runtime, stack, 0,
                        []() -> int { RaiseRuntimeError("raised in a callback"); });
    };
    object.during_lookup = fails;
    EXPECT_EQ(Raised(kOp_comget, u"Add", {Int(1)}), u"raised in a callback");
    EXPECT_EQ(object.member, 99) << "no Invoke";
    object.during_lookup = nullptr;
    object.during_release = fails;
    for (const char16_t* member : {u"Release", u"Free"}) {
        SCOPED_TRACE(Narrow(member));
        object.references = 2;
        EXPECT_EQ(Raised(kOp_comget, member, {}), u"raised in a callback");
        EXPECT_EQ(object.references, 1u);
        EXPECT_EQ(stack.count, 0);
    }
    object.references = 2;
    stack.PushPointerWord(object.Word());
    EXPECT_EQ(caller.RaisedMessage("ComRelease"), u"raised in a callback");
    EXPECT_EQ(object.references, 1u);
    object.during_release = nullptr;
    EXPECT_EQ(TakeInFlight(), nullptr);
}

TEST_F(ComCalls, AnUnknownMemberFailsInInvokeWithThePresetIdentifier) {
    // A failed lookup raises nothing by itself: Invoke is still called, with identifier 0, and its
    // status makes the error. Finding 0 instead of 99 shows that the call was made.
    object.status = DISP_E_MEMBERNOTFOUND;
    EXPECT_EQ(Raised(kOp_comget, u"NoSuchMember", {Int(1)}), u"COM Error");
    EXPECT_EQ(object.member, 0);
}

TEST_F(ComCalls, WrongTagsAndMissingValuesAreRuntimeErrors) {
    // The object is taken from the top, which is the string here. It is popped before its tag is
    // refused, so the integer below is all that remains.
    stack.count = 0;
    stack.PushInt(1);
    stack.PushStringNarrow("not an object");
    ComInstruction get(kOp_comget, u"Add", 1);
    EXPECT_EQ(RaisedMessage([&] { ComInvoke(stack, get.instruction); }),
              u"Cannot convert 'string' to 'pointer'");
    EXPECT_EQ(stack.count, 1);

    stack.count = 0;
    // No argument lies below the null pointer although the instruction wants one. The message is
    // about the pointer, not an underflow, so the object is checked before any argument is popped.
    stack.PushPointerWord(0);
    EXPECT_EQ(RaisedMessage([&] { ComInvoke(stack, get.instruction); }), u"Null pointer access");

    // A count beyond what was pushed underflows; nothing reaches the object.
    stack.count = 0;
    stack.PushPointerWord(object.Word());
    ComInstruction many(kOp_comget, u"Add", 100000);
    EXPECT_EQ(RaisedMessage([&] { ComInvoke(stack, many.instruction); }), u"Stack underflow");
    EXPECT_EQ(object.member, 99);
}

TEST_F(ComCalls, ComReleaseGivesOneReferenceBack) {
    object.references = 3;
    stack.PushPointerWord(object.Word());
    caller.Call("ComRelease");
    EXPECT_EQ(object.references, 2u);
    EXPECT_EQ(stack.count, 0);
    // Unlike ComInvoke, ComRelease takes a null pointer without an error and just pops it.
    stack.PushPointerWord(0);
    caller.Call("ComRelease");
    EXPECT_EQ(stack.count, 0);
}

// The objects that Wine provides, on a COM initialised for each test.
class WineObjects : public ::testing::Test {
  protected:
    // SUCCEEDED also accepts S_FALSE, the answer when the thread already had COM initialized; such
    // a call needs its CoUninitialize too.
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr))); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(WineObjects, CreationByProgIdAndByClsid) {
    for (const char16_t* text : {u"Scripting.Dictionary", u"{EE09B103-97E0-11CF-978F-00A02463E06F}",
                                 u"VBScript.RegExp", u"Scripting.FileSystemObject"}) {
        SCOPED_TRACE(Narrow(text));
        auto* object = static_cast<IDispatch*>(CreateComObject(text));
        ASSERT_NE(object, nullptr);
        // The count goes to 2 with the AddRef and back to 1, which Release returns. The second
        // Release gives back the program's own reference.
        object->AddRef();
        EXPECT_EQ(object->Release(), 1u) << "the program holds the one reference";
        object->Release();
    }
}

TEST_F(WineObjects, CreationFailuresNameTheText) {
    for (const char16_t* text :
         {u"No.Such.Object", u"{00000000-1111-2222-3333-444444444444}", u"{not a clsid}", u""}) {
        SCOPED_TRACE(Narrow(text));
        EXPECT_EQ(RaisedMessage([&] { CreateComObject(text); }),
                  u"Failed to create COM object <" + std::u16string(text) + u">\r\n");
    }
}

// A class object of the test's own, registered for this process, whose
// creation runs native code (a local server's activation would run the
// thread's messages) before it hands out `made`.
struct Factory : IClassFactory {
    RecordingObject& made;
    std::function<void()> during_creation;

    explicit Factory(RecordingObject& made) : made(made) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        *out = iid == IID_IUnknown || iid == IID_IClassFactory ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    // Fixed answers will do, as the factory lives on the test's stack and no count decides its
    // life.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown*, REFIID iid, void** out) override {
        // The hook parks its exception and returns, so the object is still handed out with a
        // reference, which the creation then has to give back.
        if (during_creation) during_creation();
        return made.QueryInterface(iid, out);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

// What a callback raised during the creation is the creation's failure; the
// object made meanwhile is given back.
TEST_F(WineObjects, AnExceptionParkedDuringCreationIsRethrownAfterIt) {
    StdCaller caller;
    RecordingObject made;
    Factory factory(made);
    factory.during_creation = [&] {
        EnterFromNative(caller.runtime, caller.stack, 0,
                        []() -> int { RaiseRuntimeError("raised in a callback"); });
    };
    const wchar_t* text = L"{5A0B7E3C-1D2F-4C6B-9E8A-0F1E2D3C4B5A}";
    CLSID clsid;
    ASSERT_EQ(CLSIDFromString(text, &clsid), S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    EXPECT_EQ(RaisedMessage([&] { CreateComObject(Chars(text)); }), u"raised in a callback");
    EXPECT_EQ(made.references, 1u);
    factory.during_creation = nullptr;
    EXPECT_EQ(CreateComObject(Chars(text)), static_cast<IDispatch*>(&made));
    // The test's own reference and the one creation handed out. Nothing releases the second, since
    // the object is on the stack.
    EXPECT_EQ(made.references, 2u);
    // This must come before `factory` leaves its scope, because COM holds a pointer to it until
    // then.
    CoRevokeClassObject(cookie);
    EXPECT_EQ(TakeInFlight(), nullptr);
}

// Puts a program body into the method WinMain of a small image. The body ends with its own
// `return`, whose value is the exit code checked below.
LoadedImage ComProgram(const std::string& body) {
    return LoadedImage::Zasm(
        "[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
        "include \"sdk/system_methods.zasm\"\nmethod WinMain.[f:1][p:04][r:i][v:pppippps]\n" +
        body + "[/SOURCE]\n");
}

struct ProgramCase {
    const char* what;
    std::string body;
    int32_t exit_code;
};

// Local 4 holds the object that newobj made.
TEST_F(WineObjects, ProgramsDriveTheObjects) {
    // Each body adds up the results it wants checked. Count 2, Item 40, Exists 1 and Free 0 make
    // 43; CompareMode 1, AddRef 2 and two Releases of 1 and 0 make 4; Test 1 and the length of
    // "a-c" make 4; the lengths of "name" and "windows" and a Free of 0 make 11. `callstd Int`
    // turns a truth value into a number for `add`. A 0 from Free or Release shows that the last
    // reference was given back.
    const ProgramCase cases[] = {
        {"Dictionary: Add with two arguments, Count, Item, Exists",
         "ldstr \"Scripting.Dictionary\"\nnewobj comobject\nstvptr 4\n"
         "ldstr \"one\"\nldint 40\nldvptr 4\ncomget Add.2\n"
         "ldstr \"two\"\nldint 2\nldvptr 4\ncomget Add.2\n"
         "ldvptr 4\ncomget Count.0\n"
         "ldstr \"one\"\nldvptr 4\ncomget Item.1\nadd\n"
         "ldstr \"two\"\nldvptr 4\ncomget Exists.1\ncallstd Int\nadd\n"
         "ldvptr 4\ncomget Free.0\nadd\nreturn\n",
         2 + 40 + 1 + 0},
        {"by CLSID, and comset of CompareMode before any key",
         "ldstr \"{EE09B103-97E0-11CF-978F-00A02463E06F}\"\nnewobj comobject\nstvptr 4\n"
         "ldint 1\nldvptr 4\ncomset CompareMode.1\n"
         "ldvptr 4\ncomget CompareMode.0\n"
         "ldvptr 4\ncomget AddRef.0\nadd\n"
         "ldvptr 4\ncomget Release.0\nadd\n"
         "ldvptr 4\ncomget Release.0\nadd\nreturn\n",
         1 + 2 + 1 + 0},
        {"RegExp: a property put, then Test and Replace with strings",
         "ldstr \"VBScript.RegExp\"\nnewobj comobject\nstvptr 4\n"
         "ldstr \"b+\"\nldvptr 4\ncomset Pattern.1\n"
         "ldstr \"abbbc\"\nldvptr 4\ncomget Test.1\ncallstd Int\n"
         "ldstr \"abbbc\"\nldstr \"-\"\nldvptr 4\ncomget Replace.2\ncallstd Length\nadd\n"
         "ldvptr 4\ncallstd ComRelease\nreturn\n",
         1 + 3},
        {"FileSystemObject: a string result and an object result released once",
         "ldstr \"Scripting.FileSystemObject\"\nnewobj comobject\nstvptr 4\n"
         "ldstr \"C:/dir/name.txt\"\nldvptr 4\ncomget GetBaseName.1\ncallstd Length\n"
         "ldstr \"C:/windows\"\nldvptr 4\ncomget GetFolder.1\nstvptr 5\n"
         "ldvptr 5\ncomget Name.0\ncallstd Length\nadd\n"
         "ldvptr 5\ncomget Free.0\nadd\n"
         "ldvptr 4\ncallstd ComRelease\nreturn\n",
         4 + 7 + 0},
    };
    for (const ProgramCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedImage image = ComProgram(c.body);
        EXPECT_EQ(image.Run(), c.exit_code);
        EXPECT_TRUE(image.reports.empty()) << image.reports.front();
    }
}

struct FailureCase {
    const char* what;
    std::string body;
    const char* message;
    const char* instruction;
};

TEST_F(WineObjects, FailuresReachTheReportNamingTheInstruction) {
    // The message and the instruction are searched for separately, since the report holds more
    // text around them. For the key added twice only the start is compared, as the rest is the
    // object's own wording.
    const FailureCase cases[] = {
        {"an unknown ProgID", "ldstr \"No.Such.Object\"\nnewobj comobject\nreturn\n",
         "Failed to create COM object <No.Such.Object>\r\n", "(newobj)"},
        {"an unknown member",
         "ldstr \"Scripting.Dictionary\"\nnewobj comobject\nstvptr 4\n"
         "ldvptr 4\ncomget NoSuchMember.0\nreturn\n",
         "COM Error", "(comget)"},
        {"an exception of the object: a key added twice",
         "ldstr \"Scripting.Dictionary\"\nnewobj comobject\nstvptr 4\n"
         "ldstr \"k\"\nldint 1\nldvptr 4\ncomget Add.2\n"
         "ldstr \"k\"\nldint 1\nldvptr 4\ncomget Add.2\nreturn\n",
         "COM Error;\r\n", "(comget)"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.what);
        LoadedImage image = ComProgram(c.body);
        // A program stopped by an error ends with 0.
        EXPECT_EQ(image.Run(), 0);
        ASSERT_EQ(image.reports.size(), 1u);
        EXPECT_NE(image.reports[0].find(c.message), std::string::npos) << image.reports[0];
        EXPECT_NE(image.reports[0].find(c.instruction), std::string::npos) << image.reports[0];
    }
}

#else

TEST(Com, IsNotAvailableWithoutWindows) {
    const char* message = "COM is not available on this platform";
    StdCaller caller;
    EvalStack& stack = caller.stack;
    stack.PushStringNarrow("Scripting.Dictionary");
    // The error comes before the name is popped, so the text is still on the stack.
    EXPECT_EQ(Narrow(RaisedMessage([&] { CreateNativeObject(stack, "comobject"); })), message);
    EXPECT_EQ(stack.count, 1);

    stack.count = 0;
    stack.PushInt(1);
    // The address is made up, and the call fails before using it. A count of 2 after the first
    // opcode also means that the second meets the same stack.
    stack.PushPointerWord(0x1000);
    for (int32_t opcode : {kOp_comget, kOp_comset}) {
        ComInstruction com(opcode, u"Value", 1);
        EXPECT_EQ(Narrow(RaisedMessage([&] { ComInvoke(stack, com.instruction); })), message);
        EXPECT_EQ(stack.count, 2);
    }

    stack.count = 0;
    stack.PushPointerWord(0x1000);
    EXPECT_EQ(Narrow(caller.RaisedMessage("ComRelease")), message);
}

TEST(Com, ProgramsReachTheErrorThroughTheirInstructions) {
    struct Case {
        const char* body;
        const char* instruction;
    };
    // comget and comset find an integer where the object should be, yet the report is about the
    // platform and not about a conversion: the platform error comes before the object's tag is
    // looked at.
    const Case cases[] = {
        {"ldstr \"Scripting.Dictionary\"\nnewobj comobject\nreturn\n", "(newobj)"},
        {"ldint 1\nldint 2\ncomget Value.0\nreturn\n", "(comget)"},
        {"ldint 1\nldint 2\ncomset Value.1\nreturn\n", "(comset)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        LoadedImage image = LoadedImage::Zasm(
            "[METADATA]\ninclude \"sdk/system.zasm\"\n[/METADATA]\n[SOURCE]\n"
            "include \"sdk/system_methods.zasm\"\nmethod WinMain.[f:1][p:04][r:i][v:pppi]\n" +
            std::string(c.body) + "[/SOURCE]\n");
        image.Run();
        ASSERT_EQ(image.reports.size(), 1u);
        const std::string& report = image.reports[0];
        EXPECT_NE(report.find("COM is not available on this platform"), std::string::npos)
            << report;
        EXPECT_NE(report.find(c.instruction), std::string::npos) << report;
    }
}

#endif

} // namespace
} // namespace zor::test
