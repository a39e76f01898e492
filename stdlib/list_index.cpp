#include "stdlib/list_index.h"

#include <cstdio>

#include "vm/runtime_error.h"

namespace zor {

void RaiseListIndexError(int32_t index) {
    char text[48];
    std::snprintf(text, sizeof text, "List index out of bounds (%ld)", long(index));
    RaiseRuntimeError(text);
}

} // namespace zor
