#include "interop/native_call.h"

#include <cstring>

#include "interop/native_boundary.h"
#include "loader/tables.h"
#include "loader/type_letters.h"
#include "vm/eval_stack.h"

extern "C" uint32_t zor_native_call(const void* address, const uint32_t* words, uint32_t bytes);

namespace zor {

namespace {

[[noreturn]] void RaiseAbout(const char* before, const ProcDef& proc, const char* after) {
    WString message;
    message.AssignNarrow(before);
    message.AppendNarrow(proc.name ? proc.name : "");
    message.AppendNarrow(after);
    RaiseRuntimeError(message);
}

// Fills the words below `end` from the top of the stack down, the last
// parameter first, so that the first parameter's word comes first. A letter
// without a native form takes nothing.
void PopArguments(const ProcDef& proc, EvalStack& stack, uint32_t* end) {
    uint32_t* word = end;
    for (int32_t i = proc.last_param; i >= 0; --i) {
        const TypeLetter* letter = FindTypeLetter(proc.param_letters[i]);
        switch (letter ? letter->native : NativeForm::kNone) {
        case NativeForm::kInt: *--word = uint32_t(stack.PopInt()); break;
        case NativeForm::kFloat: {
            float value = float(stack.PopDouble());
            std::memcpy(--word, &value, 4);
            break;
        }
        case NativeForm::kDouble: {
            double value = stack.PopDouble(); // low word at the lower address
            word -= 2;
            std::memcpy(word, &value, 8);
            break;
        }
        case NativeForm::kPointer: *--word = stack.PopNativePointer(); break;
        case NativeForm::kWord: *--word = stack.PopNativeWord(); break;
        case NativeForm::kNone: break;
        }
    }
}

} // namespace

void CallNativeProc(const ProcDef& proc, EvalStack& stack) {
    if (!proc.address) RaiseAbout("Native procedure '", proc, "' is not bound");
    uint32_t bytes = uint32_t(proc.arg_bytes);
    // The limit is 1024 bytes. A negative arg_bytes has become a huge unsigned number and is
    // refused as well.
    if (bytes > 4 * kMaxNativeWords)
        RaiseAbout("Too many arguments for native procedure '", proc, "'");
    uint32_t words[kMaxNativeWords];
    // The first argument lands at words[0] only if arg_bytes equals the total size that the
    // letters take.
    PopArguments(proc, stack, words + bytes / 4);
    uint32_t result = zor_native_call(proc.address, words, bytes);
    RethrowInFlight();
    if (!proc.has_result) return;
    if (proc.return_letter == 'p')
        stack.PushPointerWord(result);
    else
        stack.PushInt(int32_t(result));
}

void CallProcedure(const ProcDef* proc, EvalStack& stack) {
    if (!proc) RaiseRuntimeError("Null procedure");
    CallNativeProc(*proc, stack);
}

} // namespace zor
