// Row changes through libzmutl01.so on the scriptable test driver: the generated UPDATE, INSERT
// and DELETE texts and their parameters as the driver's journal shows them, the file source's
// row options, and the refusals that must leave the cursor as it was.
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_change.h"
#include "zmutl01/tests/testdrv/sql_fixture.h"

namespace {

// A key column K (character) and a value column V whose type the case chooses.
class SqlChange : public SqlDriverTest {
 protected:
  // Logs on as dialect `dialect`, with or without parameter markers, and opens a logged cursor
  // "SELECT K, V FROM T" on one row, standing on it with K marked as the key.
  SqlCursor* open(const char* dialect, bool markers, const std::string& vColumn, const char* row) {
    ini("ZBTST", "Info1", dialect);
    ini("ZBTST", "Cap2.0", markers ? "0x8009" : "0x8001");
    ini("ZBTST", "Result", ("K:1:2:20," + vColumn).c_str());
    ini("ZBTST", "Rows", row);
    // Forward only, so that every row read is logged and old keys come from the log.
    ini("ZBTST", "Cap9.0", "0x01");
    ini("ZBTST", "ChangeCount", "1");
    if (logon() == nullptr) return nullptr;
    SqlCursor* c = run("SELECT K, V FROM T", kSqlLogOn);
    if (c == nullptr || c->columnCount != 2) return nullptr;
    c->columns[0]->flags |= kSqlColKey;
    c->columns[0]->oldValue = old_;
    SQLFETCH(c, 1);
    return c;
  }

  // The journal's statement texts and parameters from line `from` on.
  std::vector<std::string> sent(size_t from) const {
    std::vector<std::string> out;
    for (const std::string& l : calls("DB", from))
      if (l.rfind("DBPREPARE", 0) == 0 || l.rfind("DBSETPARAM", 0) == 0) out.push_back(l);
    return out;
  }

