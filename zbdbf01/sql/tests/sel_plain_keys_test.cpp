// Sort keys of plain fields written from the record buffer against the key code the evaluator
// runs: the same bytes for every field text, with and without ANSI NULLs, and the code left to
// the evaluator wherever the short way cannot match it.
#include "zbdbf01/sql/select/sel_plain_keys.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/dbf_sql_support.h"

namespace sel_plain_keys_test {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, the byte order of every word in key code; the hand-written nullKey in
// the last test spells its segment end 8 the same way, as 8, 0.
void putWord(Bytes& code, uint16_t w) {
  code.push_back(static_cast<uint8_t>(w));
  code.push_back(static_cast<uint8_t>(w >> 8));
}

// EXOP_FIELD use field, EXOP_KEYSEG end, for each (field, end); then EXOP_END.
Bytes fieldKeyCode(const std::vector<std::pair<uint16_t, uint16_t>>& segments) {
  // The end given with each pair is an offset in the whole key, not a width: {0, 6}, {1, 14} makes
  // a segment of 6 bytes followed by one of 8.
  Bytes code;
  for (const auto& [field, end] : segments) {
    code.push_back(EXOP_FIELD);
    putWord(code, 0);
    putWord(code, field);
    code.push_back(EXOP_KEYSEG);
    putWord(code, end);
  }
  code.push_back(EXOP_END);
  return code;
}

class SelPlainKeys : public dbftest::DbfSqlTest {
 protected:
  void SetUp() override {
    DbfSqlTest::SetUp();
    c_ = connect();
    const DbfNewField fields[] = {dbftest::newField("NAME", 'C', 6),  dbftest::newField("AMT", 'N', 9, 2),
                                  dbftest::newField("QTY", 'N', 5),   dbftest::newField("RATE", 'F', 7, 1),
                                  dbftest::newField("BIG", 'N', 20),  dbftest::newField("BORN", 'D', 8)};
    ASSERT_EQ(dbftest::raisedId([&] { dbfCreateTable(c_->newFileFormat, dos("P.DBF").c_str(), false, fields); }), 0);
    use_ = use(c_, "P.DBF");
    ASSERT_NE(use_, nullptr);
    append(use_, {"A", "1", "1", "1", "1", "2024-01-31"});
    use_->currentRecord = 1;
  }
  void TearDown() override {
    dbfEndStatement(dbftest::statementOf(use_));
    DbfSqlTest::TearDown();
  }
  // An unknown name is recorded as a failure but still yields index 0, so the caller runs on with
  // the first field and the test fails at its end.
  uint16_t fieldIndex(const char* name) const {
    for (uint16_t i = 0; i < use_->table->fieldCount; ++i) {
      if (std::strcmp(use_->table->fields[i].name, name) == 0) return i;
    }
    ADD_FAILURE() << name;
    return 0;
  }
  DbfConnection* c_ = nullptr;
  DbfTableUse* use_ = nullptr;
};

TEST_F(SelPlainKeys, KeysMatchTheKeyCodeForEveryFieldText) {
  struct Case {
    const char* field;
    std::string text;  // the field's bytes in the record
    bool plain;        // the short way takes it
  };
  // Numbers are taken when the point stands where the field's decimals begin, or when the field is
  // blank or holds asterisks. In AMT, with two decimals, "   123.45" passes, while "  12.345 " has
  // three decimals and "      123" has no point, so both are refused.
  const Case cases[] = {
      {"NAME", "ALICE ", true},        {"NAME", "      ", true},        {"NAME", std::string("AB\0XYZ", 6), true},
      {"NAME", "  BOB ", true},        {"NAME", "\x81\x94\xE1   ", true},        {"NAME", std::string("\0    ", 6), true},
      {"AMT", "   123.45", true},      {"AMT", "  -123.45", true},      {"AMT", "     -.50", true},
      {"AMT", "    -0.00", true},      {"AMT", "     0.01", true},      {"AMT", "999999.99", true},
      {"AMT", "         ", true},      {"AMT", "*********", true},      {"AMT", "  ***    ", true},
      {"AMT", "  12.345 ", false},     {"AMT", "     1,50", false},     {"AMT", "   12a.00", false},
      {"AMT", "      123", false},
      {"QTY", "   42", true},          {"QTY", "  -42", true},          {"QTY", "00042", true},
      {"QTY", "     ", true},          {"QTY", "*****", true},          {"QTY", "4 2  ", false},
      {"QTY", "  4.2", false},
      {"RATE", "  -12.5", true},       {"RATE", "    0.0", true},       {"RATE", "1234567", false},
      {"BIG", "12345678901234567890", false}, {"BIG", "              -12345", true},
      {"BORN", "20240131", false},
  };
  // Texts are written straight into the use's record buffer, which both ways of making a key read,
  // so bytes that an append might not accept can be tried too.
  uint8_t* record = use_->recordBuffer;
  DbfStatement* statement = dbftest::statementOf(use_);
  for (const auto& [ansi, oem] : {std::pair{false, true}, {true, true}, {false, false}}) {
    // The same use and statement serve every round, so each flag is set or cleared explicitly and
    // the other bits are kept.
    use_->selectFlags = static_cast<uint8_t>(oem ? use_->selectFlags | kUseOem : use_->selectFlags & ~kUseOem);
    statement->flags = static_cast<uint16_t>(ansi ? statement->flags | kStmtAnsiSql : statement->flags & ~kStmtAnsiSql);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.field) + " [" + c.text + "] ansi " + std::to_string(ansi));
      const uint16_t field = fieldIndex(c.field);
      const DbfField& f = use_->table->fields[field];
      // The copy below takes exactly the field's width, so a shorter text would be read past its
      // end; the check stops the test first.
      ASSERT_EQ(c.text.size(), f.width);
      std::memcpy(record + f.offset, c.text.data(), f.width);
      // A character key is as wide as its field, 6 for NAME; the keys of the other types take 8
      // bytes.
      const uint16_t room = f.type == 'C' ? f.width : 8;
      // The filler makes a byte that the short way forgets to write show up as a difference from
      // the evaluator's key.
      Bytes fast(room, 0xEE);
      // The short way is told of ANSI by argument, the evaluator by the statement's flag set
      // above; both must carry the same value or the keys are not comparable.
      ASSERT_EQ(selPlainKey(use_, field, ansi, fast.data(), room), c.plain);
      if (!c.plain) continue;
      uint8_t general[2048];
      // With a single segment starting at 0, its end equals its size, so the evaluator must return
      // room as the key's length.
      const Bytes code = fieldKeyCode({{field, room}});
      ASSERT_EQ(selEvaluate(statement, code.data(), general), room);
      EXPECT_EQ(fast, Bytes(general, general + room));
    }
  }
}

