// The system libraries that an empty program never needs (windows, GDI,
// COM automation, the crypto provider), bound on the first call of each
// function instead of at start: loading them is most of what zor.exe's
// start would otherwise cost. Call them as lazy::Name(...) with the
// arguments of the system function Name.
#pragma once

#include <windows.h>

#include <oleauto.h>
#include <wincrypt.h>

namespace zor::platform::lazy {

#define ZOR_LAZY_LIBRARIES(X)                                                                      \
    X(User32, "user32.dll")                                                                        \
    X(Gdi32, "gdi32.dll")                                                                          \
    X(Ole32, "ole32.dll")                                                                          \
    X(OleAut32, "oleaut32.dll")                                                                    \
    X(Advapi32, "advapi32.dll")

#define ZOR_LAZY_FUNCTIONS(X)                                                                      \
    X(User32, BeginPaint)                                                                          \
    X(User32, DefWindowProcW)                                                                      \
    X(User32, DispatchMessageW)                                                                    \
    X(User32, EndPaint)                                                                            \
    X(User32, FillRect)                                                                            \
    X(User32, GetActiveWindow)                                                                     \
    X(User32, GetMessageW)                                                                         \
    X(User32, GetSysColor)                                                                         \
    X(User32, GetSysColorBrush)                                                                    \
    X(User32, GetWindow)                                                                           \
    X(User32, GetWindowLongW)                                                                      \
    X(User32, GetWindowTextW)                                                                      \
    X(User32, MessageBeep)                                                                         \
    X(User32, MessageBoxW)                                                                         \
    X(User32, SetWindowLongW)                                                                      \
    X(User32, TranslateMessage)                                                                    \
    X(Gdi32, BitBlt)                                                                               \
    X(Gdi32, CreateCompatibleBitmap)                                                               \
    X(Gdi32, CreateCompatibleDC)                                                                   \
    X(Gdi32, DeleteDC)                                                                             \
    X(Gdi32, DeleteObject)                                                                         \
    X(Gdi32, SelectObject)                                                                         \
    X(Gdi32, SetWindowOrgEx)                                                                       \
    X(Ole32, CLSIDFromProgID)                                                                      \
    X(Ole32, CLSIDFromString)                                                                      \
    X(Ole32, CoCreateInstance)                                                                     \
    X(OleAut32, SysAllocString)                                                                    \
    X(OleAut32, SysFreeString)                                                                     \
    X(OleAut32, SysStringLen)                                                                      \
    X(OleAut32, VariantClear)                                                                      \
    X(OleAut32, VariantInit)                                                                       \
    X(Advapi32, CryptAcquireContextW)                                                              \
    X(Advapi32, CryptCreateHash)                                                                   \
    X(Advapi32, CryptDestroyHash)                                                                  \
    X(Advapi32, CryptGetHashParam)                                                                 \
    X(Advapi32, CryptHashData)                                                                     \
    X(Advapi32, CryptReleaseContext)

enum Library {
#define ZOR_LAZY_LIBRARY_ID(id, file) k##id,
    ZOR_LAZY_LIBRARIES(ZOR_LAZY_LIBRARY_ID)
#undef ZOR_LAZY_LIBRARY_ID
};

enum Function {
#define ZOR_LAZY_FUNCTION_ID(library, name) k##name,
    ZOR_LAZY_FUNCTIONS(ZOR_LAZY_FUNCTION_ID)
#undef ZOR_LAZY_FUNCTION_ID
};

// The function's address, bound on its first call from any thread. Null
// when its library or the function is missing, after the binding failure
// (platform/library.h) was told.
void* Bound(Function function);
// The same without telling: for the callers that must not raise, because
// they are the channel through which failures reach the user.
void* Probe(Function function);

// `name` in the system library `file`, loaded if it is not yet: null when
// either is missing, after the binding failure was told. The library stays
// loaded for the life of the process.
void* BindByName(const char* file, const char* name);

// The calls: a function that cannot be bound does nothing and returns 0,
// when the binding failure returns at all.
#define ZOR_LAZY_CALL(library, name)                                                               \
    template <typename... Args> auto name(Args... args) {                                          \
        auto* function = reinterpret_cast<decltype(&::name)>(Bound(k##name));                      \
        using Result = decltype(function(args...));                                                \
        return function ? function(args...) : Result();                                            \
    }
ZOR_LAZY_FUNCTIONS(ZOR_LAZY_CALL)
#undef ZOR_LAZY_CALL

} // namespace zor::platform::lazy
