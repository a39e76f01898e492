// Exception objects made by the runtime.
#pragma once

#include "base/wstring.h"
#include "loader/records.h"

namespace zor {

// The class of the runtime's own exceptions: the image's Exception, or a
// built-in stand-in with the same three string fields when the image (or a
// test without one) declares none.
const ClassDef* RuntimeExceptionClass();

// An exception object of that class with FMessage = text.
void* NewExceptionObject(const WString& text);

// The message of an exception object (its FMessage field), or null.
const WString* ExceptionMessage(const void* object);

struct Runtime;

// An exception that left the outermost root frame of a run: reported with
// code 10 and destroyed.
void ReportUnhandledAtRoot(Runtime& runtime, void* exception);

} // namespace zor
