// A random value for a number column of the current row (or of the open slot), as the differential
// tests of row changes set it.
#pragma once

#include <optional>
#include <random>

#include "zmutl01/include/zb_sql.h"

namespace zbtest {

// A number from -3 to 8, or NULL one time in four; the caller checks the manager's error.
inline std::optional<int> setRandomNumber(SqlCursor* c, uint16_t column, std::mt19937& rng) {
  std::optional<int> n;
  if (rng() % 4 != 0) n = static_cast<int>(rng() % 12) - 3;
  const int32_t v = n.value_or(0);
  SQLUPDATECOLUMN(c, column, &v, n ? 4 : kSqlLengthNull);
  return n;
}

}  // namespace zbtest
