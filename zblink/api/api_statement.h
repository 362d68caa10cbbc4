// What the statement functions share with record changes and catalogs.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_sql.h"

// The connection runs one result set at a time.
inline bool apiOneResultSet(const CmgConnection* conn) {
  return (conn->flags & (kConnOneResultA | kConnOneResultB)) != 0;
}

// Fetch modes.
constexpr uint16_t kApiFetchNext = 1;
constexpr uint16_t kApiFetchPrev = 4;
constexpr uint16_t kApiFetchRandom = 5;

// Reads every other result set of the connection to its end, so that the connection can run
// another statement; each statement stays on its current record. The slot's error code.
int16_t apiFlushPendingResults(uint16_t slot, int16_t hdbc);
// apiCheckHandle for a statement with a cursor: a catalog handle gives 4127.
uint16_t apiCheckCursor(int16_t handle);
// The entry line of the fetch function called, for catalog fetches.
void apiTraceFetch(uint16_t slot, int16_t handle, uint16_t mode, int32_t record);
// Keeps each unchanged key column's value of the current row as the value a later update or
// delete finds the record by (without a row log nothing else keeps it).
void apiKeepOldKeys(SqlCursor* c);
