// Aggregates inside the library: the aggregate form of every value type (packed decimals digit by
// digit), values replaced and rows taken out again as row changes do it, and a break level's group
// totals written to its log and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/sql_agg.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/tests/support/agg_value.h"
#include "zmutl01/tests/support/log_cursor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The bytes are the machine's own representation, so a number must match bit for bit: the form of
// -12.3 has to be exactly the double that the literal -12.3 gives, not one a rounding step away.
template <class T>
Bytes bytesOf(T v) {
  // Parentheses make a vector of sizeof v zero bytes; braces would make one element holding that
  // number.
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
Bytes textBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Copies one byte past size(), which c_str() guarantees to be the terminating zero. Blank text
// thus expects a single zero byte, while a NULL expects no bytes at all.
Bytes withZero(const std::string& s) { return Bytes(s.c_str(), s.c_str() + s.size() + 1); }

struct FormCase {
  const char* label;
  uint16_t type;
  int32_t displaySize;
  Bytes value;
  bool null;
  Bytes form;  // empty: no value
};

TEST(SqlAggForm, EveryValueTypeTakesItsAggregateForm) {
  // In the packed values each half byte is a digit and the last one is the sign, D for minus. 0x00
  // 0x12 0x3D has the digits 00123, which with scale 1 gives -12.3. A negative scale multiplies:
  // digit 3 with scale -2 gives 300.
  const FormCase cases[] = {
      {"decimal 1.50, odd precision", 3, sqlPackDecimal(3, 2), {0x15, 0x0C}, false, bytesOf(1.5)},
      {"decimal -12.3, even precision", 3, sqlPackDecimal(4, 1), {0x00, 0x12, 0x3D}, false, bytesOf(-12.3)},
      {"decimal .5", 3, sqlPackDecimal(1, 1), {0x5C}, false, bytesOf(0.5)},
      {"decimal 2.25", 3, sqlPackDecimal(3, 2), {0x22, 0x5C}, false, bytesOf(2.25)},
      {"decimal, negative scale", 3, sqlPackDecimal(1, -2), {0x3C}, false, bytesOf(300.0)},
      {"long", 4, 10, bytesOf<int32_t>(-7), false, bytesOf(-7.0)},
      {"short", 5, 5, bytesOf<int16_t>(300), false, bytesOf(300.0)},
      {"single", 6, 10, bytesOf(2.5f), false, bytesOf(2.5)},
      {"double", 7, 15, bytesOf(1e300), false, bytesOf(1e300)},
      {"text without its trailing blanks", 1, 6, textBytes("ab  "), false, withZero("ab")},
      {"blank text", 1, 6, textBytes("   "), false, withZero("")},
      {"text of the second kind as it is", 2, 6, textBytes("ab  "), false, withZero("ab  ")},
      {"date-time", 8, 26, textBytes("1990-01-05 10:11:12.000000"), false,
       textBytes("1990-01-05 10:11:12.000000")},
      {"NULL outside dBASE", 4, 10, {}, true, {}},
  };
  for (const FormCase& k : cases) {
    SCOPED_TRACE(k.label);
    zbtest::LogCursor c;
    // 26 bytes hold the longest value in the table, the date-time text.
    c.setColumns({26});
    SqlColumn& col = c.column(0);
    col.type = k.type;
    col.displaySize = k.displaySize;
    // The NULL case writes neither data nor length, so it depends on the state in which setColumns
    // leaves a new column.
    if (!k.null) {
      std::memcpy(col.data, k.value.data(), k.value.size());
      col.length = static_cast<int32_t>(k.value.size());
    }
    uint8_t work[kSqlAggFormMax];
    // The filler is not zero, so a text form whose closing zero was never written cannot match by
    // luck.
    std::memset(work, 0x55, sizeof work);
    const uint32_t n = sqlAggColumnValue(c.get(), &col, work);
    EXPECT_EQ(Bytes(work, work + n), k.form);
  }
}

// A fixed-width column N with a sum, a maximum and a count.
class SqlAggRows : public ::testing::Test {
 protected:
  void SetUp() override {
    c_.setColumns({4});
    SqlColumn& n = c_.column(0);
    n.type = kValueLong;
    n.flags = kSqlColFixed;
    c_->aggRows = kSqlRowUnknown;
    // The aggregates must exist before the rows are added. The null level selects the cursor's own
    // totals rather than those of a break level.
    for (uint16_t kind : {kSqlAggSum, kSqlAggMax, kSqlAggCount}) SQLAGGCREATE(c_.get(), nullptr, 0, kind, 0);
    for (int32_t v : {10, 30, 20}) accumulate(v);
  }
  void put(int32_t v) {
    SqlColumn& n = c_.column(0);
    std::memcpy(n.data, &v, sizeof v);
    n.length = sizeof v;
  }
  void accumulate(int32_t v) {
    put(v);
    // The row number moves first, so that the row being added is the current one.
    ++c_->currentRow;
    sqlAggAddRow(c_.get());
  }
  // Gives -1 for an aggregate without a value, which is unambiguous only while the tests keep
  // their totals from being -1.
  double number(uint16_t kind) {
    const zbtest::AggValue v = zbtest::aggValue(c_.get(), nullptr, 0, kind);
    return v.null() ? -1 : v.number;
  }
  uint32_t count() { return zbtest::aggValue(c_.get(), nullptr, 0, kSqlAggCount).count; }
  // The forms of two values of N.
  void replace(int32_t from, int32_t to) {
    uint8_t before[kSqlAggFormMax], after[kSqlAggFormMax];
    // The old form has to be taken before the second put overwrites the column. Afterwards the
    // column holds the new value.
    put(from);
    const uint32_t m = sqlAggColumnValue(c_.get(), &c_.column(0), before);
    put(to);
    const uint32_t n = sqlAggColumnValue(c_.get(), &c_.column(0), after);
    sqlAggReplaceValue(c_.get(), &c_.column(0), before, m, after, n);
  }

  zbtest::LogCursor c_;
};

TEST_F(SqlAggRows, AChangedValueMovesTheTotalsAtOnceOnlyOnAnAccumulatedRow) {
  EXPECT_EQ(c_->aggRows, 3u);
  // The rows 10, 30 and 20 add up to 60; 60 - 20 + 40 = 80, and 40 passes the old maximum of 30.
  // The count stays, as no row was added.
  replace(20, 40);
  EXPECT_EQ(number(kSqlAggSum), 80);
  EXPECT_EQ(number(kSqlAggMax), 40);
  EXPECT_EQ(count(), 3u);
  c_->currentRow = 4;  // not accumulated yet
  // Had this been applied, the sum would be 80 - 5 + 500 = 575 and the maximum 500.
  replace(5, 500);
  EXPECT_EQ(number(kSqlAggSum), 80);
  EXPECT_EQ(number(kSqlAggMax), 40);
}

TEST_F(SqlAggRows, TakingOutARowKeepsTheRestUnlessItHeldTheExtreme) {
  c_->currentRow = 1;  // a row the totals hold
  // The column must hold the leaving row's value, since that is what gets subtracted: 60 - 10 =
  // 50, with 30 still the maximum.
  put(10);
  sqlAggRemoveRow(c_.get());
  EXPECT_EQ(c_->aggRows, 2u);
  EXPECT_EQ(number(kSqlAggSum), 50);
  EXPECT_EQ(number(kSqlAggMax), 30);
  EXPECT_EQ(count(), 2u);
  put(30);  // the maximum leaves: every total is counted again
  sqlAggRemoveRow(c_.get());
  // Zero totalled rows goes with an empty count and a sum without a value, which number() shows as
  // -1.
  EXPECT_EQ(c_->aggRows, 0u);
  EXPECT_EQ(count(), 0u);
  EXPECT_EQ(number(kSqlAggSum), -1);
}

TEST_F(SqlAggRows, ARowPastTheTotalledOnesIsNotTakenOut) {
  c_->currentRow = 4;  // reached by a seek, which does not total
  // The value matches a totalled row, so only the row number, 4 against 3 totalled rows, keeps the
  // sum from falling to 50.
  put(10);
  sqlAggRemoveRow(c_.get());
  EXPECT_EQ(c_->aggRows, 3u);
  EXPECT_EQ(number(kSqlAggSum), 60);
  EXPECT_EQ(count(), 3u);
}

TEST_F(SqlAggRows, GroupTotalsAreSavedInTheLevelLogAndLoadedBack) {
  SqlBreakLevel* level = c_.addLevel();
  level->breakLevel = 1;
  c_->breakCount = 1;
  SQLAGGCREATE(c_.get(), level, 0, kSqlAggSum, 0);
  SQLAGGCREATE(c_.get(), level, 0, kSqlAggCount, 0);
  // Both index entries start without a log record, and only group 1 gets one below.
  ASSERT_EQ(sqlRowIndexInsert(level, kRowNoRecord, 0), 0);
  ASSERT_EQ(sqlRowIndexInsert(level, kRowNoRecord, 1), 0);
  level->currentRow = 1;
  // The break level set before each row decides whether it opens a group: 0 starts one with 7,
  // then 1 continues it with 8, giving sum 15 and count 2.
  c_->breakLevel = 0;
  accumulate(7);
  c_->breakLevel = 1;
  accumulate(8);
  sqlLogWriteGroupRow(level, 1);
  const uint32_t end = level->log->endMark;
  sqlLogWriteGroupRow(level, 1);  // the last piece of the log is taken again
  EXPECT_EQ(level->log->endMark, end);
  c_->breakLevel = 0;
  // Replaces the level's running totals, so the 15 and 2 found below can only come from the log.
  accumulate(100);  // a new group starts
  EXPECT_EQ(c_->breakLevel, 0);
  ASSERT_TRUE(sqlReadRowFromLog(level, 1));
  EXPECT_EQ(zbtest::aggValue(c_.get(), level, 0, kSqlAggSum).number, 15);
  EXPECT_EQ(zbtest::aggValue(c_.get(), level, 0, kSqlAggCount).count, 2u);
  // A group never saved loads nothing.
  ASSERT_TRUE(sqlReadRowFromLog(level, 2));
  // The read succeeds and moves the level to group 2, but the totals are still those of group 1,
  // so a caller can't take them as belonging to the current group.
  EXPECT_EQ(level->currentRow, 2u);
  EXPECT_EQ(zbtest::aggValue(c_.get(), level, 0, kSqlAggCount).count, 2u);
}

}  // namespace
