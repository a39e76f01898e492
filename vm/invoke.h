// Method runs: frames around the interpreter, object creation, method
// addresses and prepared calls by name.
#pragma once

#include <cstdint>

#include "loader/instruction.h"

namespace zor {

struct Runtime;
struct Frame;
struct EvalStack;

// Runs `method` with its arguments taken from the caller's stack.
void Invoke(Runtime& runtime, MethodDef* method, void* self, Frame& caller);
// callvirt: the first method of that name up the object's class chain; no
// match leaves the arguments and does nothing.
void InvokeVirtual(Runtime& runtime, uint32_t nameHash, void* object, Frame& caller);
// The standard function CallMethod: pops a MethodAddress and runs it.
void CallMethodAddress(Runtime& runtime, Frame& caller);
// A method without arguments on a root frame over the main stack.
void RunRoot(Runtime& runtime, MethodDef* method);

// newobj (and throw): pushes the new object.
void NewObject(Runtime& runtime, const ClassDef* cls, Frame& caller);
// create: a base class's constructor on the object `frame` is constructing.
void CreateBase(Runtime& runtime, const ClassDef* cls, Frame& frame);
// ldftn: pops self, pushes a new MethodAddress.
void MakeMethodAddress(MethodDef* method, EvalStack& stack);

// A method bound to an object, as programs hold it.
struct MethodAddress {
    void* self;
    MethodDef* method;
};

// A prepared run of a global method by name; the caller pushes the
// arguments on `stack`, invokes, and finds the result on top.
struct MethodCall {
    Runtime* runtime;
    MethodDef* method;
    void* self;
    EvalStack* stack;

    void Invoke();
};
MethodCall PrepareCall(Runtime& runtime, const char* name);

// Executes the frame's method from `first` until it ends.
void Interpret(Runtime& runtime, Frame& frame, Instruction* first);

} // namespace zor
