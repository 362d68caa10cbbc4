// A total as SQLAGGGETVALUE hands it out, read as each kind reads it.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "zmutl01/include/zb_sql.h"

namespace zbtest {

struct AggValue {
  int16_t found = 0;
  int32_t length = 12345;  // untouched when not found
  double number = 0;       // sums, averages, extremes of numbers
  uint32_t count = 0;
  std::string bytes;       // the length's bytes
  bool null() const { return length == kSqlLengthNull; }
};

inline AggValue aggValue(SqlCursor* c, SqlBreakLevel* level, uint16_t column, uint16_t kind) {
  alignas(8) char buffer[300];
  std::memset(buffer, 0x55, sizeof buffer);
  AggValue v;
  v.found = SQLAGGGETVALUE(c, level, column, kind, buffer, &v.length);
  std::memcpy(&v.number, buffer, sizeof v.number);
  std::memcpy(&v.count, buffer, sizeof v.count);
  v.bytes.assign(buffer, static_cast<size_t>(std::clamp(v.length, 0, 300)));
  return v;
}

}  // namespace zbtest
