// Row changes through a cursor's exports as a client makes them, for the tests of the row roads:
// the cursor's columns 0 and 1 are its key K and a value V.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_sql.h"

namespace zbtest {

inline const char* errorText(const CmgContext* ctx) { return ctx->errorText != nullptr ? ctx->errorText : ""; }

// A row (k, v) inserted before (placement 1) or after row `at`.
inline void insertRow(SqlCursor* c, uint32_t at, uint16_t placement, const char* k, const char* v) {
  SQLOPENSLOT(c);
  SQLUPDATECOLUMN(c, 0, k, static_cast<int32_t>(std::strlen(k)));
  SQLUPDATECOLUMN(c, 1, v, static_cast<int32_t>(std::strlen(v)));
  SQLINSERTRECORD(c, at, placement);
}

// V of row 2 set to v, row 3 deleted, ("k0", "z") inserted before row 1; fetch(c, row) reads a row
// as the caller does.
template <class Fetch>
void changeThreeRows(SqlCursor* c, const char* v, Fetch fetch) {
  const CmgContext* ctx = c->conn->manager;
  fetch(c, 2);
  SQLUPDATECOLUMN(c, 1, v, static_cast<int32_t>(std::strlen(v)));
  EXPECT_EQ(SQLUPDATERECORD(c), 1u) << errorText(ctx);
  fetch(c, 3);
  EXPECT_EQ(SQLDELETERECORD(c), 1u) << errorText(ctx);
  insertRow(c, 1, 1, "k0", "z");
  EXPECT_EQ(ctx->errorId, 0) << errorText(ctx);
}

}  // namespace zbtest
