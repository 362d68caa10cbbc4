// Describing and binding result columns, setting parameters and counting rows (see
// sel_describe.h).
#include <algorithm>
#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_date.h"
#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zmutl01/include/zb_driver.h"
#include "zbdbf01/sql/select/sel_describe.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

struct Description {
  uint16_t sqlType;
  uint16_t valueType;
  int32_t precision;  // also the display size
};

// The SQL and value types of a column by its type letter (a table field or computed).
bool describe(const DbfColumn& column, Description* d) {
  const bool field = column.code == nullptr;
  const DbfField* f = field ? &column.tableUse->table->fields[column.fieldIndex] : nullptr;
  const int32_t numeric = field ? static_cast<int32_t>(
                                      (f->decimals > 0 ? f->width - 1u : f->width) |
                                      (uint32_t{f->decimals} << 16) | 0x80000000u)
                                : 8;
  switch (column.typeLetter) {
    case 'C':
    case 'A': *d = {uint16_t(field ? 1 : 2), uint16_t(field ? 1 : 2), column.length}; return true;
    case 'D': *d = {111, 8, 9}; return true;
    case 'N': *d = field ? Description{3, 3, numeric} : Description{7, 7, 8}; return true;
    case 'F': *d = field ? Description{1000, 3, numeric} : Description{7, 7, 8}; return true;
    case 'L': *d = {110, 5, 2}; return true;
    case 'M': *d = {100, 2, 65535}; return true;
    default: return false;
  }
}

}  // namespace

int16_t selNumColumns(const DbfStatement* statement) {
  if (statement->kind >= kStmtCreateTable) return 0;
  return static_cast<int16_t>(statement->columnCount);
}

int16_t selDescribeColumn(const DbfStatement* statement, uint16_t column, char* name,
                          uint16_t* nameLength, uint16_t* nativeType, int32_t* precision,
                          uint16_t* valueType, int32_t* displaySize, int16_t* nullable) {
  if (statement->kind != kStmtSelect) return kDrvNotSupported;
  if (column < 1 || column > statement->columnCount) return kDrvBadColumn;
  const DbfColumn& c = statement->columns[column - 1];
  Description d{};
  if (describe(c, &d)) {
    *nativeType = d.sqlType;
    *valueType = d.valueType;
    *precision = d.precision;
    *displaySize = d.precision;
  }
  if (c.code != nullptr) {
    *nameLength = 0;
  } else {
    const DbfField& f = c.tableUse->table->fields[c.fieldIndex];
    char text[sizeof f.name + 1] = {};
    std::memcpy(text, f.name, sizeof f.name);
    if (c.tableUse->selectFlags & kUseOem) win::OemToAnsi(text, text);
    const uint16_t length = static_cast<uint16_t>(std::min(std::strlen(text), size_t{*nameLength}));
    std::memcpy(name, text, length);
    *nameLength = length;
  }
  *nullable = -1;
  return kDrvOk;
}

int16_t selBindColumn(DbfStatement* statement, uint16_t column, void* buffer, int32_t* length) {
  if (statement->kind != kStmtSelect) return kDrvNotSupported;
  if (column < 1 || column > statement->columnCount) return kDrvBadColumn;
  const int32_t size = length != nullptr ? *length : 0;
  for (DbfStatement* part = statement; part != nullptr; part = part->nextPart) {
    if (column > part->columnCount) continue;
    DbfColumn& c = part->columns[column - 1];
    c.boundBuffer = buffer;
    c.boundLength = length;
    c.boundSize = static_cast<uint16_t>(std::clamp<int32_t>(size, 0, 0xFFFF));
  }
  return kDrvOk;
}

int32_t selCount(const DbfStatement* statement) {
  if (statement->kind >= kStmtCreateTable) return statement->rowsAffected;
  if (statement->kind != kStmtSelect) return static_cast<int32_t>(statement->currentRow);
  if (statement->orderText != nullptr && (statement->flags & kStmtExecutePending)) return 0;
  const bool plainGroups = (statement->flags & kStmtGrouped) && statement->havingCode == nullptr &&
                           !(statement->flags & kStmtDistinct);
  if (plainGroups) return statement->rowCount;
  if (statement->rowFileEntries != 0) return static_cast<int32_t>(statement->rowFileEntries);
  return static_cast<int32_t>(statement->rowsDelivered);
}

