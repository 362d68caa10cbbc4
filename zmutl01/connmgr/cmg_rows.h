// Reading the rows of a driver statement for the manager's iterators: the one test of a driver
// status, the next row with its failure recorded, and text columns cut to the caller's buffer.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_cmg.h"

// Whether a driver status is a failure (anything but success, with or without a warning).
inline bool cmgFailed(int16_t status) { return status != kDrvOk && status != kDrvWarning; }

// Fetches the next row of stmt: 1 a row, 0 no more rows, -1 a failure (recorded in the
// connection's manager).
int cmgFetchNext(CmgConnection* conn, DrvStatement* stmt);

// A text column of the current row into out, size bytes with the terminator; a text longer than
// the field keeps what fits, and a column that cannot be read is empty.
void cmgTextColumn(DrvStatement* stmt, uint16_t column, char* out, uint16_t size);
