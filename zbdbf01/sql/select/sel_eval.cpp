// The executor's calls of the expression engine (see sel_eval.h), and the transfer form of
// computed columns.
#include "zbdbf01/sql/select/sel_eval.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_expr_hooks.h"
#include "zbdbf01/sql/select/sel_transfer.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

bool allBlank(const uint8_t* text, int16_t length) {
  return std::all_of(text, text + length, [](uint8_t c) { return c == ' '; });
}

}  // namespace

ExprContext selContext(DbfStatement* statement) { return selExprContext(statement); }

int16_t selEvaluate(DbfStatement* statement, const uint8_t* code, uint8_t* out) {
  return exprEvaluate(selContext(statement), code, out, 0);
}

int32_t selComputedValue(DbfStatement* statement, const DbfColumn& column, uint8_t* out) {
  const uint8_t* code = column.code;
  uint8_t result[2048];
  const int16_t length = selEvaluate(statement, code, result);
  // Both NULL (0) and undecided (-1) end as kLengthNull, so the branches below can count on at
  // least one result byte.
  if (length <= 0) return kLengthNull;
  switch (column.typeLetter) {
    case 'C':
    case 'M':
    case 'A':
      // Text made up of blanks alone counts as NULL. Other text keeps its trailing blanks and is
      // cut at 512 bytes, which fits the 520 the caller provides: a 600-byte result gives 512.
      if (allBlank(result, length)) return kLengthNull;
      std::memcpy(out, result, static_cast<size_t>(std::min<int16_t>(length, 512)));
      return std::min<int16_t>(length, 512);
    case 'D': {
      double julian = 0;
      // Copied rather than cast, since a byte array need not be aligned for a double.
      std::memcpy(&julian, result, sizeof julian);
      if (julian == kNullDate) return kLengthNull;
      uint16_t year = 0, month = 0, day = 0;
      exprJulianToYmd(julian, &year, &month, &day);
      selDateTimeText(year, month, day, reinterpret_cast<char*>(out));
      return kDateTimeLength;
    }
    case 'L': {
      // A logical result has its value in the first byte; it is widened here to the two bytes
      // handed out.
      uint16_t value = result[0];
      // A number given for a logical column (a constant, a parameter) arrives as its double; a
      // comparison's result is a logical whatever its first operand.
      if (length == sizeof(double)) {
        double d = 0;
        std::memcpy(&d, result, sizeof d);
        // The number is truncated to an integer and its low 16 bits decide: 2.0 gives 1, 0.5 gives
        // 0.
        value = (static_cast<int64_t>(d) & 0xFFFF) != 0 ? 1 : 0;
      }
      std::memcpy(out, &value, 2);
      return 2;
    }
    default:
      std::memcpy(out, result, static_cast<size_t>(std::min<int16_t>(length, 512)));
      return std::min<int16_t>(length, 512);
  }
}
