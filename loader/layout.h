// Object and structure layout, and the binding of property accessors.
#pragma once

#include "loader/records.h"

namespace zor {

struct Program;
struct ClassTable;

// Field offsets and size of one class: fields aligned to their own letter
// size, the class rounded to its largest own field, after the base's size.
// False when an inline structure's class does not exist.
bool LayoutClass(const ClassTable& classes, ClassDef& cls);
// Every class that is not internal, in declaration order.
void LayoutAll(Program& program);
// Binds each property's reader and writer to an own field or a method.
void ResolveAccessors(Program& program);

} // namespace zor
