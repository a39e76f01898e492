// Objects: allocation, deletion, virtual lookup and class relations.
#pragma once

#include <cstdint>
#include <cstring>

#include "loader/records.h"

namespace zor {

struct Program;
struct Frame;

// A zero-filled block of the class's size with a new empty WString in every
// string field of the class and its bases. The caller stores the class
// pointer of a class; structures have none.
void* Allocate(const ClassDef* cls);

// How objects run their destructor methods: the interpreter's invocation,
// registered at start, which takes its arguments in registers.
using MethodRunner = void(__attribute__((regparm(3))) *)(Program& program, MethodHeader* method,
                                                         void* self, Frame& caller);
void RegisterMethodRunner(MethodRunner run);

// Runs the destructors from the object's own class up to the root, then
// releases the object.
void DeleteObject(Program& program, void* object, Frame& caller);
// DeleteObject's two halves for an object of class `cls` (its header when
// the deletion began): the destructors, then the strings and the block.
void RunDestructors(Program& program, const ClassDef* cls, void* object, Frame& caller);
void FreeObject(const ClassDef* cls, void* object);
// The offsets of the string fields that Allocate fills in objects of the
// class, at most `max` of them into `offsets`: their number, or -1 when
// there are more.
int32_t StringFieldOffsets(const ClassDef* cls, int32_t* offsets, int32_t max);
// The one destructor of a class and its bases, when exactly one of them
// has one; null for none or several.
MethodHeader* SoleDestructor(const ClassDef* cls);

// The first method of that name hash in the class, then in its bases.
MethodHeader* FindVirtual(const ClassDef* cls, uint32_t nameHash);
bool Inherits(const ClassDef* cls, const char* name);
// Whether `base` is the class or one of its bases.
bool DerivesFrom(const ClassDef* cls, const ClassDef* base);

// Every class that is neither internal nor a structure gets Class::Class as
// its constructor and Class::~Class as its destructor, and every class
// learns whether its objects hold strings (ClassDef::without_strings).
// Binding stops at the first class without a constructor, which it returns;
// null when all are bound.
const ClassDef* BindConstructors(Program& program);

// The class in an object's header (a program's address, any alignment).
inline ClassDef* ClassOf(const void* object) {
    ClassDef* cls;
    std::memcpy(&cls, object, sizeof cls);
    return cls;
}

} // namespace zor
