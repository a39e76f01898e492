// The standard function table: handlers selected by the NameHash of their
// name. Arguments and results travel on the evaluation stack.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/services.h"

namespace zor {

struct StdEntry {
    const char* name;
    StdHandler handler;
};

// One family's entries, defined in that family's own file.
struct StdFamily {
    const StdEntry* entries;
    int32_t count;
};

template <size_t N> StdFamily Family(const StdEntry (&entries)[N]) {
    return {entries, int32_t(N)};
}

// Runs the function of that key; an unknown key does nothing.
void CallStandardFunction(Program& program, uint32_t key, Frame& frame);
// The handler of a key, or null.
StdHandler BindStandardFunction(uint32_t key);
// The handler of a name, or null (tests and tools).
StdHandler FindStandardFunction(const char* name);
// The number of distinct names in the table.
int32_t StandardFunctionCount();
// The first name of the table's families whose key an earlier entry holds
// (the same name again, or another name of the same hash): the table keeps
// the earlier entry, so that name is never reached. Null when every name has
// a key of its own.
const char* FindDuplicateName();
// The same over the given families.
const char* FindDuplicateName(const StdFamily* families, int32_t count);

} // namespace zor
