// The short-circuit plan of a code (see expr_short_circuit.h): one walk that keeps, for each value
// the code would push, the offset where that value's code begins.
#include "zbdbf01/expr/expr_short_circuit.h"

#include <algorithm>
#include <limits>

#include "zbdbf01/expr/expr_code.h"

namespace {

bool unplannable(uint8_t op) {
  return op >= kExprOpcodeCount || op == EXOP_OUTERLEFT || op == EXOP_OUTERRIGHT || op == EXOP_KEYSEG;
}

}  // namespace

std::vector<ExprSkip> exprShortCircuits(std::span<const uint8_t> code) {
  if (code.size() > std::numeric_limits<uint16_t>::max()) return {};
  const uint8_t* base = code.data();
  const uint8_t* end = base + code.size();
  std::vector<uint16_t> starts;  // where the code of each simulated stack entry begins
  std::vector<ExprSkip> skips;
  for (const uint8_t* p = base; p != nullptr && p < end;) {
    const uint8_t op = *p;
    if (op == EXOP_END) {
      std::sort(skips.begin(), skips.end(), [](ExprSkip a, ExprSkip b) { return a.at < b.at; });
      return skips;
    }
    if (unplannable(op)) return {};
    const auto offset = static_cast<uint16_t>(p - base);
    const uint8_t* next = exprNextOp(code, p);
    if (next == nullptr) return {};
    if (ExprArityTable[op] == kArityPush) {
      starts.push_back(offset);
    } else if (op != EXOP_CURRENTOF) {
      const size_t merged = exprMergedBy(p);
      if (starts.size() < merged + 1) return {};
      if (op == EXOP_AND || op == EXOP_OR) {
        skips.push_back({starts.back(), static_cast<uint16_t>(offset + 1)});
      }
      starts.resize(starts.size() - merged);
    }
    p = next;
  }
  return {};  // no end byte
}
