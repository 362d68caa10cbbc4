// The columns of a statement bound to buffers of the shell, and each fetched row turned into
// text: the library copies every value raw at each fetch, and the shell writes the text itself
// (numbers, packed decimals and dates need no format mask that way, which keeps a long --csv
// export fast).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "examples/zbsql/result_writer.h"

namespace zbsql {

class BoundRow {
 public:
  // Binds every column of the statement; false when the library refused (its error is kept).
  bool bind(int16_t statement, int16_t columns);
  // The columns' names and alignment, for the writer.
  std::vector<ResultColumn> header() const;
  // The values of the row just fetched, as UTF-8 (nullopt for NULL), into row.
  void read(ResultRow& row) const;

 private:
  struct Column {
    std::string name;
    int16_t type = 0;
    int16_t scale = 0;      // decimals: digits after the point
    int16_t precision = 0;  // decimals: all digits
    bool dateOnly = false;  // date-times: no time part
    std::vector<char> buffer;
    int32_t length = 0;     // bound: the size in, the value's length (-1 cut, -2 null) out
  };
  std::vector<Column> columns_;
};

// The text of a packed decimal of the given precision and scale (its layout in zb_bcv.h).
std::string packedDecimalText(const uint8_t* packed, int16_t precision, int16_t scale);

}  // namespace zbsql
