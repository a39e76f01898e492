// Linking after the image is parsed: instructions bound to the procedures
// and classes they name.
#pragma once

namespace zor {

struct Program;

// libproc to its ProcDef, newobj/create/throw to their ClassDef, then the
// runtime's Exception class.
void Link(Program& program);

} // namespace zor
