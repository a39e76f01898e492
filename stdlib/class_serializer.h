// Objects written as markup lines: an element per object, its published
// members as attributes, the objects it points to and the items of a
// collection as child elements.
#pragma once

#include "collections/string_list.h"
#include "loader/records.h"

namespace zor {

// Appends the markup of `object`, read with the members of `cls` and its
// bases, under the element name `element`.
void SerializeObject(const void* object, const ClassDef* cls, const char* element, StringList out);

} // namespace zor
