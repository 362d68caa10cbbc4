// Finding index bounds in a WHERE condition. The compiled WHERE (postfix byte code) is taken apart
// into its operand tree once; the comparisons joined by AND at its top are the ones a range may
// use. A key (or a part of a concatenated key) is found by its code bytes: a comparison with the
// key on one side and on the other a value known when the scan starts (constants, parameters,
// fields and row numbers of tables scanned further out) gives a bound. Anything under OR, NOT,
// IN, ANY, ALL or a subquery is never used, so a range is always a superset of the rows the
// condition keeps (the condition is still applied to every row read).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct DbfStatement;
struct DbfTableUse;

// One comparison of a key part: its operator with the part on the left (EXOP_GT ... EXOP_EQ,
// EXOP_LIKE) and the code of the other operand, ended by its end byte.
struct SelKeyTerm {
  uint8_t op = 0;
  std::vector<uint8_t> value;
};

// What the WHERE says of one key part: a lower bound (GT, GE, EQ, LIKE) and an upper bound (LT,
// LE, EQ, LIKE); an equality or a LIKE is both.
struct SelPartTerms {
  std::optional<SelKeyTerm> lower;
  std::optional<SelKeyTerm> upper;
  bool any() const { return lower || upper; }
};

class SelWhereTerms {
 public:
  // The top-level comparisons of the statement's WHERE that can bound the use's scan.
  SelWhereTerms(const DbfStatement* statement, const DbfTableUse* use);
  // The bounds the WHERE gives the part (whole instructions, no end byte).
  SelPartTerms find(std::span<const uint8_t> part) const;

 private:
  struct Comparison {
    uint8_t op;
    std::span<const uint8_t> left, right;
    bool leftKnown, rightKnown;
  };
  std::vector<Comparison> comparisons_;
};

// An equality of two plain fields joined by AND at the top of a WHERE (no outer-join marker):
// FROM-list positions and field numbers of its two sides.
struct SelFieldEquality {
  uint16_t leftUse, leftField;
  uint16_t rightUse, rightField;
};
std::vector<SelFieldEquality> selWhereFieldEqualities(const DbfStatement* statement);

// A comparison of a plain field with a literal constant joined by AND at the top of a WHERE that
// holds no outer-join marker: the operator as if the field stood on the left, and the constant's
// instruction (EXOP_STRING or EXOP_NUMBER). `whole`, when given, tells whether the WHERE is nothing
// but such comparisons.
struct SelFieldConstant {
  uint8_t op;
  uint16_t use, field;
  const uint8_t* constant;
};
std::vector<SelFieldConstant> selWhereFieldConstants(const DbfStatement* statement, bool* whole = nullptr);

// The operands of code that joins parts with EXOP_CONCAT, left to right (A + B + C gives A, B, C);
// code that is no concatenation is its own single part. Spans without end bytes.
std::vector<std::span<const uint8_t>> selConcatParts(std::span<const uint8_t> code);
// The table use's position in the statement's FROM list (as field instructions name it).
uint16_t selUsePosition(const DbfStatement* statement, const DbfTableUse* use);
