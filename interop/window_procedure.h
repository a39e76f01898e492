// The runtime's window procedure, which EntryPoint("WndProc") hands out. A
// window whose creation parameter is a program object belongs to that
// object from WM_NCCREATE on: the object's WndProc method receives every
// message but WM_PAINT, with message, wparam and lparam in its locals 0 to
// 2, and its int result goes back to the system; its Paint method draws on
// an off-screen buffer, pre-filled with the button-face colour and set up
// in window coordinates, of which only the update rectangle reaches the
// screen. Both methods are found along the object's class chain.
//
// The system's default procedure handles what no object takes: windows
// without an object, messages for which the class chain has no method, and
// every message that arrives before the program asked for this procedure
// with EntryPoint("WndProc") or on a thread that runs no program code.
//
// An exception that the methods leave unhandled is parked at this boundary
// for the program code below (MessageLoop, or the native call that sent the
// message) to rethrow; the system then receives 0.
#pragma once

namespace zor {

// The procedure's native address; null where there are no windows.
void* WindowProcedureAddress();

} // namespace zor
