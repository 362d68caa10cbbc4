// Fetching SELECT results of tables on disk: every orientation against a vector model, nested
// scans and outer joins, the transfer forms of every field type, work files on every exit, and
// a scan that sees the rows another process appends meanwhile.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/statement/dbf_error_list.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_transfer.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::newField;
using dbftest::raisedId;

class SelFetch : public dbftest::DbfTest, protected seltest::TempFolder {
 protected:
  // A table of n rows: ID N(6) = 1..n, NAME C(10) = "N<id>"; the given records marked deleted.
  DbfTableUse* numbers(DbfConnection* c, const std::string& name, int n,
                       const std::vector<int>& deleted = {}) {
    const DbfNewField fields[] = {newField("ID", 'N', 6), newField("NAME", 'C', 10)};
    EXPECT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos(name).c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c, name);
    for (int i = 1; i <= n; ++i) append(u, {std::to_string(i), "N" + std::to_string(i)});
    for (int r : deleted) {
      dbfReadRecord(u, r);
      dbfWriteDeleteFlag(u, true);
    }
    return freshSelect(c, u, name);
  }

  // A new SELECT * of the table of a use that wrote rows (appending counts rows on its statement).
  DbfTableUse* freshSelect(DbfConnection* c, DbfTableUse* writer, const std::string& name) {
    DbfStatement* old = dbftest::statementOf(writer);
    DbfTableUse* u = use(c, name);
    dbfEndStatement(old);
    u->selectFlags |= kUseWantLive;
    return u;
  }

  static DrvStmtHandle handle(DbfStatement* s) { return reinterpret_cast<DrvStmtHandle>(s); }

  // Column c of the current row as text; "NULL" for NULL.
  static std::string text(DbfStatement* s, uint16_t c) {
    char buffer[600];
    int32_t length = sizeof buffer;
    EXPECT_EQ(DBGETDATA(handle(s), c, buffer, &length), 0);
    if (length == kLengthNull) return "NULL";
    return std::string(buffer, static_cast<size_t>(std::max(length, 0)));
  }

  // The ID of the current row, from its packed decimal.
  static int id(DbfStatement* s) {
    uint8_t packed[8];
    int32_t length = sizeof packed;
    EXPECT_EQ(DBGETDATA(handle(s), 1, packed, &length), 0);
    int v = 0;
    for (int i = 0; i < length; ++i) {
      const int high = packed[i] >> 4, low = packed[i] & 15;
      v = v * 10 + high;
      if (i + 1 < length) v = v * 10 + low;
    }
    return v;
  }

  static int16_t fetch(DbfStatement* s, uint16_t orientation, int32_t row = 0) {
    int32_t n = -1;
    const int16_t r = DBFETCH(handle(s), orientation, 1, row, &n);
    EXPECT_EQ(n, r == 0 ? 1 : 0);
    return r;
  }
};

TEST_F(SelFetch, EveryOrientationAgainstAVectorModel) {
  DbfConnection* c = connect();
  const std::vector<int> deleted = {2, 3, 50, 99, 150};
  DbfTableUse* u = numbers(c, "NUM.DBF", 150, deleted);
  DbfStatement* s = dbftest::statementOf(u);
  std::vector<int> model;
  for (int r = 1; r <= 150; ++r) {
    if (std::find(deleted.begin(), deleted.end(), r) == deleted.end()) model.push_back(r);
  }
  const int64_t rows = static_cast<int64_t>(model.size());
  std::mt19937 random(20261217);
  for (int step = 0; step < 3000; ++step) {
    const uint16_t orientation = static_cast<uint16_t>(1 + random() % 6);
    const int32_t row = static_cast<int32_t>(random() % (rows + 20)) - 10;
    const int64_t current = s->currentRow;
    int64_t target = 0;
    switch (orientation) {
      case kFetchNext: target = current + 1; break;
      case kFetchFirst: target = 1; break;
      case kFetchLast: target = rows; break;
      case kFetchPrior: target = current - 1; break;
      case kFetchAbsolute: target = row; break;
      default: target = current + row; break;
    }
    SCOPED_TRACE(testing::Message() << "step " << step << " orientation " << orientation
                                    << " row " << row << " from " << current);
    const int16_t result = fetch(s, orientation, row);
    if (target < 1 || target > rows) {
      ASSERT_EQ(result, kDrvNoData);
      continue;
    }
    ASSERT_EQ(result, 0);
    ASSERT_EQ(s->currentRow, target);
    ASSERT_EQ(id(s), model[static_cast<size_t>(target - 1)]);
    ASSERT_EQ(text(s, 2), "N" + std::to_string(model[static_cast<size_t>(target - 1)]) +
                              std::string(9 - std::to_string(model[static_cast<size_t>(target - 1)]).size(), ' '));
  }
}

