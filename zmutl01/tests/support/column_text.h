// The text a cursor column holds in its buffer: "NULL" for a NULL value.
#pragma once

#include <string>

#include "zmutl01/include/zb_sql.h"

namespace zbtest {

inline std::string columnText(const SqlCursor* c, uint16_t column) {
  const SqlColumn* col = c->columns[column];
  if (col->length == kSqlLengthNull) return "NULL";
  const int32_t n = col->length < col->width ? col->length : col->width;
  return std::string(col->data, static_cast<size_t>(n < 0 ? 0 : n));
}

}  // namespace zbtest
