// The opcode table and the code walkers (see expr_code.h).
#include "zbdbf01/expr/expr_code.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

using O = ExprOperands;
// Short names that keep the arity column of the table narrow; they stand for the three arities
// that are not plain merge counts.
constexpr int8_t AP = kArityPush;
constexpr int8_t AC = kArityCounted;
constexpr int8_t AL = kArityList;

}  // namespace

// The operands column tells the walkers how far to step, the arity column how the stack shrinks.
// ADD has arity 1 because two values become one, BETWEEN and IIF have 2 because three become one,
// and 0 leaves the depth as it is, as for NEG or the OUTERLEFT marker.
constexpr ExprOpInfo kExprOps[kExprOpcodeCount] = {
    {EXOP_END, "END", O::kNone, 0},
    {EXOP_DATE, "DATE", O::kDouble, AP},
    {EXOP_NUMBER, "NUMBER", O::kDouble, AP},
    {EXOP_STRING, "STRING", O::kString, AP},
    {EXOP_LOGICAL, "LOGICAL", O::kByte, AP},
    {EXOP_NULL, "NULL", O::kNone, AP},
    {EXOP_FIELD, "FIELD", O::kField, AP},
    {EXOP_NEG, "NEG", O::kNone, 0},
    {EXOP_NOT, "NOT", O::kNone, 0},
    {EXOP_MOD, "MOD", O::kNone, 1},
    {EXOP_POWER, "POWER", O::kNone, 1},
    {EXOP_ADD, "ADD", O::kNone, 1},
    {EXOP_SUB, "SUB", O::kNone, 1},
    {EXOP_MUL, "MUL", O::kNone, 1},
    {EXOP_DIV, "DIV", O::kNone, 1},
    {EXOP_CONCAT, "CONCAT", O::kNone, 1},
    {EXOP_CONCATTRIM, "CONCATTRIM", O::kNone, 1},
    {EXOP_GT, "GT", O::kNone, 1},
    {EXOP_GE, "GE", O::kNone, 1},
    {EXOP_LT, "LT", O::kNone, 1},
    {EXOP_LE, "LE", O::kNone, 1},
    {EXOP_EQ, "EQ", O::kNone, 1},
    {EXOP_NE, "NE", O::kNone, 1},
    {EXOP_OUTERLEFT, "OUTERLEFT", O::kNone, 0},
    {EXOP_OUTERRIGHT, "OUTERRIGHT", O::kNone, 0},
    {EXOP_LIKE, "LIKE", O::kNone, 1},
    {EXOP_CONTAINS, "CONTAINS", O::kNone, 1},
    {EXOP_ISNULL, "ISNULL", O::kNone, 0},
    {EXOP_AND, "AND", O::kNone, 1},
    {EXOP_OR, "OR", O::kNone, 1},
    {EXOP_RTRIM, "RTRIM", O::kNone, 0},
    {EXOP_LTRIM, "LTRIM", O::kNone, 0},
    {EXOP_UPPER, "UPPER", O::kNone, 0},
    {EXOP_LOWER, "LOWER", O::kNone, 0},
    {EXOP_SUBSTR, "SUBSTR", O::kByte, AC},
    {EXOP_SPACE, "SPACE", O::kNone, 0},
    {EXOP_LEFT, "LEFT", O::kNone, 1},
    {EXOP_RIGHT, "RIGHT", O::kNone, 1},
    {EXOP_LEN, "LEN", O::kNone, 0},
    {EXOP_MONTH, "MONTH", O::kNone, 0},
    {EXOP_DAY, "DAY", O::kNone, 0},
    {EXOP_YEAR, "YEAR", O::kNone, 0},
    {EXOP_DTOC, "DTOC", O::kByte, AC},
    {EXOP_CTOD, "CTOD", O::kByte, AC},
    {EXOP_KEYSEG, "KEYSEG", O::kWord, 0},
    {EXOP_BETWEEN, "BETWEEN", O::kNone, 2},
    {EXOP_STR, "STR", O::kByte, AC},
    {EXOP_DTOS, "DTOS", O::kNone, 0},
    {EXOP_VAL, "VAL", O::kNone, 0},
    {EXOP_IIF, "IIF", O::kNone, 2},
    {EXOP_ROWID, "ROWID", O::kWord, AP},
    {EXOP_AGGREGATE, "AGGREGATE", O::kWord, AP},
    {EXOP_IN, "IN", O::kWord, AL},
    {EXOP_EXISTS, "EXISTS", O::kWord, AP},
    {EXOP_ANY, "ANY", O::kWordByte, AL},
    {EXOP_ALL, "ALL", O::kWordByte, AL},
    {EXOP_SUBQUERY, "SUBQUERY", O::kWord, AP},
    {EXOP_PARAM, "PARAM", O::kWord, AP},
    {EXOP_OUTERREF, "OUTERREF", O::kOuterRef, AP},
    {EXOP_SUBQUERYVALUE, "SUBQUERYVALUE", O::kNone, 0},
    {EXOP_CURRENTOF, "CURRENTOF", O::kCounted, 0},
    {EXOP_ROUND15, "ROUND15", O::kNone, 0},
};

