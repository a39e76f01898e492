// Linking after the image is parsed: instructions bound to the procedures
// and classes they name, then the unit hooks.
#pragma once

namespace zor {

struct Runtime;

// libproc to its ProcDef, newobj/create/throw to their ClassDef, then the
// runtime's Exception class.
void Link(Runtime& runtime);
// UnitName_Initialize of every unit in unit order.
void InitialiseUnits(Runtime& runtime);
// The global Terminate, then UnitName_Finalize of every unit, same order.
void Terminate(Runtime& runtime);
void FinaliseUnits(Runtime& runtime);

} // namespace zor
