// The new value of a target field taken from a value column of an inner SELECT (INSERT and
// UPDATE): whole (a long memo or text is never cut), converted to the target's number layout.
#pragma once

#include <cstdint>
#include <vector>

struct DbfStatement;

struct StmtValue {
  std::vector<uint8_t> bytes;
  int32_t length = -2;  // -2: no value (the field becomes blank)
};

// The value of column `value` (from 1) of the inner SELECT for its column `target` (from 1).
// Raises 4000 for a NULL while the statement has bind parameters, 3950 for a number that does not
// fit the target.
StmtValue stmtColumnValue(DbfStatement* inner, uint16_t target, uint16_t value);
