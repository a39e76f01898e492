// Every family of standard functions. A family is one list of entries in its
// own file; the dispatch table is built from the families named here.
#pragma once

#include "stdlib/std_dispatch.h"

namespace zor {

StdFamily NumericFunctions();
StdFamily MemoryFunctions();
StdFamily GlobalFunctions();
StdFamily SystemFunctions();
StdFamily ConversionFunctions();
StdFamily StringFunctions();
StdFamily DateFunctions();
StdFamily NumberFormatFunctions();
StdFamily ReflectionFunctions();
StdFamily FileFunctions();
StdFamily NativeFunctions();
StdFamily ListFunctions();
StdFamily StringListFunctions();
StdFamily MapFunctions();
StdFamily HashListFunctions();
StdFamily MarkupFunctions();
StdFamily ZlibFunctions();
StdFamily CallbackFunctions();
StdFamily ComFunctions();

} // namespace zor
