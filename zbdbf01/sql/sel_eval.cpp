// The executor's calls of the expression engine (see sel_eval.h): the statement hooks the engine
// reads at run time, and the transfer form of computed columns.
#include "zbdbf01/sql/sel_eval.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/sql/sel_subquery.h"
#include "zbdbf01/sql/sel_transfer.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Gives null when position lies past the end of the list.
DbfTableUse* useAt(DbfStatement* statement, uint16_t position) {
  DbfTableUse* use = statement->tableUses;
  for (uint16_t i = 0; i < position && use != nullptr; ++i) use = use->next;
  return use;
}

// The inverse of useAt. A target that is not in the list gives the list's length, which useAt
// turns into null.
uint16_t positionOf(const DbfStatement* statement, const DbfTableUse* target) {
  uint16_t position = 0;
  for (const DbfTableUse* use = statement->tableUses; use != nullptr && use != target;
       use = use->next) {
    ++position;
  }
  return position;
}

ExprColumnInfo columnInfo(DbfStatement* statement, uint16_t index) {
  const DbfColumn& column = statement->columns[index];
  ExprColumnInfo info{};
  // A column is either computed, described by its code, or a plain field, described by its table
  // use's position and field index. The members of the other kind keep the zeros of the
  // initialisation.
  if (column.code != nullptr) {
    info.code = selCode(column.code);
    info.codeLength = static_cast<uint16_t>(exprCodeLength({info.code, kExprCodeMax}));
  } else {
    info.tableUse = positionOf(statement, column.tableUse);
    info.fieldIndex = column.fieldIndex;
  }
  info.length = column.length;
  info.typeLetter = column.typeLetter;
  return info;
}

// The run-time table must fill the engine's compile hooks too, but compiling a subquery through
// this table only raises an error.
[[noreturn]] uint16_t noCompiling(DbfStatement*, const char*) { utlRaise(kMsgOutOfMemory); }
[[noreturn]] DbfStatement* noSubquery(DbfStatement*, uint16_t) { utlRaise(kMsgOutOfMemory); }

// The engine reaches the statement only through these functions. The fields hook hands out
// addresses, not copies, so what is written through them changes the statement itself.
const ExprStatementOps kRuntimeOps = {
    .pool = [](DbfStatement* s) { return s->pool; },
    .outer = [](DbfStatement* s) { return s->outer; },
    .tableUse = useAt,
    .fields =
        [](DbfStatement* s) {
          return ExprStatementFields{&s->flags,        &s->clauseFlags, &s->aggregates,
                                     &s->aggregateCount, &s->aggregateAreaSize, &s->params,
                                     &s->paramCount};
        },
    .columnCount = [](DbfStatement* s) { return s->columnCount; },
    .column = columnInfo,
    .compileSubquery = noCompiling,
    .subquery = noSubquery,
    .freeSubquery = [](DbfStatement*, uint16_t) {},
    .subqueryExists = selSubqueryExists,
    .subqueryCompare = selSubqueryCompare,
    .subqueryValue = selSubqueryValue,
};

bool allBlank(const uint8_t* text, int16_t length) {
  return std::all_of(text, text + length, [](uint8_t c) { return c == ' '; });
}

}  // namespace

ExprContext selContext(DbfStatement* statement) {
  return exprStatementContext(&kRuntimeOps, statement);
}

int16_t selEvaluate(DbfStatement* statement, const uint8_t* code, uint8_t* out) {
  return exprEvaluate(selContext(statement), code, out, 0);
}

// Evaluates the code into a local buffer, then converts the result by the column's type letter.
// Returns the number of bytes written or kLengthNull, in which case out is untouched. out needs
// room for 512 bytes, or for a whole date-time text when the column is a date.
int32_t selComputedValue(DbfStatement* statement, const DbfColumn& column, uint8_t* out) {
  const uint8_t* code = selCode(column.code);
  uint8_t result[2048];
  const int16_t length = selEvaluate(statement, code, result);
  if (length <= 0) return kLengthNull;
  switch (column.typeLetter) {
    case 'C':
    case 'M':
    case 'A':
      // Text of blanks only counts as null. Text with at least one other character keeps its
      // trailing blanks.
      if (allBlank(result, length)) return kLengthNull;
      std::memcpy(out, result, static_cast<size_t>(std::min<int16_t>(length, 512)));
      return std::min<int16_t>(length, 512);
    case 'D': {
      double julian = 0;
      // The byte buffer need not be aligned for a double, so the value is copied out instead of
      // read through a cast pointer.
      std::memcpy(&julian, result, sizeof julian);
      if (julian == kNullDate) return kLengthNull;
      uint16_t year = 0, month = 0, day = 0;
      exprJulianToYmd(julian, &year, &month, &day);
      selDateTimeText(year, month, day, reinterpret_cast<char*>(out));
      return kDateTimeLength;
    }
    case 'L': {
      uint16_t value = result[0];
      // Code that starts with a number or a parameter leaves a double in result, otherwise the
      // first byte is the value. The double is cut to an integer before the test, so 3.0 gives 1
      // and 0.5 gives 0.
      if (code[0] == EXOP_NUMBER || code[0] == EXOP_PARAM) {
        double d = 0;
        std::memcpy(&d, result, sizeof d);
        value = (static_cast<int64_t>(d) & 0xFFFF) != 0 ? 1 : 0;
      }
      // Logical values go out as 16 bits, whatever length the evaluation gave.
      std::memcpy(out, &value, 2);
      return 2;
    }
    default:
      std::memcpy(out, result, static_cast<size_t>(std::min<int16_t>(length, 512)));
      return std::min<int16_t>(length, 512);
  }
}
