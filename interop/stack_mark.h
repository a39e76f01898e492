// A callback's values lie above the count its stack had when the callback
// began; whatever the method leaves there goes when the callback returns,
// so the program code that it interrupted finds the stack as it left it.
#pragma once

#include <cstdint>

#include "vm/eval_stack.h"

namespace zor {

class StackMark {
  public:
    explicit StackMark(EvalStack& stack) : marked(stack), mark(stack.count) {}
    ~StackMark() {
        if (marked.count > mark) marked.count = mark;
    }
    StackMark(const StackMark&) = delete;
    StackMark& operator=(const StackMark&) = delete;

    // The top value that the run left above the mark, as an int; 0 when it
    // left none.
    int32_t Result() { return marked.count > mark ? marked.PopInt() : 0; }

  private:
    EvalStack& marked;
    int32_t mark;
};

} // namespace zor
