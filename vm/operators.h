// The typed binary operators. Each works in place on the two top slots: A
// (below the top, the left operand) receives the result and B (the top) is
// removed. A pair of tags that an operator does not accept raises the
// conversion error from B's tag to A's tag and leaves both slots in place.
#pragma once

#include "vm/eval_stack.h"

namespace zor {

// Whether two strings are equal, as beq compares them.
bool SameText(const WString& a, const WString& b);

void Add(EvalStack& stack);
void Mul(EvalStack& stack);
void Sub(EvalStack& stack);
void Div(EvalStack& stack); // "Division by zero." before any other check
void Rem(EvalStack& stack);
void Shl(EvalStack& stack);
void Shr(EvalStack& stack);
void BitOr(EvalStack& stack);
void BitXor(EvalStack& stack);
void BitAnd(EvalStack& stack);
void Equal(EvalStack& stack);
void NotEqual(EvalStack& stack);
void Greater(EvalStack& stack);
void Less(EvalStack& stack);
void GreaterEqual(EvalStack& stack);
void LessEqual(EvalStack& stack);
// Pop B, then A, with PopBool; push the bool result.
void LogicalOr(EvalStack& stack);
void LogicalAnd(EvalStack& stack);

} // namespace zor
