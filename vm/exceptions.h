// Exception objects made by the program.
#pragma once

#include <cstdint>
#include <string>

#include "base/wstring.h"
#include "loader/records.h"

namespace zor {

struct Program;
struct Frame;
struct Instruction;
struct EvalStack;

// Runtime errors have no program at hand: the host names the program whose
// Exception class they use for the life of its Runtime (null: none).
void SetRuntimeErrorProgram(const Program* program);

// What raising needs of one class, found once per thread: whether it is an
// Exception, where its strings lie, whether its constructor is the plain
// one of Exception (which ConstructPlain does without the interpreter), and
// objects of the class that
// delexc deleted, ready for the next throw.
struct ExceptionShape {
    static constexpr int32_t kMaxStrings = 8;
    static constexpr int32_t kMaxSize = 128;
    static constexpr int32_t kRecycled = 4;
    // A recycled string keeps a buffer of at most this many units: room for
    // the stack trace of a usual frame.
    static constexpr int32_t kKeptUnits = 2048;

    const ClassDef* cls = nullptr;
    bool exception = false;
    // The class or a base has a destructor, which may read the exception.
    bool destructors = false;
    // FMessage and FStackTrace, -1 when the class has none.
    int32_t message = -1;
    int32_t trace = -1;
    // A plain constructor: the message goes into the field at `plain_message`
    // and the class name into the field at `plain_name`.
    bool plain = false;
    int32_t plain_message = -1;
    int32_t plain_name = -1;
    // Every string field; -1: too many, or a class too large, to recycle.
    int32_t string_count = -1;
    int32_t strings[kMaxStrings];
    // Bit i: the word at offset 4 * i holds a string (kMaxSize is 32 words).
    uint32_t string_words = 0;
    // The class's name, widened.
    std::u16string name;
    void* recycled[kRecycled];
    int32_t recycled_count = 0;

    void Describe(const ClassDef* c);
    // A recycled object (zero-filled, strings empty, class set), or null.
    void* Take() { return recycled_count > 0 ? recycled[--recycled_count] : nullptr; }
    // Keeps an object of the class whose destructors have run; false when
    // there is no room or it cannot be recycled (a string field lost).
    bool Give(void* object);
    // Frees the recycled objects.
    void Release();
};

// The shapes of the classes that one thread's throws met, and the handlers
// that took their exceptions.
struct ExceptionCache {
    static constexpr int32_t kShapes = 4;
    ExceptionShape shapes[kShapes];
    int32_t next = 0;
    // What TraceUnseen found of a handler for a class: the most values it
    // pushes, -1 when it may see the trace.
    struct Handler {
        const Instruction* start = nullptr;
        const ClassDef* cls = nullptr;
        int32_t depth = -1;
    };
    static constexpr int32_t kHandlers = 4;
    Handler handlers[kHandlers];
    int32_t next_handler = 0;

    ExceptionCache() = default;
    ~ExceptionCache();
    ExceptionCache(const ExceptionCache&) = delete;
    ExceptionCache& operator=(const ExceptionCache&) = delete;

    // The class's shape, valid until the next call.
    ExceptionShape& ShapeOf(const ClassDef* cls) {
        for (ExceptionShape& shape : shapes)
            if (shape.cls == cls) return shape;
        return Add(cls);
    }

  private:
    ExceptionShape& Add(const ClassDef* cls);
};

// The plain constructor's work on `object`: the message (the argument popped
// from the stack, whose text it takes), the name from the object's class.
// The fields' strings exist.
void ConstructPlain(const ExceptionShape& shape, void* object, WString& message);

// Whether the stack trace of an exception of `shape` that `thrower` throws
// now can never be read: the handler that will take it, in the thrower or
// the nearest caller with one, cannot see it, and
// nothing before it can read it. Then raising need not record it.
bool TraceUnseen(const Frame& thrower, const ExceptionShape& shape);

// delexc and the end of a method run: destroys a caught exception, keeping
// its memory for the next throw of its class on this thread.
void DeleteException(Program& program, void* exception, Frame& frame);

// The message of an exception object (its FMessage field), or null.
const WString* ExceptionMessage(const void* object);

// FStackTrace = the report block of `frame` failing at `instruction`, then
// "\r\nException Message;\r\n" and the message.
void RecordStackTrace(const Program& program, const Frame& frame, const Instruction* instruction,
                      void* exception);

// What an activation does with an exception that reached its guard while it
// ran `frame` at `instruction`: the frame's innermost handler takes it, and
// the handler's first instruction is returned (the run goes on there); or,
// when a caller has a handler, the exception goes to the caller; or it is
// reported and destroyed. In those two cases the frame's run ends (null).
Instruction* GuardActivation(Program& program, Frame& frame, const Instruction* instruction,
                             void* exception);

// An exception that left the outermost root frame of a run: reported with
// code 10 (with the stack trace it recorded, if any) and destroyed.
void ReportUnhandledAtRoot(Program& program, EvalStack& stack, void* exception);
// Runs the exception's destructors on a bare frame over `stack` and frees it.
void DestroyException(Program& program, EvalStack& stack, void* exception);

} // namespace zor
