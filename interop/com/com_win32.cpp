#include "interop/com/com_object.h"

#include <memory>
#include <string_view>

#include "base/wstring.h"
#include "interop/native_boundary.h"
#include "loader/instruction.h"
#include "loader/opcodes.h"
#include "platform/win32/lazy_imports.h"
#include "vm/eval_stack.h"
#include "vm/runtime_error.h"
#include "vm/value.h"

namespace zor {

namespace lazy = platform::lazy;

namespace {

// In-process server and handler, local and remote server.
constexpr DWORD kCreationContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
// The four flags are 1, 2, 4 and 16.
static_assert(kCreationContext == 23, "creation context");
constexpr LCID kLocale = LOCALE_USER_DEFAULT;

IDispatch* AsDispatch(uint32_t word) {
    return reinterpret_cast<IDispatch*>(uintptr_t(word));
}

const wchar_t* Wide(const char16_t* text) {
    return reinterpret_cast<const wchar_t*>(text);
}

// An interface argument: the callee gets its own reference for the call.
void PassInterface(VARIANTARG& argument, VARTYPE type, uint32_t word) {
    argument.vt = type;
    argument.punkVal = reinterpret_cast<IUnknown*>(uintptr_t(word));
    // VariantClear in the Arguments destructor gives this reference back, so the call leaves the
    // program's own count as it was.
    if (argument.punkVal) argument.punkVal->AddRef();
}

// Pops the top value into `argument` by its tag. Every tag pops exactly one
// slot, so that each argument of the call sees a value of its own.
void PopArgument(EvalStack& stack, VARIANTARG& argument) {
    switch (stack.TopSlot().tag) {
    case kTagBool:
        argument.vt = VT_BOOL;
        argument.boolVal = stack.PopBool() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case kTagInt:
        argument.vt = VT_I4;
        argument.lVal = stack.PopInt();
        break;
    case kTagPointer:
    case kTagDispatch: PassInterface(argument, VT_DISPATCH, stack.PopPointer()); break;
    case kTagUnknown: PassInterface(argument, VT_UNKNOWN, stack.PopPointer()); break;
    case kTagDouble:
        argument.vt = VT_R8;
        argument.dblVal = stack.PopDouble();
        break;
    case kTagString:
        argument.vt = VT_BSTR;
        argument.bstrVal = lazy::SysAllocString(Wide(stack.PopString().CStr()));
        break;
    case kTagLong:
        argument.vt = VT_I8;
        argument.llVal = stack.PopLong();
        break;
    default: // tags that no instruction produces
        stack.Drop();
        argument.vt = VT_NULL;
    }
}

// The arguments of one call, cleared (strings freed, references given back)
// however the call ends.
struct Arguments {
    std::unique_ptr<VARIANTARG[]> items;
    UINT count = 0;

    explicit Arguments(int32_t capacity) : items(new VARIANTARG[capacity > 0 ? capacity : 0]) {}
    ~Arguments() {
        for (UINT i = 0; i < count; ++i)
            lazy::VariantClear(&items[i]);
    }
    // Index 0 takes the argument pushed last, the order Invoke expects.
    void PopAll(EvalStack& stack, int32_t total) {
        for (; int32_t(count) < total; ++count) {
            lazy::VariantInit(&items[count]);
            PopArgument(stack, items[count]);
        }
    }
};

struct CallResult {
    VARIANT value;
    CallResult() { lazy::VariantInit(&value); }
    ~CallResult() { lazy::VariantClear(&value); }
};

struct ExceptionInfo {
    EXCEPINFO info = {};
    ~ExceptionInfo() {
        lazy::SysFreeString(info.bstrSource);
        lazy::SysFreeString(info.bstrDescription);
        lazy::SysFreeString(info.bstrHelpFile);
    }
};

// An interface result: the program gets one reference of its own, provided
// the object answers to IDispatch.
void PushInterface(EvalStack& stack, IUnknown* object) {
    // A null result pushes nothing, while an object without IDispatch pushes a null pointer.
    if (!object) return;
    IDispatch* dispatch = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) ||
        !dispatch) {
        stack.PushPointer(nullptr);
        return;
    }
    // The query above added a reference that the Release below returns, and CallResult drops the
    // result's own; this one is what the program keeps.
    object->AddRef();
    stack.PushPointer(object);
    dispatch->Release();
}

void PushText(EvalStack& stack, BSTR text) {
    WString& slot = stack.PushScalar(kTagString).text;
    slot.Clear();
    if (text)
        slot.AppendUnits(reinterpret_cast<const char16_t*>(text),
                         int32_t(lazy::SysStringLen(text)));
}