  uint8_t old_[259] = {};
};

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}
template <class T>
std::string raw(T v) {
  return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

struct UpdateCase {
  const char* dialect;
  bool markers;
  const char* vColumn;  // name:native:valuetype:display
  const char* row;      // K|V as the driver serves it
  std::string value;    // new value of V
  int32_t length;       // -2 NULL, else value.size() when 0
  std::vector<std::string> expected;
};

const char* kPacked31 = "V:3:3:65539";  // precision 3, scale 1

std::vector<UpdateCase> updateCases() {
  return {
      {"Ingres", false, "V:1:2:20", "k1|x", "O'Brien", 0, {"DBPREPARE UPDATE T SET V = 'O''Brien' WHERE K = 'k1'"}},
      {"Ingres", true, "V:1:2:20", "k1|x", "O'Brien", 0,
       {"DBPREPARE UPDATE T SET V = ? WHERE K = ?", "DBSETPARAM 1 t=2 n=1 'O'Brien'", "DBSETPARAM 2 t=2 n=1 'k1'"}},
      // A key that is NULL is matched with IS NULL and takes no parameter.
      {"Ingres", false, "V:1:2:20", "~|x", "y", 0, {"DBPREPARE UPDATE T SET V = 'y' WHERE K IS NULL"}},
      {"Ingres", true, "V:1:2:20", "~|x", "y", 0,
       {"DBPREPARE UPDATE T SET V = ? WHERE K IS NULL", "DBSETPARAM 1 t=2 n=1 'y'"}},
      {"Ingres", true, "V:1:2:20", "k'2|x", "", -2, {"DBPREPARE UPDATE T SET V = NULL WHERE K = ?", "DBSETPARAM 1 t=2 n=1 'k'2'"}},
      // Fixed character values are padded to the column's width.
      {"Ingres", false, "V:1:1:6", "k1|x", "ab", 0, {"DBPREPARE UPDATE T SET V = 'ab    ' WHERE K = 'k1'"}},
      // Long values as hexadecimal.
      {"Ingres", false, "V:101:1:65535", "k1|x", bytes({0x00, 0xFF, 'a', 0x27}), 0,
       {"DBPREPARE UPDATE T SET V = [b'00FF6127'] WHERE K = 'k1'"}},
      {"Ingres", false, kPacked31, "k1|~", bytes({0x00, 0x5C}), 0, {"DBPREPARE UPDATE T SET V = .5 WHERE K = 'k1'"}},
      {"Ingres", false, kPacked31, "k1|~", bytes({0x12, 0x3D}), 0, {"DBPREPARE UPDATE T SET V = -12.3 WHERE K = 'k1'"}},
      {"Ingres", false, kPacked31, "k1|~", bytes({0x00, 0x0C}), 0, {"DBPREPARE UPDATE T SET V = .0 WHERE K = 'k1'"}},
      {"Ingres", false, "V:4:7:8", "k1|~", raw(1234.5), 0, {"DBPREPARE UPDATE T SET V = 1234.5 WHERE K = 'k1'"}},
      {"Ingres", false, "V:4:7:8", "k1|~", raw(-0.000012), 0, {"DBPREPARE UPDATE T SET V = -1.2E-5 WHERE K = 'k1'"}},
      {"Ingres", false, "V:4:7:8", "k1|~", raw(1e20), 0, {"DBPREPARE UPDATE T SET V = 1E20 WHERE K = 'k1'"}},
      {"Ingres", false, "V:7:6:4", "k1|~", raw(0.1f), 0, {"DBPREPARE UPDATE T SET V = 0.1 WHERE K = 'k1'"}},
      {"Ingres", false, "V:4:4:10", "k1|0", raw(int32_t{-70000}), 0, {"DBPREPARE UPDATE T SET V = -70000 WHERE K = 'k1'"}},
      {"Ingres", false, "V:5:5:6", "k1|0", raw(int16_t{-7}), 0, {"DBPREPARE UPDATE T SET V = -7 WHERE K = 'k1'"}},
      {"Progress", false, "V:110:5:1", "k1|0", raw(int16_t{-7}), 0, {"DBPREPARE UPDATE T SET V = [l'1'] WHERE K = 'k1'"}},
      // Date escapes: date and time, date only (111), time only (112).
      {"Ingres", false, "V:11:8:26", "k1|~", "2024-02-29 13:45:00.000000", 0,
       {"DBPREPARE UPDATE T SET V = [dt'2024-02-29 13:45:00.000000'] WHERE K = 'k1'"}},
      {"Ingres", false, "V:111:8:26", "k1|~", "2024-02-29 00:00:00.000000", 0,
       {"DBPREPARE UPDATE T SET V = [d'2024-02-29 00:00:00.000000'] WHERE K = 'k1'"}},
      {"Ingres", false, "V:112:8:26", "k1|~", "0000-00-00 13:45:00.000000", 0,
       {"DBPREPARE UPDATE T SET V = [t'0000-00-00 13:45:00.000000'] WHERE K = 'k1'"}},
      // In dialect 8 keys take markers only for native type 114; values always do.
      {"Oracle", true, "V:1:2:20", "k1|x", "v", 0, {"DBPREPARE UPDATE T SET V = ? WHERE K = 'k1'", "DBSETPARAM 1 t=2 n=1 'v'"}},
  };
}

TEST_F(SqlChange, UpdatesAreGeneratedAsGoldenTexts) {
  for (const UpdateCase& k : updateCases()) {
    SCOPED_TRACE(std::string(k.dialect) + " " + k.vColumn + " " + k.row);
    clearJournal();
    SqlCursor* c = open(k.dialect, k.markers, k.vColumn, k.row);
    ASSERT_NE(c, nullptr) << error(ctx_);
    const size_t from = journalLines();
    SQLUPDATECOLUMN(c, 1, k.value.data(), k.length != 0 ? k.length : static_cast<int32_t>(k.value.size()));
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
    EXPECT_EQ(sent(from), k.expected);
    EXPECT_EQ(c->columns[1]->flags & kSqlColChanged, 0);
    logoff();
  }
}

TEST_F(SqlChange, ValuesWithoutALiteralAreRefused) {
  const struct {
    const char* vColumn;
    std::string value;
  } cases[] = {
      {kPacked31, bytes({0x0A, 0x5C})},  // a digit nibble above 9
      {kPacked31, bytes({0x00, 0x55})},  // a sign nibble that is a digit
      {"V:4:7:8", raw(std::nan(""))},
      {"V:4:7:8", raw(-HUGE_VAL)},
      {"V:7:6:4", raw(HUGE_VALF)},
      // A date-time that is not one would be copied into the statement between its quotes.
      {"V:11:8:26", "x'] OR 1=1 OR V=[dt'x     "},
      {"V:11:8:26", "2024-02-29 13:45:00.00000'"},
      {"V:11:8:26", "2024-02-29T13:45:00.000000"},
      // A NUL would end the statement inside the literal.
      {"V:1:2:20", bytes({'a', 0, 'b'})},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.vColumn);
    clearJournal();
    SqlCursor* c = open("Ingres", false, k.vColumn, "k1|~");
    ASSERT_NE(c, nullptr);
    const size_t from = journalLines();
    SQLUPDATECOLUMN(c, 1, k.value.data(), static_cast<int32_t>(k.value.size()));
    EXPECT_EQ(SQLUPDATERECORD(c), 0u);
    EXPECT_EQ(ctx_->errorId, kSqlMsgBadValue);
    EXPECT_TRUE(sent(from).empty());
    logoff();
  }
}

