// Statement flags that only the SELECT executor sets and reads.
#pragma once

#include <cstdint>

// The first fetch of a UNION is materialising it into the row work file.
constexpr uint16_t kStmtUnionResult = 0x2000;

// A subquery that reads nothing outside itself has made its result in this execution, and keeps
// it: it is not run again until the statement that owns it runs afresh.
constexpr uint16_t kStmtKeptResult = 0x4000;
// ... and, for EXISTS, the kept answer.
constexpr uint16_t kStmtKeptFound = 0x0400;