// Types without a row push nothing.
void PushResult(EvalStack& stack, const VARIANT& result) {
    switch (result.vt) {
    case VT_I2: stack.PushInt(result.iVal); break;
    // All four are read as signed 32-bit values, so an unsigned 4294967295 is pushed as -1.
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT: stack.PushInt(result.lVal); break;
    case VT_R4: stack.PushDouble(result.fltVal); break;
    case VT_R8: stack.PushDouble(result.dblVal); break;
    case VT_BSTR: PushText(stack, result.bstrVal); break;
    case VT_BOOL: stack.PushBool(result.boolVal != 0); break;
    // The cast keeps the sign even where plain char is unsigned.
    case VT_I1: stack.PushInt(int8_t(result.cVal)); break;
    case VT_UI1: stack.PushInt(result.bVal); break;
    case VT_UI2: stack.PushInt(result.uiVal); break;
    case VT_DISPATCH:
    case VT_UNKNOWN: PushInterface(stack, result.punkVal); break;
    default: break;
    }
}

void AppendText(WString& message, BSTR text) {
    if (text)
        message.AppendUnits(reinterpret_cast<const char16_t*>(text),
                            int32_t(lazy::SysStringLen(text)));
}

[[noreturn]] void RaiseComError(HRESULT status, EXCEPINFO& info) {
    // Only this status means that the object filled in the exception record.
    if (status != DISP_E_EXCEPTION) RaiseRuntimeError("COM Error");
    // An object may put off writing its texts until asked, so this call must come before they are
    // read.
    if (info.pfnDeferredFillIn) info.pfnDeferredFillIn(&info);
    WString message;
    message.AssignNarrow("COM Error;\r\n");
    AppendText(message, info.bstrSource);
    message.AppendNarrow(":");
    AppendText(message, info.bstrDescription);
    RaiseRuntimeError(message);
}

// The comparison is exact and case-sensitive, so "release" goes to the object as an ordinary
// member.
bool Named(const char16_t* name, std::u16string_view member) {
    return name == member;
}

} // namespace

void* CreateComObject(const char16_t* text) {
    CLSID clsid;
    HRESULT status = text[0] == u'{' ? lazy::CLSIDFromString(Wide(text), &clsid)
                                     : lazy::CLSIDFromProgID(Wide(text), &clsid);
    void* object = nullptr;
    if (SUCCEEDED(status))
        lazy::CoCreateInstance(clsid, nullptr, kCreationContext, IID_IDispatch, &object);
    if (object && HasInFlight()) static_cast<IDispatch*>(object)->Release();
    RethrowInFlight();
    if (object) return object;
    WString message;
    message.AssignNarrow("Failed to create COM object <");
    message.AppendWide(text);
    message.AppendNarrow(">\r\n");
    RaiseRuntimeError(message);
}

void* CreateComObjectFromStack(EvalStack& stack) {
    return CreateComObject(stack.PopString().CStr());
}

void ComInvoke(EvalStack& stack, const Instruction& instruction) {
    IDispatch* object = AsDispatch(stack.PopPointer());
    if (!object) RaiseRuntimeError("Null pointer access");
    const char16_t* name = instruction.member_name();
    if (Named(name, u"Release") || Named(name, u"Free")) {
        ULONG count = object->Release();
        RethrowInFlight();
        stack.PushInt(int32_t(count));
        return;
    }
    if (Named(name, u"AddRef")) {
        stack.PushInt(int32_t(object->AddRef()));
        return;
    }

    // An unknown name is not reported here: Invoke fails on it.
    DISPID member = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(Wide(name))};
    object->GetIDsOfNames(IID_NULL, names, 1, kLocale, &member);
    RethrowInFlight();

    // Every argument pops one slot, so a count beyond the stack ends in its
    // underflow error long before the array would.
    int32_t count = instruction.operand.i32;
    Arguments arguments(count < EvalStack::kCapacity ? count : EvalStack::kCapacity);
    arguments.PopAll(stack, count);
    bool put = instruction.opcode == kOp_comset;
    DISPID putArgument = DISPID_PROPERTYPUT;
    DISPPARAMS parameters = {arguments.items.get(), put ? &putArgument : nullptr, arguments.count,
                             put ? 1u : 0u};
    WORD flags = put ? DISPATCH_PROPERTYPUT : DISPATCH_METHOD | DISPATCH_PROPERTYGET;

    CallResult result;
    ExceptionInfo exception;
    HRESULT status = object->Invoke(member, IID_NULL, kLocale, flags, &parameters, &result.value,
                                    &exception.info, nullptr);
    RethrowInFlight();
    if (FAILED(status)) RaiseComError(status, exception.info);
    PushResult(stack, result.value);
}

void ReleaseComObject(uint32_t object) {
    if (!object) return;
    AsDispatch(object)->Release();
    RethrowInFlight();
}

} // namespace zor
