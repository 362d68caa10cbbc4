// The waiting values of a cursor's row in the deferred batch: the row is followed back through
// the queued inserts and deletes to its number before the batch, and the newest value of each
// column wins.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/tests/support/log_cursor.h"

namespace {

struct Queued {
  uint16_t kind;
  uint32_t row;
  std::vector<std::string> values;  // per column; "" leaves the column unchanged in an update
};

struct Case {
  const char* name;
  std::vector<Queued> batch;
  uint32_t row;
  std::vector<std::string> expected;  // "column=value", newest first per column
  int32_t before;
};

const std::vector<Case> kCases = {
    {"an insert below moves the row down", {{kBatchInsert, 3, {"i", "j"}}, {kBatchUpdate, 5, {"", "u5"}}}, 5, {"1=u5"}, 4},
    {"an update of a row inserted in the batch",
     {{kBatchInsert, 3, {"i", "j"}}, {kBatchUpdate, 3, {"", "u"}}}, 3, {"1=u", "0=i"}, -1},
    {"a delete at or below moves the row up", {{kBatchDelete, 2, {}}, {kBatchUpdate, 4, {"x", ""}}}, 4, {"0=x"}, 5},
    {"newest update wins", {{kBatchUpdate, 1, {"a", "b"}}, {kBatchUpdate, 1, {"c", ""}}}, 1, {"0=c", "1=b"}, 1},
    {"other rows give nothing", {{kBatchUpdate, 2, {"a", ""}}}, 1, {}, 1},
};

TEST(SqlBatchCollect, PendingValuesFollowTheRowThroughTheBatch) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    zbtest::LogCursor c;
    c.setColumns({8, 8});
    c.context().pool = MEMINIT(0);
    c.conn().transactionMode = kTransDeferred;
    for (const Queued& q : k.batch) {
      for (uint16_t i = 0; i < 2; ++i) {
        SqlColumn* col = c->columns[i];
        const std::string v = i < q.values.size() ? q.values[i] : "";
        col->flags = v.empty() ? 0 : kSqlColChanged;
        col->length = static_cast<int32_t>(v.size());
        std::memcpy(col->data, v.data(), v.size());
      }
      CMGADDBATCHENTRY(&c.conn(), c.get(), q.kind, q.row);
    }
    CmgBatchValue** values = nullptr;
    uint16_t count = 0;
    int32_t before = 0;
    cmgCollectPendingValues(c.get(), k.row, &values, &count, &before);
    ASSERT_NE(values, nullptr);
    std::vector<std::string> got;
    for (uint16_t i = 0; i < count; ++i)
      got.push_back(std::to_string(values[i]->column) + "=" + std::string(values[i]->copy, values[i]->length));
    EXPECT_EQ(got, k.expected);
    EXPECT_EQ(before, k.before);
    MEMFREE(c->pool, values);
    cmgFreeBatch(&c.conn());
    MEMTERM(c.context().pool);
  }
}

// Entries sent early leave the batch; the rest keep their order, in chunks that grow again.
TEST(SqlBatchCollect, DroppingLeadingEntriesKeepsTheRestInOrder) {
  zbtest::LogCursor c;
  c.setColumns({8});
  c.context().pool = MEMINIT(0);
  c.conn().transactionMode = kTransDeferred;
  CmgConnection* conn = &c.conn();
  auto add = [&](uint32_t from, uint32_t to) {
    for (uint32_t n = from; n < to; ++n) CMGADDBATCHENTRY(conn, c.get(), kBatchDelete, n);
  };
  auto rows = [&] {
    std::vector<uint32_t> out;
    for (uint32_t n = 0; n < conn->batchCount; ++n) out.push_back(cmgBatchEntry(conn, n)->row);
    return out;
  };
  auto range = [](uint32_t from, uint32_t to) {
    std::vector<uint32_t> out;
    for (uint32_t n = from; n < to; ++n) out.push_back(n);
    return out;
  };
  add(0, 4150);
  cmgDropLeadingEntries(conn, 50);
  EXPECT_EQ(rows(), range(50, 4150));
  cmgDropLeadingEntries(conn, 4000);  // the second chunk is given up
  EXPECT_EQ(rows(), range(4050, 4150));
  add(4150, 8200);
  EXPECT_EQ(rows(), range(4050, 8200));
  cmgDropLeadingEntries(conn, 0);
  EXPECT_EQ(conn->batchCount, 4150u);
  cmgDropLeadingEntries(conn, 4150);
  EXPECT_EQ(conn->batchCount, 0u);
  EXPECT_EQ(conn->batchChunks, nullptr);
  add(7, 8);
  EXPECT_EQ(rows(), std::vector<uint32_t>{7});
  cmgFreeBatch(conn);
  MEMTERM(c.context().pool);
}

}  // namespace
