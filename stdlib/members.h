// Fields and properties by name. The search starts at the given class (or
// the class in the object's header), looks at that class's own members and
// then moves to the base, except from a structure; nothing found does
// nothing. Values travel on the frame's stack.
#pragma once

#include "base/wstring.h"
#include "loader/records.h"

namespace zor {

struct Program;
struct Frame;

void GetField(Program& program, void* object, const ClassDef* cls, const WString& name,
              Frame& frame);
void SetField(Program& program, void* object, const ClassDef* cls, const WString& name,
              Frame& frame);
// Through the reader: a field's value by the property's letter, or the
// reader method's result.
void GetProperty(Program& program, void* object, const ClassDef* cls, const WString& name,
                 Frame& frame);
void SetProperty(Program& program, void* object, const ClassDef* cls, const WString& name,
                 Frame& frame);
// A published property of that name in the object's class or its bases.
bool IsPublished(const void* object, const WString& name);

} // namespace zor
