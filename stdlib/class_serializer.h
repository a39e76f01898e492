// Objects written as markup lines: an element per object, its published
// members as attributes, the objects it points to and the items of a
// collection as child elements.
#pragma once

#include "collections/string_list.h"
#include "loader/records.h"

namespace zor {

struct ClassTable;

// Appends the markup of `object`, read with the members of `cls` and its
// bases, under the element name `element`. A pointer member is written only
// when its declared type is one of `classes` and no structure: only then
// does the object it points to have a class in its header.
void SerializeObject(const ClassTable& classes, const void* object, const ClassDef* cls,
                     const char* element, StringList out);

} // namespace zor
