// Where the evaluator may step over the right operand of an AND or OR. The byte code stays postfix
// and untouched (the walkers, the range analysis and the code comparisons read it as before): the
// plan lies beside it, as offsets from the code's start, so it holds wherever the code is moved.
//
// At `at`, where the right operand's code begins, the left operand stands on top of the value
// stack. When that value decides the operator (false for AND, true for OR, by the same test the
// operator applies), the result is that value as a logical, whatever the right operand would be:
// the evaluator puts it in place and goes on at `resume`, just past the operator.
//
// Codes with outer-join markers get no plan: the outer-join satisfied flag must see every
// comparison. Nor do codes the walk cannot follow (sort-key segments, unknown opcodes, a stack
// that runs short), which keeps the plan and the evaluator's stack in step.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct ExprSkip {
  uint16_t at;      // start of the right operand
  uint16_t resume;  // just past the AND or OR (the operator is the byte before)
};

// The skips of an EXOP_END-terminated code, in increasing `at` order; none when no skip may be
// taken.
std::vector<ExprSkip> exprShortCircuits(std::span<const uint8_t> code);