// Rows the evaluator gives no field value for are left to it.
TEST_F(SelPlainKeys, RowsWithoutValuesAreLeftToTheKeyCode) {
  uint8_t segment[8];
  for (const int32_t row : {kRecordBeforeFirst, kRecordBlankOuterRow}) {
    use_->currentRecord = row;
    EXPECT_FALSE(selPlainKey(use_, fieldIndex("QTY"), false, segment, sizeof segment)) << row;
  }
}

// Only code made of single-field segments has plain segments; their spans follow the code.
TEST_F(SelPlainKeys, PlainSegmentsComeOnlyFromFieldKeyCode) {
  // Each start is the end of the segment before it: 0 to 6 for the first field, then 6 to 14 for
  // the second.
  const std::vector<SelPlainSegment> two = selPlainSegments(fieldKeyCode({{0, 6}, {1, 14}}));
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0].field, 0);
  EXPECT_EQ(two[0].start, 0);
  EXPECT_EQ(two[0].end, 6);
  EXPECT_EQ(two[1].field, 1);
  EXPECT_EQ(two[1].start, 6);
  EXPECT_EQ(two[1].end, 14);

  Bytes negated = fieldKeyCode({{1, 8}});
  // EXOP_FIELD and its two words take 1 + 2 + 2 = 5 bytes, so the negation lands between the field
  // and its EXOP_KEYSEG: the segment is no longer the bare field.
  negated.insert(negated.begin() + 5, EXOP_NEG);
  Bytes nullKey = {EXOP_NULL, EXOP_KEYSEG, 8, 0, EXOP_END};
  Bytes unended = fieldKeyCode({{0, 6}});
  unended.pop_back();
  // The last entry has a proper end but no segment at all, and must give an empty list as well.
  const Bytes notPlain[] = {negated, nullKey, unended, Bytes{EXOP_END}};
  for (const Bytes& code : notPlain) EXPECT_TRUE(selPlainSegments(code).empty());
}

}  // namespace sel_plain_keys_test
