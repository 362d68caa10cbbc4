// Statement flags that only the SELECT executor sets and reads.
#pragma once

#include <cstdint>

// The first fetch of a UNION is materialising it into the row work file.
constexpr uint16_t kStmtUnionResult = 0x2000;
