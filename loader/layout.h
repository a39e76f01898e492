// Object and structure layout, and the binding of property accessors.
#pragma once

#include "loader/records.h"

namespace zor {

struct Program;

// Lays out every class that is not internal, in declaration order.
void LayoutAll(Program& program);
// Binds each property's reader and writer to an own field or a method.
void ResolveAccessors(Program& program);

} // namespace zor
