// Native entry points through which native code calls the program back.
#include <cstdlib>
#include <string>

#include "interop/entry_points.h"
#include "stdlib/std_families.h"
#include "vm/eval_stack.h"

namespace zor {

namespace {

// The kind is named in the system code page; an unknown kind gives null, and
// so does a name with a character that the code page lacks.
void EntryPoint(StdArgs& call) {
    char* narrow = call.String(0).ToAnsiStrict();
    std::string kind = narrow;
    std::free(narrow);
    EntryPoints* entries = CurrentEntryPoints();
    call.stack.PushPointer(entries ? entries->Address(kind.c_str()) : nullptr);
}

const StdEntry kEntries[] = {
    ZOR_STD_ROW("EntryPoint", "s", 'p', EntryPoint),
};

} // namespace

StdFamily CallbackFunctions() {
    return Family(kEntries);
}

} // namespace zor