TEST_F(SqlChange, LongerValuesThanAColumnHoldsAreRefusedForEveryType) {
  const struct {
    const char* vColumn;
    int32_t length;
  } cases[] = {{"V:1:2:20", 21}, {"V:1:1:6", 7}, {kPacked31, 3}, {"V:4:4:10", 5}, {"V:5:5:6", 3},
               {"V:4:7:8", 9},   {"V:7:6:4", 5}, {"V:11:8:26", 27}};
  const std::string big(64, 'z');
  for (const auto& k : cases) {
    SCOPED_TRACE(k.vColumn);
    SqlCursor* c = open("Ingres", false, k.vColumn, "k1|~");
    ASSERT_NE(c, nullptr);
    const std::string before = value(c, 1);
    SQLUPDATECOLUMN(c, 1, big.data(), k.length);
    EXPECT_EQ(ctx_->errorId, kSqlMsgTooLong);
    EXPECT_EQ(c->columns[1]->flags & kSqlColChanged, 0);
    EXPECT_EQ(value(c, 1), before);
    SQLUPDATECOLUMN(c, 1, big.data(), k.length - 1);
    EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
    logoff();
  }
}

TEST_F(SqlChange, InsertAndDeleteAreGenerated) {
  SqlCursor* c = open("Ingres", false, "V:1:2:20", "k1|x;k2|y");
  ASSERT_NE(c, nullptr);
  size_t from = journalLines();
  EXPECT_EQ(SQLDELETERECORD(c), 1u) << error(ctx_);
  EXPECT_EQ(sent(from), std::vector<std::string>{"DBPREPARE DELETE FROM T WHERE K = 'k1'"});
  EXPECT_EQ(c->currentRow, 0u);
  SQLOPENSLOT(c);
  SQLUPDATECOLUMN(c, 0, "O'B", 3);
  from = journalLines();
  SQLINSERTRECORD(c, 1, 1);
  ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
  EXPECT_EQ(sent(from), std::vector<std::string>{"DBPREPARE INSERT INTO T(K,V)VALUES('O''B',NULL)"});
  SQLFETCH(c, 1);
  EXPECT_EQ(value(c, 0), "O'B");
  SQLFETCH(c, 2);
  EXPECT_EQ(value(c, 0), "k2");
}

// An UPDATE or DELETE that touched no row, or several, is an error and the log keeps the row.
TEST_F(SqlChange, ChangesThatTouchOtherThanOneRowFailBeforeTheLog) {
  for (const char* count : {"0", "2"}) {
    SCOPED_TRACE(count);
    SqlCursor* c = open("Ingres", false, "V:1:2:20", "k1|x;k2|y");
    ASSERT_NE(c, nullptr);
    const uint32_t rows = c->rowCount;
    ini("ZBTST", "ChangeCount", count);
    SQLUPDATECOLUMN(c, 1, "new", 3);
    EXPECT_EQ(SQLUPDATERECORD(c), 0u);
    EXPECT_EQ(ctx_->errorId, kSqlMsgRowCount);
    EXPECT_EQ(SQLDELETERECORD(c), 0u);
    EXPECT_EQ(ctx_->errorId, kSqlMsgRowCount);
    SQLINSERTRECORD(c, 1, 1);
    EXPECT_EQ(ctx_->errorId, kSqlMsgInsertFailed);
    SQLFETCH(c, 2);
    SQLFETCH(c, 1);
    EXPECT_EQ(value(c, 1), "x");
    EXPECT_EQ(c->rowCount, rows);
    ini("ZBTST", "ChangeCount", "1");
    logoff();
  }
}

