// Test helpers for runtime errors raised without a loaded image.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/wstring.h"
#include "vm/exceptions.h"
#include "vm/runtime_error.h"

namespace zor::test {

inline std::u16string Text(const WString& s) {
    return std::u16string(s.CStr(), size_t(s.length));
}

inline std::u16string Widen(const char* s) {
    return std::u16string(s, s + std::strlen(s));
}

// Runtime exceptions made without an image: a class pointer, then three
// WString fields.
inline void FreeException(void* object) {
    for (int offset : {4, 8, 12}) {
        WString* s;
        std::memcpy(&s, static_cast<uint8_t*>(object) + offset, sizeof s);
        delete s;
    }
    std::free(object);
}

// Runs f, which must raise; returns the message and frees the exception.
template <typename F> std::u16string RaisedMessage(F f) {
    try {
        f();
    } catch (const zor_exception& e) {
        const WString* message = ExceptionMessage(e.object);
        std::u16string text = message ? Text(*message) : u"(no message)";
        FreeException(e.object);
        return text;
    }
    ADD_FAILURE() << "nothing was raised";
    return u"";
}

} // namespace zor::test