// ---- parameters ----------------------------------------------------------------------------

namespace {

// A parameter's value as the evaluator reads it.
struct ParamValue {
  uint8_t bytes[520];
  uint16_t length = 0;
  char type = 0;  // 0: no value
};

// What each value type may be given for, and how it is kept.
struct ParamRule {
  uint16_t valueType;
  const char* accepts;  // compiled type letters it fits
  char kept;            // the type letter kept with it; 0 keeps the compiled one
  uint16_t size;        // bytes kept at the most
};
// Character values come as either character type: the driver describes its character columns
// as type 1, so a caller that sends a column's value back as described gives type 1.
constexpr ParamRule kParamRules[] = {
    {kValueChar, "CA", 0, 512},   {kValueChar2, "CA", 0, 512},  {kValueDecimal, "N", 'N', 8}, {kValueLong, "N", 'I', 4},
    {kValueShort, "L", 'L', 2},   {kValueDouble, "N", 'N', 8},  {kValueDateTime, "D", 'D', 8},
};

// A packed decimal of the caller's precision and scale as a double.
double decimalValue(const void* value, int16_t length, int32_t precision, int32_t scale) {
  double d = 0;
  const uint32_t arg = static_cast<uint32_t>(precision & 0xFFFF) |
                       (static_cast<uint32_t>(scale & 0xFF) << 16) | 0x80000000u;
  BCVTOF64(&d, value, length, kValueDecimal, arg);
  return d;
}

// The julian day of a "YYYY-MM-DD ..." text.
double dateValue(const uint8_t* text) {
  auto digits = [&](int at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
    return static_cast<uint16_t>(v);
  };
  return exprYmdToJulian(digits(0, 4), digits(5, 2), digits(8, 2));
}

// Converts the caller's value for a parameter of the compiled type; 3924 when it does not fit.
// A null value gives an empty one; a value type the driver does not take gives none.
ParamValue convertParam(char paramType, uint16_t valueType, int32_t precision, int32_t scale,
                        const void* value, int16_t length) {
  ParamValue out;
  const ParamRule* rule = nullptr;
  for (const ParamRule& r : kParamRules) {
    if (r.valueType == valueType) rule = &r;
  }
  if (rule == nullptr) return out;
  // A number set once as a 32-bit integer stays a number parameter.
  const char compiled = paramType == 'I' ? 'N' : paramType;
  if (compiled == 0 || std::strchr(rule->accepts, compiled) == nullptr) {
    utlRaise(kMsgIncompatibleTypes);
  }
  out.type = rule->kept != 0 ? rule->kept : compiled;
  const auto* bytes = static_cast<const uint8_t*>(value);
  const uint16_t given = value == nullptr ? 0 : static_cast<uint16_t>(std::max<int16_t>(length, 0));
  double number = 0;
  if (valueType == kValueDecimal && value != nullptr) {
    number = decimalValue(value, length, precision, scale);
  } else if (valueType == kValueDateTime && given >= 10) {
    number = dateValue(bytes);
  } else {
    out.length = std::min(given, rule->size);
    if (out.length > 0) std::memcpy(out.bytes, bytes, out.length);
    return out;
  }
  std::memcpy(out.bytes, &number, sizeof number);
  out.length = sizeof number;
  return out;
}

}  // namespace

bool selSetParam(DbfStatement* statement, uint16_t param, uint16_t valueType, int32_t precision,
                 const void* value, int16_t length) {
  DbfParam& p = statement->params[param - 1];
  if (p.value != nullptr) MEMFREE(statement->pool, const_cast<uint8_t*>(p.value));
  p.value = nullptr;
  p.valueLength = 0;
  const ParamValue v =
      convertParam(p.type, valueType, precision & 0xFFFF, precision >> 16, value, length);
  if (v.type == 0) return true;
  auto* kept = static_cast<uint8_t*>(MEMALLOCZ(statement->pool, std::max<uint16_t>(v.length, 1)));
  if (kept == nullptr) return false;
  std::memcpy(kept, v.bytes, v.length);
  p.value = kept;
  p.valueLength = v.length;
  p.type = v.type;
  return true;
}
