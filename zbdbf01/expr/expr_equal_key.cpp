// Field values reduced to hashes that respect the evaluator's equality (see expr_eval.h).
#include <bit>
#include <cmath>
#include <string_view>

#include "zbdbf01/expr/expr_evaluator.h"
#include "zbdbf01/expr/expr_records.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_string.h"

namespace expr {

namespace {

uint64_t mixBits(uint64_t x) {  // splitmix64's finaliser
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ULL;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

uint64_t hashText(std::string_view text) {
  uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a, then mixed
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
  return mixBits(h);
}

ExprEqualKey numberKey(double number) {
  if (std::isnan(number)) return {ExprEqualKind::kAnything, 0};
  const double n = number == 0 ? 0.0 : number;  // -0 equals 0
  return {ExprEqualKind::kHashed, mixBits(std::bit_cast<uint64_t>(n))};
}

}  // namespace

ExprEqualKey Evaluator::equalityKeyOfTop(uint16_t fieldWidth) const {
  const Value& v = stack_[count_ - 1];
  if (v.kind == EXK_NULL) return {ExprEqualKind::kNothing, 0};
  if (v.isUnknown()) return {ExprEqualKind::kAnything, 0};
  if (v.isString()) {
    if (utlCollationIsNational()) return {ExprEqualKind::kAnything, 0};
    std::string_view text = v.view();
    if (ansi_) {  // blank-padded: trailing blanks do not count
      while (!text.empty() && utlIsBlank(text.back())) text.remove_suffix(1);
    } else if (text.size() != fieldWidth) {
      return {ExprEqualKind::kAnything, 0};
    }
    return {ExprEqualKind::kHashed, hashText(text)};
  }
  if (v.kind == EXK_LOGICAL) return {ExprEqualKind::kHashed, mixBits(0x4C00 + v.logical)};
  return numberKey(v.number);
}

}  // namespace expr

bool exprNumberFieldEqualityKey(const char* text, uint8_t width, uint8_t decimals, ExprEqualKey* key) {
  double value = 0;
  if (exprQuickNumberField(text, width, decimals, &value) != 1) return false;
  *key = expr::numberKey(value);
  return true;
}

ExprEqualKey exprEqualityKey(const ExprContext& context, DbfTableUse* use, uint16_t field) {
  // A number field in its common form is read as the evaluator reads it, without one: a hash
  // join's probe asks this of every outer row.
  if (use->currentRecord > 0 && field < use->table->fieldCount) {
    const DbfField& f = use->table->fields[field];
    ExprEqualKey key{};
    if ((f.type == 'N' || f.type == 'F') &&
        exprNumberFieldEqualityKey(reinterpret_cast<const char*>(use->recordBuffer) + f.offset, f.width, f.decimals,
                                   &key)) {
      return key;
    }
  }
  expr::Evaluator evaluator(context, 0);
  evaluator.pushField(use, field);
  return evaluator.equalityKeyOfTop(use->table->fields[field].width);
}