TEST_F(SelFetch, EdgesOfTheResult) {
  DbfConnection* c = connect();
  DbfStatement* s = dbftest::statementOf(numbers(c, "FIVE.DBF", 5));
  EXPECT_EQ(fetch(s, kFetchPrior), kDrvNoData);        // before any row
  EXPECT_EQ(fetch(s, kFetchLast), 0);                  // produces every row
  EXPECT_EQ(s->rowCount, 5);
  EXPECT_EQ(id(s), 5);
  EXPECT_EQ(fetch(s, kFetchAbsolute, 0), kDrvNoData);
  EXPECT_EQ(fetch(s, kFetchFirst), 0);
  EXPECT_EQ(fetch(s, kFetchRelative, -1), kDrvNoData);
  EXPECT_EQ(fetch(s, kFetchRelative, 4), 0);
  EXPECT_EQ(id(s), 5);
  EXPECT_EQ(fetch(s, kFetchNext), kDrvNoData);
  EXPECT_EQ(DBFETCH(handle(s), 7, 1, 0, nullptr), kDrvBadOrientation);
  EXPECT_EQ(DBFETCH(0, kFetchNext, 1, 0, nullptr), kDrvNullHandle);
  DbfStatement* empty = dbftest::statementOf(numbers(c, "EMPTY.DBF", 0));
  EXPECT_EQ(fetch(empty, kFetchLast), kDrvNoData);
  char buffer[8];
  int32_t length = sizeof buffer;
  EXPECT_EQ(DBGETDATA(handle(empty), 1, buffer, &length), kDrvNoCurrentRow);
  EXPECT_EQ(DBGETDATA(handle(s), 0, buffer, &length), kDrvBadColumn);
  EXPECT_EQ(DBGETDATA(handle(s), 3, buffer, &length), kDrvBadColumn);
}

TEST_F(SelFetch, NestedScanJoinsAndOuterJoins) {
  DbfConnection* c = connect();
  DbfTableUse* outer = numbers(c, "A.DBF", 3);
  DbfStatement* s = dbftest::statementOf(outer);
  DbfTableUse* inner = nullptr;
  ASSERT_EQ(raisedId([&] { numbers(c, "B.DBF", 2); }), 0);
  ASSERT_EQ(raisedId([&] { inner = dbfAddTableUse(s, dos("B.DBF").c_str(), false); }), 0);
  inner->selectFlags |= kUseWantLive;
  std::vector<std::pair<int, int32_t>> rows;
  while (fetch(s, kFetchNext) == 0) rows.emplace_back(id(s), inner->currentRecord);
  const std::vector<std::pair<int, int32_t>> cross = {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}};
  EXPECT_EQ(rows, cross);
  // Going back reloads both records from the row map.
  EXPECT_EQ(fetch(s, kFetchAbsolute, 3), 0);
  EXPECT_EQ(id(s), 2);
  EXPECT_EQ(inner->currentRecord, 1);
  // An optional table without records gives every outer row once, on its blank row.
  DbfTableUse* left = numbers(c, "L.DBF", 2);
  DbfStatement* o = dbftest::statementOf(left);
  numbers(c, "R.DBF", 0);
  DbfTableUse* right = nullptr;
  ASSERT_EQ(raisedId([&] { right = dbfAddTableUse(o, dos("R.DBF").c_str(), false); }), 0);
  right->selectFlags |= kUseWantLive | kUseOuterOptional;
  std::vector<int32_t> blanks;
  while (fetch(o, kFetchNext) == 0) blanks.push_back(right->currentRecord);
  EXPECT_EQ(blanks, (std::vector<int32_t>{kRecordBlankOuterRow, kRecordBlankOuterRow}));
  EXPECT_EQ(o->rowCount, 2);
}

