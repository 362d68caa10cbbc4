// Values of INSERT and UPDATE (see change_value.h).
#include "zbdbf01/sql/change/change_value.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/select/sel_transfer.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr uint16_t kPiece = 513;

// The characters of a value that is one character constant, or none.
bool constantText(const uint8_t* code, StmtValue* out) {
  if (code == nullptr || code[0] != EXOP_STRING) return false;
  const auto* text = reinterpret_cast<const char*>(code + 1);
  const size_t n = std::strlen(text);
  if (code[1 + n + 1] != EXOP_END) return false;
  out->bytes.assign(code + 1, code + 1 + n);
  out->length = static_cast<int32_t>(n);
  return true;
}

// The whole value, piece by piece (a memo goes on past the first piece).
StmtValue readWhole(DbfStatement* inner, uint16_t column) {
  StmtValue v;
  uint8_t piece[kPiece];
  uint32_t offset = 0;
  for (;;) {
    int32_t length = 0;
    // Later pieces continue where the last one ended (a memo keeps its own position).
    selColumnValue(inner, column, kPiece, offset, piece, &length);
    if (length == kLengthNull) return v;
    const uint32_t got = length == kLengthMore ? kPiece : static_cast<uint32_t>(length);
    v.bytes.insert(v.bytes.end(), piece, piece + got);
    offset += got;
    if (length != kLengthMore) break;
  }
  v.length = static_cast<int32_t>(v.bytes.size());
  return v;
}

[[noreturn]] void raiseConversion() {
  uint16_t id = 0;
  char text[513] = {};
  BEUERGET(&id, text, sizeof text);
  utlRaiseError(kMsgDataConversion, text);
}

// The precision of a number in the packed form of a field (or of a double for a computed one).
uint32_t sourcePrecision(const DbfColumn& c) {
  const uint16_t digits = static_cast<uint16_t>(c.decimals > 0 ? c.length - 1 : c.length);
  return bcvMakePrecision(digits, static_cast<int8_t>(c.decimals));
}

void toPacked(StmtValue* v, const DbfColumn& source, const DbfField& target) {
  const uint16_t type = source.code != nullptr ? kValueDouble : kValueDecimal;
  const uint16_t digits = static_cast<uint16_t>(target.decimals > 0 ? target.width - 1 : target.width);
  uint8_t packed[16] = {};
  if (BCVTODEC(packed, bcvMakePrecision(digits, static_cast<int8_t>(target.decimals), true), v->bytes.data(),
               v->length, type, sourcePrecision(source)) != 0) {
    raiseConversion();
  }
  const auto n = static_cast<size_t>((digits + 2) / 2);
  v->bytes.assign(packed, packed + n);
  v->length = static_cast<int32_t>(n);
}

// A number stored into a logical field: true when its integer part is not zero.
void toLogical(StmtValue* v, const DbfColumn& source) {
  double d = 0;
  const uint16_t type = source.code != nullptr ? kValueDouble : kValueDecimal;
  if (BCVTOF64(&d, v->bytes.data(), v->length, type, sourcePrecision(source)) != 0) raiseConversion();
  const double whole = std::trunc(d);
  const bool truth = std::fabs(whole) >= 65536.0 ? std::fmod(whole, 65536.0) != 0 : whole != 0;
  v->bytes = {static_cast<uint8_t>(truth ? 1 : 0), 0};
  v->length = 2;
}

}  // namespace

StmtValue stmtColumnValue(DbfStatement* inner, uint16_t target, uint16_t value) {
  const DbfColumn& source = inner->columns[value - 1];
  const DbfColumn& t = inner->columns[target - 1];
  const DbfField& field = t.tableUse->table->fields[t.fieldIndex];
  StmtValue v;
  if (constantText(source.code, &v)) return v;
  // A parameter that was never given a value is not evaluated at all.
  if (source.code != nullptr && source.code[0] == EXOP_PARAM) {
    const uint16_t index = static_cast<uint16_t>(source.code[1] | (source.code[2] << 8));
    if (index >= inner->paramCount || inner->params[index].value == nullptr) utlRaise(kMsgParamsMissing);
  }
  v = readWhole(inner, value);
  if (v.length == kLengthNull) {
    if (inner->paramCount != 0) utlRaise(kMsgParamsMissing);
    return v;
  }
  const bool number = source.typeLetter == 'N' || source.typeLetter == 'F';
  if (field.type == 'L' && number) {
    toLogical(&v, source);
  } else if ((field.type == 'N' || field.type == 'F') && number) {
    toPacked(&v, source, field);
  }
  return v;
}