namespace {

constexpr bool inOpcodeOrder() {
  for (uint8_t i = 0; i < kExprOpcodeCount; ++i) {
    // A forgotten row also fails here: the array has a fixed size, so its last row would be
    // zero-filled and carry code 0.
    if (kExprOps[i].code != i) return false;
  }
  return true;
}
static_assert(inOpcodeOrder(), "one row per opcode, in opcode order");

constexpr std::array<int8_t, kExprOpcodeCount> arityColumn() {
  std::array<int8_t, kExprOpcodeCount> column{};
  for (const ExprOpInfo& row : kExprOps) column[row.code] = row.arity;
  return column;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a constexpr variable
// alone would be private to this source file.
constexpr std::array<int8_t, kExprOpcodeCount> ExprArityTable = arityColumn();

// The opcode indexes the table unchecked, so callers must rule out values from kExprOpcodeCount
// up, as exprRefsTable does.
size_t exprMergedBy(const uint8_t* at) {
  const int8_t arity = ExprArityTable[*at];
  if (arity == kArityPush) return 0;
  // The count includes the value that remains: SUBSTR with 3 arguments merges 2 entries. A count
  // of 0 merges nothing instead of wrapping around.
  if (arity == kArityCounted) return at[1] > 0 ? at[1] - 1u : 0;
  // A list of count 0 is a subquery's: its one value stands on the stack.
  if (arity == kArityList) return std::max<size_t>(exprWord(at + 1), 1);
  return static_cast<size_t>(arity);
}

namespace {

// Bytes of the operands that follow the opcode at `at` (which lies inside code), or -1 when they
// do not end inside code.
ptrdiff_t operandBytes(std::span<const uint8_t> code, const uint8_t* at) {
  const uint8_t* end = code.data() + code.size();
  // The bytes left after the opcode itself, which is why 1 is taken off.
  const ptrdiff_t room = end - at - 1;
  const uint8_t op = *at;
  // An unknown opcode counts as having no operands, so a walker moves on by one byte.
  if (op >= kExprOpcodeCount) return 0;
  ptrdiff_t n = 0;
  switch (kExprOps[op].operands) {
    case O::kNone: n = 0; break;
    case O::kDouble: n = 8; break;
    case O::kByte: n = 1; break;
    case O::kWord: n = 2; break;
    case O::kField: n = 4; break;
    case O::kWordByte: n = 3; break;
    case O::kString: {
      const void* nul = room > 0 ? std::memchr(at + 1, 0, static_cast<size_t>(room)) : nullptr;
      // The distance from the opcode to the NUL equals the characters plus the NUL: for "AB" the
      // NUL is at offset 3, and the operand takes 3 bytes.
      return nul == nullptr ? -1 : static_cast<const uint8_t*>(nul) - at;
    }
    case O::kCounted:
      // The length word must lie inside the code before it is read. A name of 4 characters then
      // gives 2 + 4 = 6 bytes, which the check at the end compares with room.
      if (room < 2) return -1;
      n = 2 + exprWord(at + 1);
      break;
    case O::kOuterRef: {
      if (room < 3) return -1;
      const uint8_t* inner = at + 3;
      // When neither instruction follows, only the levels word is stepped over, and the byte after
      // it is walked as an instruction of its own.
      if (*inner != EXOP_FIELD && *inner != EXOP_ROWID) return 2;
      const ptrdiff_t innerBytes = operandBytes(code, inner);
      if (innerBytes < 0) return -1;
      // Two bytes of levels, the inner opcode and its operands: 3 + 4 = 7 for a field, 3 + 2 = 5
      // for a row id. The recursion goes one level deep, since neither of these nests further.
      n = 3 + innerBytes;
      break;
    }
  }
  return n <= room ? n : -1;
}

}  // namespace

const uint8_t* exprNextOp(std::span<const uint8_t> code, const uint8_t* at) {
  const ptrdiff_t n = operandBytes(code, at);
  // The result may point just past the last byte, so a caller must compare it with the end before
  // reading it.
  return n < 0 ? nullptr : at + 1 + n;
}

size_t exprCodeLength(std::span<const uint8_t> code) {
  const uint8_t* p = code.data();
  const uint8_t* end = p + code.size();
  while (p != nullptr && p < end) {
    // The 1 counts EXOP_END itself: a NUMBER takes 9 bytes, so the code of a single number has
    // length 10.
    if (*p == EXOP_END) return static_cast<size_t>(p - code.data()) + 1;
    p = exprNextOp(code, p);
  }
  return 0;
}

int16_t exprRefsTable(std::span<const uint8_t> code, uint16_t tableUse) {
  // Runs the code on flags instead of values: an entry is 1 when the part of the expression it
  // stands for names the table use.
  uint8_t flags[kExprStackDepth];
  size_t depth = 0;
  for (const uint8_t* p = code.data(); p != nullptr && p < code.data() + code.size();
       p = exprNextOp(code, p)) {
    const uint8_t op = *p;
    if (op == EXOP_END) return 0;
    if (op == EXOP_OUTERLEFT) return depth >= 1 && flags[depth - 1] ? 1 : 0;
    // The marker is met while both operands are still separate entries, before the comparison
    // merges them. The right operand is on top, so the left one, before =*, is the second entry
    // down.
    if (op == EXOP_OUTERRIGHT) return depth >= 2 && flags[depth - 2] ? 1 : 0;
    if (op >= kExprOpcodeCount) continue;
    const int8_t arity = ExprArityTable[op];
    if (arity == kArityPush) {
      // Code that needs a deeper stack than the evaluator has is given up with the answer 0.
      if (depth == kExprStackDepth) return 0;
      // exprNextOp confirms that the operand lies inside the code before it is read. A field
      // within EXOP_OUTERREF does not count, because it names a use of an enclosing statement and
      // is stepped over with its opcode.
      const bool ours = op == EXOP_FIELD && exprNextOp(code, p) != nullptr &&
                        exprWord(p + 1) == tableUse;
      flags[depth++] = ours ? 1 : 0;
      continue;
    }
    size_t merge = exprMergedBy(p);
    // Keeps at least one entry and the indexes below in range when code claims more operands than
    // it pushed: with 2 entries, an IN of 5 items merges only 1.
    if (merge >= depth) merge = depth > 0 ? depth - 1 : 0;
    // Goes from the top down so that a flag is carried all the way: for BETWEEN on 3 entries,
    // entry 2 is merged into 1, then 1 into 0, and depth becomes 1.
    for (size_t i = 0; i < merge; ++i) flags[depth - 2 - i] |= flags[depth - 1 - i];
    depth -= merge;
  }
  return 0;
}

int16_t exprRefsField(std::span<const uint8_t> code, uint16_t fieldIndex) {
  for (const uint8_t* p = code.data(); p != nullptr && p < code.data() + code.size();
       p = exprNextOp(code, p)) {
    if (*p == EXOP_END) return 0;
    const uint8_t* next = exprNextOp(code, p);
    // The field index stands 3 bytes in, after the opcode and the 16-bit table use. A non-null
    // next proves that these bytes are inside the code.
    if (*p == EXOP_FIELD && next != nullptr && exprWord(p + 3) == fieldIndex) return 1;
  }
  return 0;
}

int16_t exprIsFieldList(std::span<const uint8_t> code) {
  for (const uint8_t* p = code.data(); p != nullptr && p < code.data() + code.size();
       p = exprNextOp(code, p)) {
    // Only reaching EXOP_END gives 1, so incomplete code is no field list, while code that holds
    // nothing but EXOP_END counts as one.
    if (*p == EXOP_END) return 1;
    if (*p != EXOP_FIELD && *p != EXOP_CONCAT) return 0;
  }
  return 0;
}
