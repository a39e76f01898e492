// COM automation: objects created from a ProgID or a "{CLSID}" and used
// late-bound through IDispatch. A program holds an object as a pointer value
// whose payload is the IDispatch address, and owns one reference for every
// such pointer that creation or a call result handed it. The runtime never
// initialises COM: programs call CoInitialize themselves. A call into an
// object of another process runs the thread's messages while it waits, so
// creation, name lookup, Invoke and Release each rethrow what a callback
// raised meanwhile.
//
// Only the Windows build has COM; elsewhere every entry point raises
// "COM is not available on this platform" before touching the stack.
#pragma once

#include <cstdint>

namespace zor {

struct EvalStack;
struct Instruction;

// The object made from a ProgID, or from a CLSID when the text starts with
// "{". Failure raises "Failed to create COM object <text>\r\n".
void* CreateComObject(const char16_t* text);

// newobj comobject: pops the ProgID or CLSID string and creates the object.
void* CreateComObjectFromStack(EvalStack& stack);

// comget and comset Name.count: pops the object, then `count` arguments
// (last pushed first), and gets or calls (comget) or puts (comset) the
// member; the result, when it converts, is pushed. "Release" and "Free"
// release the object and "AddRef" adds a reference; the three pop no
// arguments and push the new count. A failed call raises "COM Error", or for
// an exception of the object "COM Error;\r\n" + source + ":" + description.
void ComInvoke(EvalStack& stack, const Instruction& instruction);

// ComRelease: one reference of the interface given back; null does nothing.
void ReleaseComObject(uint32_t object);

} // namespace zor