TEST_F(SelFetch, TransferFormsOfEveryFieldType) {
  DbfConnection* c = connect();
  const DbfNewField fields[] = {newField("NAME", 'C', 6),    newField("PRICE", 'N', 7, 2),
                                newField("ODD", 'N', 5, 2),  newField("BORN", 'D', 8),
                                newField("OK", 'L', 1),      newField("NOTES", 'M', 10)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("T.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "T.DBF");
  u->selectFlags |= kUseWantLive;
  append(u, {"AB", "12.5", "1", "2024-02-29", "T", std::string(600, 'x')});
  append(u, {"", "", "", "", "", ""});
  // Field texts as other programs leave them: 12.5 with a trailing blank in N(5,2), a Y logical.
  dbfReadRecord(u, 1);
  std::memcpy(u->recordBuffer + u->table->fields[2].offset, "12.5 ", 5);
  u->recordBuffer[u->table->fields[4].offset] = 'Y';
  u->stateFlags |= kStateChanged;
  dbfWriteRecord(u, 0);
  u = freshSelect(c, u, "T.DBF");
  DbfStatement* s = dbftest::statementOf(u);
  ASSERT_EQ(fetch(s, kFetchNext), 0);
  EXPECT_EQ(text(s, 1), "AB    ");
  EXPECT_EQ(text(s, 2), std::string("\x00\x01\x25\x0C", 4));  // 1250, precision 6 scale 2
  EXPECT_EQ(text(s, 3), std::string("\x01\x25\x0C", 3));      // through the mask: 12.50
  EXPECT_EQ(text(s, 4), "2024-02-29 00:00:00.000000");
  EXPECT_EQ(text(s, 5), std::string("\x01\x00", 2));
  s->flags |= kStmtLogicalCodes;
  ASSERT_EQ(fetch(s, kFetchAbsolute, 1), 0);  // a new fetch: the column starts again at 0
  EXPECT_EQ(text(s, 5), std::string("\x03\x00", 2));
  EXPECT_EQ(text(s, 5), "");  // a second read of it continues past its end
  s->flags &= static_cast<uint16_t>(~kStmtLogicalCodes);
  // A 600-byte memo through a 256-byte buffer: 256, 256, then 88.
  std::vector<int32_t> pieces;
  for (;;) {
    char buffer[256];
    int32_t length = sizeof buffer;
    ASSERT_EQ(DBGETDATA(handle(s), 6, buffer, &length), 0);
    pieces.push_back(length);
    if (length != kLengthMore) break;
  }
  EXPECT_EQ(pieces, (std::vector<int32_t>{kLengthMore, kLengthMore, 88}));
  ASSERT_EQ(fetch(s, kFetchNext), 0);
  for (uint16_t col = 1; col <= 6; ++col) EXPECT_EQ(text(s, col), "NULL") << "column " << col;
}

TEST_F(SelFetch, BoundColumnsAreFilledByEachFetch) {
  DbfConnection* c = connect();
  DbfStatement* s = dbftest::statementOf(numbers(c, "B.DBF", 3));
  char name[10];
  int32_t length = sizeof name;
  ASSERT_EQ(DBBINDCOL(handle(s), 2, 0, name, &length, 0), 0);
  EXPECT_EQ(DBBINDCOL(handle(s), 0, 0, name, &length, 0), kDrvBadColumn);
  ASSERT_EQ(fetch(s, kFetchLast), 0);
  EXPECT_EQ(std::string(name, 10), "N3        ");
  EXPECT_EQ(length, 10);
}

TEST_F(SelFetch, WorkFilesGoWithTheConnectionWhateverIsOpen) {
  DbfConnection* c = connect();
  DbfStatement* s = dbftest::statementOf(numbers(c, "W.DBF", 40));
  ASSERT_EQ(fetch(s, kFetchLast), 0);
  EXPECT_NE(c->tempHandle, 0);  // the row map's work file, open without a name
  EXPECT_EQ(tempFiles(), 0);
  close(c);
  EXPECT_EQ(tempFiles(), 0);
}

// A copy cut short: its header counts 6 records, its file holds 3 and a half. The table opens
// with a warning that names the damage, SELECT delivers the whole records, writing is refused,
// and PACK makes it whole again.
TEST_F(SelFetch, ATableCutShortDeliversItsWholeRecords) {
  DbfConnection* c = connect("FILEOPENCACHE=0");  // the file is cut behind the connection's back
  dbfEndStatement(dbftest::statementOf(numbers(c, "CUT.DBF", 6)));
  const std::string bytes = readFile("CUT.DBF");
  const size_t recordLength = 1 + 6 + 10;
  writeFile("CUT.DBF", bytes.substr(0, bytes.size() - 1 - 2 * recordLength - recordLength / 2));
  DbfTableUse* u = use(c, "CUT.DBF");
  ASSERT_NE(u, nullptr);
  u->selectFlags |= kUseWantLive;
  DbfStatement* s = dbftest::statementOf(u);
  EXPECT_EQ(dbfListResult(c, s), kSeverityWarning);
  int16_t kind = 0;
  int32_t native = 0;
  char text[300];
  uint16_t length = sizeof text;
  ASSERT_EQ(dbfTakeError(c, s, &kind, &native, text, &length), 0);
  EXPECT_NE(std::string(text, length).find("the header counts 6 records, the file holds 3"),
            std::string::npos);
  std::vector<int> ids;
  while (fetch(s, kFetchNext) == 0) ids.push_back(id(s));
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(raisedId([&] { append(u, {"7", "N7"}); }), kMsgTableShort);
  dbfEndStatement(s);
  DbfTableUse* x = use(c, "CUT.DBF", true);
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(raisedId([&] { dbfPackTable(c, dbftest::statementOf(x), x); }), 0);
  EXPECT_EQ(raisedId([&] { append(x, {"4", "N4"}); }), 0);
  EXPECT_EQ(dbfReadCount(x), 4u);
}

// Another process appends while this one scans: the scan delivers the new rows too, instead of
// ending at the count it read when it started.
TEST_F(SelFetch, AScanSeesRowsAnotherProcessAppends) {
  DbfConnection* c = connect();
  DbfStatement* s = dbftest::statementOf(numbers(c, "APP.DBF", 10));
  ASSERT_EQ(fetch(s, kFetchAbsolute, 5), 0);
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    char go = 0;
    if (read(toChild[0], &go, 1) != 1) _exit(2);
    DbfConnection* other = nullptr;
    const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
    if (DBCONNECT(block, 1, "", -1, 0, 0, 0, 0) != 0) _exit(3);
    auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block));
    other = reinterpret_cast<DbfConnection*>(b->driverConnection);
    DbfTableUse* u = nullptr;
    const uint16_t id = raisedId([&] {
      DbfStatement* st = dbfNewStatement(other, kStmtSelect);
      u = dbfAddTableUse(st, dos("APP.DBF").c_str(), false);
      addColumns(st, u);
      dbftest::useStatements()[u] = st;
      for (int i = 11; i <= 15; ++i) append(u, {std::to_string(i), "N" + std::to_string(i)});
    });
    DBCLOSE(reinterpret_cast<DrvConnHandle>(other));
    const char done = id == 0 ? 1 : 0;
    if (write(toParent[1], &done, 1) != 1) _exit(4);
    _exit(id == 0 ? 0 : 5);
  }
  const char go = 1;
  ASSERT_EQ(write(toChild[1], &go, 1), 1);
  char done = 0;
  ASSERT_EQ(read(toParent[0], &done, 1), 1);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<int> ids;
  while (fetch(s, kFetchNext) == 0) ids.push_back(id(s));
  EXPECT_EQ(ids, (std::vector<int>{6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));
}

}  // namespace
