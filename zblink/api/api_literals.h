// Literals longer than a dialect allows in statement text (255 characters for dialect 8, 4000
// for dialect 6): each is replaced by a parameter marker in a copy of the statement, and its text
// is handed to the cursor as that marker's value. At most 256 literals of one statement are
// replaced; any further one is left as written.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_sql.h"

class ApiLongLiterals {
 public:
  ApiLongLiterals(uint16_t slot, uint16_t dialect, const char* sql);
  ~ApiLongLiterals();
  ApiLongLiterals(const ApiLongLiterals&) = delete;
  ApiLongLiterals& operator=(const ApiLongLiterals&) = delete;

  // False when the copy could not be made (-3 recorded).
  bool ok() const { return ok_; }
  // The text to run: the copy when a literal was replaced, else the caller's.
  const char* text() const { return copy_ != nullptr ? copy_ : sql_; }
  // Gives the cursor each replaced literal's text; false with the error recorded.
  bool bind(SqlCursor* cursor) const;

  static constexpr uint16_t kMaxLiterals = 256;

 private:
  struct Literal {
    uint32_t open;    // the opening quote in the caller's text
    uint32_t close;   // the closing quote
    uint32_t marker;  // the marker in the copy
  };
  void build(const char* sql, uint32_t limit);
  void fail();

  uint16_t slot_;
  const char* sql_;
  char* copy_ = nullptr;
  Literal* literals_ = nullptr;
  uint16_t count_ = 0;
  bool ok_ = true;
};