// With the row options that ask for it, a changed or inserted row is read back by its key.
TEST_F(SqlChange, RowsAreReadBackWhenTheRowOptionsAskForIt) {
  SqlCursor* c = open("Ingres", false, "V:1:2:20", "k1|x");
  ASSERT_NE(c, nullptr);
  conn_->rowOptions = kRowOptRereadUpdate | kRowOptRereadInsert;
  size_t from = journalLines();
  SQLUPDATECOLUMN(c, 1, "y", 1);
  EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
  std::vector<std::string> texts = sent(from);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].rfind("DBPREPARE SELECT ", 0), 0u) << texts[1];
  EXPECT_NE(texts[1].find("K = 'k1'"), std::string::npos) << texts[1];
  SQLOPENSLOT(c);
  SQLUPDATECOLUMN(c, 0, "k1", 2);
  from = journalLines();
  SQLINSERTRECORD(c, 1, 0);
  EXPECT_EQ(ctx_->errorId, 0) << error(ctx_);
  texts = sent(from);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[1].rfind("DBPREPARE SELECT ", 0), 0u) << texts[1];
}

TEST_F(SqlChange, KeylessChangesAndReadOnlyCursorsAreRefused) {
  SqlCursor* c = open("Ingres", false, "V:1:2:20", "k1|x");
  ASSERT_NE(c, nullptr);
  c->columns[0]->flags &= static_cast<uint16_t>(~kSqlColKey);
  SQLUPDATECOLUMN(c, 1, "new", 3);
  EXPECT_EQ(SQLUPDATERECORD(c), 0u);
  EXPECT_EQ(ctx_->errorId, kSqlMsgNoKeyValue);
  EXPECT_EQ(SQLDELETERECORD(c), 0u);
  EXPECT_EQ(ctx_->errorId, kSqlMsgNoKeyValue);
  c->state |= kSqlStateReadOnly;
  EXPECT_EQ(SQLDELETERECORD(c), 0u);
  EXPECT_EQ(ctx_->errorId, kSqlMsgReadOnly);
  c->currentRow = 0;
  EXPECT_EQ(SQLUPDATERECORD(c), 0u);
  EXPECT_EQ(ctx_->errorId, 0);
}

TEST_F(SqlChange, FileSourcesChangeRowsThroughOptions) {
  SqlCursor* c = open("DBASE", false, "V:1:2:20", "k1|x;k2|y");
  ASSERT_NE(c, nullptr);
  conn_->flags |= kConnFileSource;
  SQLFETCH(c, 2);
  size_t from = journalLines();
  SQLUPDATECOLUMN(c, 1, "O'Brien", 7);
  EXPECT_EQ(SQLUPDATERECORD(c), 1u) << error(ctx_);
  const std::vector<std::string> set = calls("DBSETOPTION", from);
  ASSERT_EQ(set.size(), 3u);
  EXPECT_EQ(set[0], "DBSETOPTION 0x4045 stmt=yes value=2");
  EXPECT_EQ(set[1].substr(0, 18), "DBSETOPTION 0x400A");
  EXPECT_EQ(set[2], "DBSETOPTION 0x400B stmt=yes value=2");
  EXPECT_EQ(calls("  column", from), std::vector<std::string>{"  column 2 'O'Brien'"});
  from = journalLines();
  EXPECT_EQ(SQLDELETERECORD(c), 1u) << error(ctx_);
  EXPECT_EQ(calls("DBSETOPTION", from),
            (std::vector<std::string>{"DBSETOPTION 0x4045 stmt=yes value=2", "DBSETOPTION 0x4016 stmt=yes value=0"}));
  EXPECT_TRUE(sent(from).empty());
}

}  // namespace
