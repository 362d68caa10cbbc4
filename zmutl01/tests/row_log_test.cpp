// The row log: the encoding of each value form byte for byte, records written by hand and read
// back (continuations, aggregate items, pointer chains, inline long values), many rows crossing
// pages against a model, rewrites that carry values over by pointer, inserts and deletes with
// their change entries, old keys, long values, and rows that were never logged.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zmutl01/cursor/row_index.h"
#include "zmutl01/cursor/row_log.h"
#include "zmutl01/cursor/row_log_format.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/include/zb_tmp.h"
#include "zmutl01/tests/support/log_cursor.h"
#include "zmutl01/tests/support/raised_id.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
Bytes le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
// Joins the pieces in the order given, so an expected record reads like its layout: cat({{0x05},
// text("abcde")}) is a tag byte and then five value bytes.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Repeating run of 26 byte values from first. A later first letter runs past 'z' into other bytes,
// which is harmless because the tests compare bytes. None of the starts used here reaches a zero
// byte, so a value read as a zero-terminated string compares whole.
std::string filled(size_t n, char first = 'a') {
  std::string s(n, ' ');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 26);
  return s;
}

// Rows reach the log in three ways here: writeRow encodes the buffers but leaves the index alone,
// logRecord indexes bytes made by hand, and append takes the whole production path. read goes back
// through the index, so it finds only rows that were entered there.
class RowLogTest : public ::testing::Test {
 protected:
  zbtest::LogCursor c_;

  // Writes the buffers' record at the end of the log; its position.
  uint32_t writeRow(uint16_t flag = 0) {
    // The size has to be asked for before the write. Writing clears the columns' long positions,
    // and a column with a usable one takes 5 bytes as a pointer instead of its full text, so
    // asking afterwards could give another answer.
    const uint32_t size = sqlLogRowSize(c_.get(), flag);
    const uint32_t at = tmpReserve(c_->log, size);
    EXPECT_EQ(zbtest::raisedId([&] { sqlLogWriteRow(c_.get(), at, flag); }), 0);
    EXPECT_EQ(c_->log->endMark, at + size) << "the record fills its reservation";
    return at;
  }
  // Logs bytes written by hand as the next row.
  uint32_t logRecord(const Bytes& record) {
    const uint32_t at = tmpReserve(c_->log, static_cast<uint32_t>(record.size()));
    c_.putBytes(at, record);
    // The third argument is the row to insert after, so passing the current count puts the record
    // last.
    EXPECT_EQ(sqlRowIndexInsert(c_.get(), at, sqlRowIndexCount(c_.get())), 0);
    // This path bypasses sqlLogAppendRow, so the cursor's own row count is brought level with the
    // index by hand.
    c_->loggedRows = sqlRowIndexCount(c_.get());
    return at;
  }
  void setValues(const std::vector<const char*>& values) {
    for (size_t i = 0; i < values.size(); ++i) {
      const std::string v = values[i] ? values[i] : "";
      c_.setValue(i, values[i] ? &v : nullptr);
    }
  }
  // Logs the buffers as the next row, after putting values into them (nullptr: as they are).
  void append(const std::vector<std::string>* values) {
    // The text <NULL> marks a NULL here because c_.value() gives the same text back for one, so a
    // model of strings can be compared directly with what is read.
    for (size_t i = 0; values != nullptr && i < values->size(); ++i) {
      const std::string& v = (*values)[i];
      c_.setValue(i, v == "<NULL>" ? nullptr : &v);
    }
    ASSERT_EQ(zbtest::raisedId([&] { sqlLogAppendRow(c_.get()); }), 0);
  }
  // Answers whether the row was in the log. raisedId hands back only the error id, so the result
  // leaves the lambda through found, and a row that is not logged is false with no error raised.
  bool read(uint32_t row) {
    bool found = false;
    EXPECT_EQ(zbtest::raisedId([&] { found = sqlReadRowFromLog(c_.get(), row); }), 0);
    return found;
  }
};

// Each value form as a one-column record: header 01 00, then the item.
TEST_F(RowLogTest, EncodesEachValueFormByteForByte) {
  struct Case {
    const char* name;
    int32_t length;  // -2 NULL; above 255: a long value
    uint32_t longPos;
    uint16_t flags;
    uint16_t writeFlag;
    Bytes item;
  };
  const std::string s121 = filled(121), s122 = filled(122), s255 = filled(255);
  // A length up to 121 is its own tag byte (0x79). From 122 the tag is 0x7D with a 16-bit length,
  // as the values from 0x7A up are tags themselves. 0x7E is a pointer, 0x7F is NULL, and 0x80 is
  // added for a changed column: 3 bytes changed give 0x83. A long position is used only when the
  // value is longer than 255 or the row is being rewritten; with neither, the text itself is
  // stored, at most 255 bytes of it.
  const Case kCases[] = {
      {"NULL", -2, 0, 0, 0, {0x7F}},
      {"empty", 0, 0, 0, 0, {0x00}},
      {"five bytes", 5, 0, 0, 0, cat({{0x05}, text("abcde")})},
      {"121 bytes", 121, 0, 0, 0, cat({{0x79}, text(s121)})},
      {"122 bytes", 122, 0, 0, 0, cat({{0x7D}, le16(122), text(s122)})},
      {"255 bytes", 255, 0, 0, 0, cat({{0x7D}, le16(255), text(s255)})},
      {"changed", 3, 0, kSqlColChanged, 0, cat({{0x83}, text("abc")})},
      {"changed NULL", -2, 0, kSqlColChanged, 0, {0xFF}},
      {"long value", 300, 0x12345, 0, 0, cat({{0x7E}, le32(0x12345)})},
      {"carried over on rewrite", 20, 0x777, 0, kLogRewriteFlag, cat({{0x7E}, le32(0x777)})},
      {"stale long position on a fetch", 4, 0x777, 0, 0, cat({{0x04}, text("abcd")})},
      {"long value without its record", 300, 0, 0, 0, cat({{0x7D}, le16(255), text(s255)})},
  };
  c_.setColumns({255});
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    SqlColumn& col = c_.column(0);
    const std::string v = filled(k.length > 0 ? static_cast<size_t>(k.length) : 0);
    c_.setValue(0, k.length == -2 ? nullptr : &v);
    col.longPos = k.longPos;
    col.flags = k.flags;
    const Bytes expected = cat({{0x01, 0x00}, k.item});
    // The size includes the two header bytes: five bytes of text make 2 + 1 + 5 = 8, and 122 bytes
    // make 2 + 3 + 122 = 127.
    EXPECT_EQ(sqlLogRowSize(c_.get(), k.writeFlag), expected.size());
    const uint32_t at = writeRow(k.writeFlag);
    EXPECT_EQ(c_.bytesAt(at, static_cast<uint16_t>(expected.size())), expected);
    EXPECT_EQ(col.longPos, 0u) << "a written row leaves no long position behind";
  }
}

// The header is a little-endian 16-bit word, with the column count in the low bits and the lock
// mark in the top one: three columns are 0x0003, or 0x8003 when locked. The reader has to mask
// that bit, or it would look for 32771 items.
TEST_F(RowLogTest, HeaderCountsColumnsAndMarksLockedRows) {
  c_.setColumns({10, 10, 10});
  setValues({nullptr, "x", "yz"});
  const Bytes items = cat({{0x7F, 0x01}, text("x"), {0x02}, text("yz")});
  EXPECT_EQ(c_.bytesAt(writeRow(), 8), cat({{0x03, 0x00}, items}));
  c_->state |= kSqlStateRowLocked;
  const uint32_t locked = writeRow();
  EXPECT_EQ(c_.bytesAt(locked, 8), cat({{0x03, 0x80}, items}));
  ASSERT_EQ(sqlRowIndexInsert(c_.get(), locked, 0), 0);
  // Other values go into the buffers first, so that the ones checked below can only have come from
  // the log.
  setValues({"a", "b", "c"});
  ASSERT_TRUE(read(1));
  EXPECT_EQ(c_.value(0), "<NULL>");
  EXPECT_EQ(c_.value(1), "x");
  EXPECT_EQ(c_.value(2), "yz");
}

// Records written by hand, read into three columns.
TEST_F(RowLogTest, ReadsHandWrittenRecords) {
  c_.setColumns({10, 255, 20});
  // Pieces that the records below refer to, written first: pointers lead backwards.
  const uint32_t tail = tmpReserve(c_->log, 8);
  c_.putBytes(tail, cat({{0x02}, text("de"), {0x04}, text("last")}));
  const uint32_t value = tmpReserve(c_->log, 6);
  c_.putBytes(value, cat({{0x05}, text("hello")}));
  const uint32_t link1 = tmpReserve(c_->log, 5);
  c_.putBytes(link1, cat({{0x7E}, le32(value)}));
  // The link carries the changed bit (0xFE, not 0x7E), so the reader must drop that bit when
  // following a chain as well as in the record. The chain runs from the record to link2, then
  // link1, then the value.
  const uint32_t link2 = tmpReserve(c_->log, 5);
  c_.putBytes(link2, cat({{0xFE}, le32(link1)}));
  const std::string s300 = filled(300);
  struct Case {
    const char* name;
    Bytes record;
    std::vector<std::string> values;
  };
  // 0x7A says that the remaining items go on at another position, so tail supplies columns two and
  // three. 0x7B is an aggregate item with a 16-bit length; the header counts it but no column
  // receives it, hence four items for three columns. 0x7C holds a value with a 32-bit length in
  // place. Columns that the record has no item for read as NULL.
  const Case kCases[] = {
      {"plain", cat({{0x03, 0x00, 0x03}, text("abc"), {0x7F, 0x00}}), {"abc", "<NULL>", ""}},
      {"fewer items than columns", cat({{0x01, 0x00, 0x01}, text("z")}), {"z", "<NULL>", "<NULL>"}},
      {"continuation", cat({{0x03, 0x00, 0x03}, text("abc"), {0x7A}, le32(tail)}), {"abc", "de", "last"}},
      {"aggregate items passed over", cat({{0x04, 0x00, 0x7B}, le16(2), text("zz"), {0x01}, text("a"), {0x7F, 0x00}}),
       {"a", "<NULL>", ""}},
      {"pointer chain", cat({{0x03, 0x00, 0x7F, 0x7E}, le32(link2), {0x00}}), {"<NULL>", "hello", ""}},
      {"inline long value", cat({{0x02, 0x00, 0x01}, text("q"), {0x7C}, le32(300), text(s300)}),
       {"q", s300.substr(0, 255), "<NULL>"}},
      {"changed bits ignored, locked bit ignored", cat({{0x03, 0x80, 0x81}, text("k"), {0xFF, 0x80}}),
       {"k", "<NULL>", ""}},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    logRecord(k.record);
    // Leftover text makes a column that the reader failed to set show up, above all where NULL or
    // an empty value is expected.
    setValues({"junk", "junk", "junk"});
    const uint32_t row = sqlRowIndexCount(c_.get());
    ASSERT_TRUE(read(row));
    EXPECT_EQ(c_->currentRow, row);
    EXPECT_EQ(c_->pathRow, row);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(c_.value(i), k.values[i]) << "column " << i;
  }
  logRecord(cat({{0x02, 0x00, 0x00, 0x7C}, le32(300), text(s300)}));
  ASSERT_TRUE(read(sqlRowIndexCount(c_.get())));
  EXPECT_EQ(c_.column(1).length, 300) << "a long value keeps its full length";
}

// A pointer or continuation that leads forward (only damage makes one) is refused.
TEST_F(RowLogTest, ForwardPointersAreDamage) {
  c_.setColumns({10});
  // Reserving nothing returns the end of the log without moving it, so this is where the next
  // record will start. Its two header bytes put the pointer's tag at at + 2, which is the address
  // it holds; a reader that followed it would go round for ever.
  const uint32_t at = tmpReserve(c_->log, 0);
  logRecord(cat({{0x01, 0x00, 0x7E}, le32(at + 2)}));  // points at itself
  EXPECT_EQ(zbtest::raisedId([&] { sqlReadRowFromLog(c_.get(), 1); }), kUtlMsgIoError);
}

// Thousands of rows of mixed sizes, far beyond the page cache, read back in random order.
TEST_F(RowLogTest, RowsAcrossPagesReadBackAsWritten) {
  constexpr uint32_t kSeed = 4103;
  std::mt19937 random(kSeed);
  c_.setColumns({12, 255, 255, 4});
  // Rows count from 1, and nextRow has to follow the last logged row. When it is ahead of the log,
  // as for the late cursor in RowsNeverLoggedAreReportedNotRead, appending only moves the row
  // numbers on and logs nothing.
  c_->nextRow = 1;
  std::vector<std::vector<std::string>> model;
  uint32_t crossing = 0;
  for (uint32_t row = 1; row <= 3000; ++row) {
    std::vector<std::string> values;
    for (uint16_t i = 0; i < 4; ++i) {
      const uint32_t width = c_.column(i).width;
      // The modulus is width + 1 so that both the empty value and one that fills the column occur.
      values.push_back(random() % 7 == 0 ? "<NULL>" : filled(random() % (width + 1), char('a' + row % 20)));
    }
    const uint32_t before = c_->log->endMark;
    append(&values);
    // The record occupies the bytes from before to endMark - 1. When those two fall in different
    // pages it was split, and the count below makes sure that the test really covers such rows.
    if (before / kTmpPageSize != (c_->log->endMark - 1) / kTmpPageSize) ++crossing;
    model.push_back(values);
  }
  ASSERT_GT(crossing, 100u);
  EXPECT_EQ(c_->loggedRows, 3000u);
  EXPECT_EQ(c_->nextRow, 3001u);
  for (int k = 0; k < 2000; ++k) {
    const uint32_t row = random() % 3000 + 1;
    ASSERT_TRUE(read(row)) << "seed " << kSeed;
    for (uint16_t i = 0; i < 4; ++i) ASSERT_EQ(c_.value(i), model[row - 1][i]) << "row " << row << " column " << i;
  }
}

// Damage anywhere in the file (records, long values, index nodes) gives a row back or the file
// error, never a read outside a buffer: seeded byte flips, each row read after each round.
TEST_F(RowLogTest, DamagedLogReadsOrFailsCleanly) {
  constexpr uint32_t kSeed = 1105;
  std::mt19937 random(kSeed);
  c_.setColumns({12, 255, 255});
  c_->nextRow = 1;
  const std::string s700 = filled(700, 'L');
  for (uint32_t row = 1; row <= 400; ++row) {
    const std::vector<std::string> values = {filled(row % 13), filled(row % 250, 'A'), "<NULL>"};
    if (row % 5 == 0) {
      sqlLogLongValue(s700.data(), 700, &c_.column(2), c_.get());
      c_.column(2).length = 700;
    }
    append(&values);
  }
  // Taken once, before any damage, so the flips can land anywhere in what was written. Nothing is
  // repaired between rounds: the last round reads a log with up to 240 altered bytes.
  const uint32_t end = c_->log->endMark;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(testing::Message() << "seed " << kSeed << " round " << round);
    for (int flip = 0; flip < 8; ++flip) {
      const uint32_t at = random() % end;
      c_.putBytes(at, {static_cast<uint8_t>(random())});
    }
    // Forgets the index path kept in memory. Otherwise lookups could be answered from nodes loaded
    // before the flips and would miss the damage in the file.
    c_->pathRow = kSqlPathRootOnly;
    for (uint32_t row = 1; row <= 400; ++row) {
      const uint16_t id = zbtest::raisedId([&] {
        if (sqlReadRowFromLog(c_.get(), row)) {
          std::string whole(1000, '\0');
          sqlLogReadLongValue(c_.get(), 2, whole.data(), 1000);
        }
      });
      ASSERT_TRUE(id == 0 || id == kUtlMsgIoError) << "row " << row << " raised " << id;
      uint32_t position = 0;
      // The lookup returns its error where the read raises it, so the same two outcomes are
      // checked a second time on the index alone.
      const uint16_t rc = sqlRowIndexLookup(c_.get(), row, &position);
      ASSERT_TRUE(rc == 0 || rc == kUtlMsgIoError) << "row " << row << " gave " << rc;
    }
  }
}

// A row the index does not hold is reported and nothing changes.
TEST_F(RowLogTest, RowsNeverLoggedAreReportedNotRead) {
  c_.setColumns({10});
  const std::vector<std::string> one = {"one"};
  c_->nextRow = 1;
  append(&one);
  // The buffer now differs from the logged row, so a refused read that still touched it would
  // show.
  c_.setValue(0, nullptr);
  for (const uint32_t row : {0u, 2u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(read(row));
    EXPECT_EQ(c_->currentRow, 1u);
    EXPECT_EQ(c_.value(0), "<NULL>");
  }
  // Log never on: no file, no index.
  TMPCLOSE(c_->log);
  c_->log = nullptr;
  c_->state = 0;
  EXPECT_FALSE(read(1));
  EXPECT_EQ(sqlLogValuePos(c_.get(), 0), kLogNoValue);
  // Rows read before the log came on: appending goes on without logging.
  zbtest::LogCursor late;
  late.setColumns({10});
  late->nextRow = 5;
  EXPECT_EQ(zbtest::raisedId([&] { sqlLogAppendRow(late.get()); }), 0);
  EXPECT_EQ(late->currentRow, 5u);
  EXPECT_EQ(late->nextRow, 6u);
  EXPECT_EQ(late->loggedRows, 0u);
}

// Updates write new records whose unchanged values point into the old one.
TEST_F(RowLogTest, RewriteCarriesValuesOverByPointer) {
  // Change entries are kept only in a transaction, and the undo counts checked below depend on
  // them.
  c_.conn().transactionMode = 2;
  c_.setColumns({8, 60, 255, 255});
  const std::string s40 = filled(40, 'A'), s200 = filled(200, 'k'), s300 = filled(300, 'm');
  sqlLogLongValue(s300.data(), 300, &c_.column(3), c_.get());
  setValues({"12345678", s40.c_str(), s200.c_str(), s300.c_str()});
  c_.column(3).length = 300;
  // Taken before the append, because writing the row sets the column's long position back to 0.
  const uint32_t longAt = c_.column(3).longPos;
  ASSERT_NE(longAt, 0u);
  c_->nextRow = 1;
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogAppendRow(c_.get()); }), 0);
  uint32_t first = 0;
  ASSERT_EQ(sqlRowIndexLookup(c_.get(), 1, &first), 0);
  // The last column's item comes after the header (2), eight characters with their tag (9), forty
  // with theirs (41) and two hundred with a three-byte prefix (203), so it starts 255 bytes into
  // the record.
  EXPECT_EQ(c_.bytesAt(first + 2 + 9 + 41 + 203, 5), cat({{0x7E}, le32(longAt)}));

  // Change the first column only.
  c_.setValue(0, nullptr);
  // The flag decides what a rewrite does with a column: a changed one is written out in full, an
  // unchanged one is carried over from the old record. It is cleared afterwards so that the next
  // rewrite starts from no changes.
  c_.column(0).flags |= kSqlColChanged;
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogRewriteRow(c_.get()); }), 0);
  c_.column(0).flags &= ~kSqlColChanged;
  uint32_t second = 0;
  ASSERT_EQ(sqlRowIndexLookup(c_.get(), 1, &second), 0);
  // The new record takes 18 bytes: the header, one changed NULL and three pointers of five bytes.
  // The first two pointers lead to the tags of the old items, not to their text, while the long
  // value is pointed at directly in its own record.
  EXPECT_EQ(c_.bytesAt(second, 2 + 1 + 15),
            cat({{0x04, 0x00, 0xFF, 0x7E}, le32(first + 2 + 9), {0x7E}, le32(first + 2 + 9 + 41), {0x7E}, le32(longAt)}));
  ASSERT_EQ(c_->undoCount, 1);
  // The entry keeps the position of the record that the rewrite replaced. The old bytes also have
  // to stay where they are because the new record points into them.
  EXPECT_EQ(sqlUndoEntry(c_.get(), 0).position, first);
  EXPECT_EQ(sqlUndoEntry(c_.get(), 0).row, 1u);
  EXPECT_EQ(sqlUndoEntry(c_.get(), 0).kind, kSqlUndoUpdated);

  // Then the third: the second column's pointer is copied, not chained through the second record.
  const std::string short8 = "abcdefgh";
  c_.setValue(0, &short8);
  c_.column(0).flags |= kSqlColChanged;
  c_.column(2).flags |= kSqlColChanged;
  const std::string s130 = filled(130, 'x');
  c_.setValue(2, &s130);
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogRewriteRow(c_.get()); }), 0);
  for (uint16_t i = 0; i < 4; ++i) c_.column(i).flags = 0;
  uint32_t third = 0;
  ASSERT_EQ(sqlRowIndexLookup(c_.get(), 1, &third), 0);
  // In the second record this column was a pointer stored at second + 3. The third record repeats
  // its target, first + 11, so chains do not grow by a step with each rewrite.
  EXPECT_EQ(c_.bytesAt(third + 2 + 9, 5), cat({{0x7E}, le32(first + 2 + 9)}));

  // Unchanged values of up to 8 bytes are copied, not pointed at.
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogRewriteRow(c_.get()); }), 0);
  uint32_t fourth = 0;
  ASSERT_EQ(sqlRowIndexLookup(c_.get(), 1, &fourth), 0);
  EXPECT_EQ(c_.bytesAt(fourth, 11), cat({{0x04, 0x00, 0x08}, text(short8)}));

  setValues({"junk", "junk", "junk", "junk"});
  ASSERT_TRUE(read(1));
  EXPECT_EQ(c_.value(0), short8);
  EXPECT_EQ(c_.value(1), s40);
  EXPECT_EQ(c_.value(2), s130);
  EXPECT_EQ(c_.column(3).length, 300);
  std::string whole(300, '\0');
  // The limit of 1000 is larger than the buffer, which is enough only because the value itself
  // ends at 300. The next call shows a smaller limit cutting the value short.
  EXPECT_EQ(sqlLogReadLongValue(c_.get(), 3, whole.data(), 1000), 300u);
  EXPECT_EQ(whole, s300);
  EXPECT_EQ(sqlLogReadLongValue(c_.get(), 3, whole.data(), 10), 10u);
  // Value positions point past the tag and length: three bytes for the long record, one for the
  // forty-character item. For the second column the position lies in the first record, since the
  // pointer is followed.
  EXPECT_EQ(sqlLogValuePos(c_.get(), 3), longAt + 3);
  EXPECT_EQ(sqlLogValuePos(c_.get(), 1), first + 2 + 9 + 1);
  EXPECT_EQ(c_->undoCount, 3);
}

TEST_F(RowLogTest, InsertAndDeleteKeepChangeEntries) {
  c_.setColumns({10});
  c_->nextRow = 1;
  std::vector<std::vector<std::string>> rows;
  for (int i = 1; i <= 10; ++i) {
    rows.push_back({"row" + std::to_string(i)});
    append(&rows.back());
  }
  c_.conn().transactionMode = 2;
  const std::string fresh = "new";
  c_.setValue(0, &fresh);
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogInsertRow(c_.get(), 3); }), 0);
  EXPECT_EQ(c_->currentRow, 3u);
  EXPECT_EQ(c_->loggedRows, 11u);
  EXPECT_EQ(c_->nextRow, 12u);
  ASSERT_TRUE(read(4));
  EXPECT_EQ(c_.value(0), "row3");
  ASSERT_TRUE(read(3));
  EXPECT_EQ(c_.value(0), "new");

  // After the insert the order is row1, row2, new, row3, row4, row5, so row 5 holds "row4".
  // Deleting it moves "row5" up into its number, which the read below checks.
  c_->currentRow = 5;
  uint32_t old5 = 0;
  // The position must be looked up before the delete, as afterwards the index gives row 5's number
  // to the following row.
  ASSERT_EQ(sqlRowIndexLookup(c_.get(), 5, &old5), 0);
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogDeleteRow(c_.get()); }), 0);
  EXPECT_EQ(c_->loggedRows, 10u);
  EXPECT_EQ(c_->nextRow, 11u);
  ASSERT_TRUE(read(5));
  EXPECT_EQ(c_.value(0), "row5");
  ASSERT_EQ(c_->undoCount, 2);
  // An inserted row has no earlier record, so its entry has position 0; the deleted row's entry
  // keeps the place where its record still lies.
  const SqlUndoEntry inserted = sqlUndoEntry(c_.get(), 0);
  const SqlUndoEntry deleted = sqlUndoEntry(c_.get(), 1);
  EXPECT_EQ((std::vector<uint32_t>{inserted.position, inserted.row, inserted.kind}),
            (std::vector<uint32_t>{0, 3, kSqlUndoInserted}));
  EXPECT_EQ((std::vector<uint32_t>{deleted.position, deleted.row, deleted.kind}),
            (std::vector<uint32_t>{old5, 5, kSqlUndoDeleted}));
}

TEST_F(RowLogTest, ChangeListHoldsSevenThousandTwoHundred) {
  c_.setColumns({4});
  EXPECT_EQ(sqlUndoAdd(c_.get(), kSqlUndoUpdated, 1, 1), 0);
  EXPECT_EQ(c_->undoCount, 0) << "no transaction, no entry";
  c_.conn().transactionMode = 2;
  // Positions are three times the row, so an entry with its two fields swapped, or one taken from
  // a neighbour, would not match.
  for (uint32_t i = 0; i < kSqlUndoMax; ++i) ASSERT_EQ(sqlUndoAdd(c_.get(), kSqlUndoUpdated, i * 3, i), 0) << i;
  for (uint16_t i : {0, 99, 100, 7199}) {
    EXPECT_EQ(sqlUndoEntry(c_.get(), i).position, i * 3u);
    EXPECT_EQ(sqlUndoEntry(c_.get(), i).row, i);
  }
  EXPECT_EQ(sqlUndoAdd(c_.get(), kSqlUndoUpdated, 1, 1), 1);
  c_->nextRow = 1;
  // A full change list refuses the new entry with 1, and an insert that cannot record its entry
  // raises the memory error.
  EXPECT_EQ(zbtest::raisedId([&] { sqlLogInsertRow(c_.get(), 1); }), kUtlMsgNotEnoughMemory);
  sqlUndoFree(c_.get());
  EXPECT_EQ(c_->undoCount, 0);
  EXPECT_EQ(c_->undoList, nullptr);
}

TEST_F(RowLogTest, OldKeysComeFromTheRecord) {
  c_.setColumns({10, 200, 10});
  const std::string s150 = filled(150);
  setValues({"k1", s150.c_str(), nullptr});
  const uint32_t at = writeRow();
  // An old value is a 4-byte length followed by up to 255 bytes of text. The length is copied out
  // with memcpy because a byte array need not be aligned for a 32-bit read.
  uint8_t olds[3][4 + 255] = {};
  for (uint16_t i = 0; i < 3; ++i) {
    c_.column(i).flags = i == 0 ? 0 : kSqlColKey;
    c_.column(i).oldValue = olds[i];
  }
  std::memset(olds[0], 0x55, 8);
  sqlLogReadOldKeys(c_.get(), at);
  int32_t length = 0;
  std::memcpy(&length, olds[1], 4);
  EXPECT_EQ(length, 150);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(olds[1] + 4), 150), s150);
  std::memcpy(&length, olds[2], 4);
  EXPECT_EQ(length, kSqlLengthNull);
  EXPECT_EQ(olds[0][0], 0x55) << "not a key column";
  // The pattern is put back to show that a missing position leaves the old values as they were.
  std::memset(olds[1], 0x55, 8);
  sqlLogReadOldKeys(c_.get(), kLogNoValue);
  EXPECT_EQ(olds[1][0], 0x55);
}

TEST_F(RowLogTest, LongValuesGetRecordsOfTheirOwn) {
  c_.setColumns({255});
  SqlColumn& col = c_.column(0);
  const std::string s400 = filled(400, 'p');
  sqlLogLongValue(s400.data(), 400, &col, c_.get());
  EXPECT_EQ(std::string(col.longData), s400);
  ASSERT_NE(col.longPos, 0u) << "position 0 means none";
  EXPECT_EQ(c_.bytesAt(col.longPos, 3), cat({{0x7D}, le16(400)}));
  EXPECT_EQ(c_.bytesAt(col.longPos + 3, 400), text(s400));
  // Past a 16-bit length the record takes the driver's long form with its 32-bit length.
  for (const uint32_t n : {65535u, 70000u}) {
    // 65535 is the largest length that 16 bits hold, so it still has the three-byte header; 70000
    // needs the five-byte one. Comparing the last 100 bytes shows that the text was written to its
    // end.
    SCOPED_TRACE(n);
    const std::string big = filled(n, 'q');
    sqlLogLongValue(big.data(), n, &col, c_.get());
    const uint16_t header = n > 0xFFFF ? 5 : 3;
    EXPECT_EQ(c_.bytesAt(col.longPos, header), n > 0xFFFF ? cat({{0x7C}, le32(n)}) : cat({{0x7D}, le16(static_cast<uint16_t>(n))}));
    EXPECT_EQ(c_.bytesAt(col.longPos + header + n - 100, 100), text(big.substr(n - 100)));
  }

  c_->state = 0;  // log off: the pool copy only
  col.longPos = 0;
  const uint32_t end = c_->log->endMark;
  // Only 300 of the 400 bytes are passed, so the copy must end by the length given and add its own
  // terminator.
  sqlLogLongValue(s400.data(), 300, &col, c_.get());
  EXPECT_EQ(std::string(col.longData), s400.substr(0, 300));
  EXPECT_EQ(col.longPos, 0u);
  EXPECT_EQ(c_->log->endMark, end);
}

TEST_F(RowLogTest, ResetEmptiesEveryLevel) {
  c_.setColumns({10});
  SqlBreakLevel* level = c_.addLevel();
  const std::vector<std::string> one = {"one"};
  c_->nextRow = 1;
  append(&one);
  ASSERT_EQ(sqlRowIndexInsert(level, kRowNoRecord, 0), 0);
  level->loggedRows = level->rowCount = level->groupedRows = 1;
  // The reset clears this count in the break level but keeps it in the cursor itself, so the two
  // are given different values and checked separately.
  c_->rowCount = 7;
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogReset(c_.get()); }), 0);
  for (SqlCursor* c : {c_.get(), level}) {
    EXPECT_EQ(c->loggedRows, 0u);
    EXPECT_EQ(c->groupedRows, 0u);
    EXPECT_EQ(c->nextRow, 1u);
    EXPECT_EQ(sqlRowIndexCount(c), 0u);
    EXPECT_EQ(c->log->endMark, 0u);
  }
  EXPECT_EQ(level->rowCount, 0u);
  EXPECT_EQ(c_->rowCount, 7u);
  EXPECT_EQ(c_->currentRow, 1u);
}

}  // namespace

namespace {

// A stand-in driver statement serving scripted column values in pieces, as a driver's DBGETDATA
// does: a value longer than the buffer fills it and reports -1, and the next call goes on after
// it; NULL reports -2. Call number failAt (from 1) fails with a driver error instead.
struct ScriptedValues {
  std::vector<const std::string*> values;  // by column from 1; nullptr is NULL
  std::vector<size_t> offsets;
  int calls = 0;
  // Calls are counted up before the comparison, so the 0 here matches no call and the script runs
  // without a failure.
  int failAt = 0;
};

// length goes both ways: the buffer's size on the way in, the outcome on the way out. Each
// column's offset remembers how much was delivered. A 300-byte value read into 255 bytes fills
// them and reports truncation; the next call delivers the other 45 and reports 45.
int16_t serveData(DrvStmtHandle stmt, uint16_t column, void* buffer, int32_t* length) noexcept {
  auto* s = reinterpret_cast<ScriptedValues*>(stmt);
  if (++s->calls == s->failAt) return kDrvError;
  // Columns count from 1. One outside the script makes at() throw, and since the function is
  // noexcept that ends the test program.
  const std::string* v = s->values.at(column - 1u);
  if (v == nullptr) {
    *length = kDrvLengthNull;
    return kDrvOk;
  }
  size_t& at = s->offsets.at(column - 1u);
  const size_t left = v->size() - at;
  // A piece that fits exactly leaves nothing over, so it is reported with its length and not as
  // truncated.
  const size_t n = std::min<size_t>(left, static_cast<size_t>(*length));
  std::memcpy(buffer, v->data() + at, n);
  at += n;
  *length = left > n ? kDrvLengthTruncated : static_cast<int32_t>(n);
  return kDrvOk;
}

class RowLogDriverTest : public RowLogTest {
 protected:
  void SetUp() override {
    handle_.entries.getData = &serveData;
    handle_.driverConnection = 1;
    stmt_.handle = &handle_;
    // The statement handle carries the address of script_, which serveData casts back. script()
    // therefore changes the contents of that one object and does not replace it.
    stmt_.driverStatement = reinterpret_cast<DrvStmtHandle>(&script_);
    c_.conn().driver = &handle_;
  }
  void script(std::vector<const std::string*> values) {
    script_.values = std::move(values);
    script_.offsets.assign(script_.values.size(), 0);
    script_.calls = 0;
  }
  // What a fetch does: each column's buffer from the driver, the rest of a long value into the log.
  uint16_t fetchColumns() {
    // The fatal assertion needs a function that returns nothing, which the lambda is and
    // fetchColumns is not. A failure in it leaves only the lambda.
    return zbtest::raisedId([&] {
      for (uint16_t i = 0; i < c_->columnCount; ++i) {
        SqlColumn& col = c_.column(i);
        // The length must be set to the buffer's size before the call, as the driver overwrites it
        // with the result of the previous one.
        col.length = col.width;
        ASSERT_EQ(DBGETDATA(&stmt_, static_cast<uint16_t>(i + 1), col.data, &col.length), kDrvOk);
        if (col.length == kDrvLengthTruncated) sqlLogLongFromDriver(&c_.conn(), i, &col, &stmt_, c_.get());
      }
    });
  }

  ScriptedValues script_;
  DrvHandle handle_{};
  DrvStatement stmt_{};
};

// Long values of several sizes come in 512-byte pieces after the buffer's 255 bytes.
TEST_F(RowLogDriverTest, LongValuesFromTheDriverAreLoggedWhole) {
  c_.setColumns({10, 255});
  c_->nextRow = 1;
  const std::string key = "key";
  // 300 leaves 45 bytes after the buffer, 1000 needs a full piece and 233 more, 767 ends exactly
  // with a full piece, and 70000 is too long for a 16-bit length.
  const std::string s300 = filled(300, 'b'), s1000 = filled(1000, 'c'), s767 = filled(255 + 512, 'd'),
                    s70000 = filled(70000, 'e');
  std::vector<const std::string*> longs = {&s300, &s1000, &s767, &s70000};
  for (const std::string* v : longs) {
    SCOPED_TRACE(v->size());
    script({&key, v});
    ASSERT_EQ(fetchColumns(), 0);
    const uint32_t at = c_.column(1).longPos;
    EXPECT_EQ(c_.column(1).length, static_cast<int32_t>(v->size()));
    // Even 300 bytes get the five-byte header here, unlike in sqlLogLongValue: the driver reports
    // only that more is to come, so the total is not known when the record is begun.
    EXPECT_EQ(c_.bytesAt(at, 5), cat({{0x7C}, le32(static_cast<uint32_t>(v->size()))}));
    EXPECT_EQ(c_->log->endMark, at + 5 + v->size()) << "the rest of the reservation is given back";
    append(nullptr);
  }
  for (uint32_t row = 1; row <= longs.size(); ++row) {
    const std::string& v = *longs[row - 1];
    ASSERT_TRUE(read(row));
    EXPECT_EQ(c_.column(1).length, static_cast<int32_t>(v.size()));
    EXPECT_EQ(c_.value(1), v.substr(0, 255));
    std::string whole(v.size(), '\0');
    EXPECT_EQ(sqlLogReadLongValue(c_.get(), 1, whole.data(), 0xFFFFFFFF), v.size());
    EXPECT_EQ(whole, v);
    std::string piece(100, '\0');
    // Starts inside the part that came with the buffer and ends in the part logged from later
    // pieces (bytes 200 to 299), so a gap or overlap at byte 255 would show.
    sqlLogReadBytes(piece.data(), 100, sqlLogValuePos(c_.get(), 1) + 200, c_.get());
    EXPECT_EQ(piece, v.substr(200, 100));
  }
}

// A driver failure halfway through a long value gives its space back and stores the error.
TEST_F(RowLogDriverTest, FailingDriverLeavesNoHalfValue) {
  c_.setColumns({255});
  const std::string s2000 = filled(2000, 'f');
  script({&s2000});
  script_.failAt = 3;  // the buffer's read, one piece, then the failure
  const uint32_t before = c_->log->endMark;
  EXPECT_EQ(fetchColumns(), 0) << "raised with the error already stored";
  EXPECT_EQ(c_.context().errorId, kDrvError);
  EXPECT_EQ(c_.column(0).longPos, 0u);
  EXPECT_LE(c_->log->endMark, before + 1) << "only the byte that keeps long values off position 0";
  const uint32_t end = c_->log->endMark;
  EXPECT_EQ(tmpReserve(c_->log, 10), end) << "the file still takes reservations at its end";
}

// Re-reading the current row replaces its record, with no change entry.
TEST_F(RowLogDriverTest, RefetchReplacesTheCurrentRecord) {
  c_.setColumns({10, 255});
  c_->nextRow = 1;
  const std::vector<std::string> first = {"old", "short"};
  append(&first);
  // The second row is a copy whose values must survive when only the first is fetched again.
  append(&first);
  // Without a transaction the change list would stay empty anyway, and the count of 0 below would
  // prove nothing.
  c_.conn().transactionMode = 2;
  const std::string fresh = "new", s1000 = filled(1000, 'g');
  script({&fresh, &s1000});
  c_->currentRow = 1;
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogRefetchRow(c_.get(), &stmt_); }), 0);
  EXPECT_EQ(c_->undoCount, 0);
  c_.setValue(0, nullptr);
  ASSERT_TRUE(read(2));
  EXPECT_EQ(c_.value(0), "old");
  ASSERT_TRUE(read(1));
  EXPECT_EQ(c_.value(0), "new");
  EXPECT_EQ(c_.column(1).length, 1000);
  // A row the log never held: new values in the buffers, the log untouched.
  script({&fresh, &fresh});
  c_->currentRow = 9;
  const uint32_t end = c_->log->endMark;
  ASSERT_EQ(zbtest::raisedId([&] { sqlLogRefetchRow(c_.get(), &stmt_); }), 0);
  EXPECT_EQ(c_.value(1), "new");
  EXPECT_EQ(c_->log->endMark, end);
}

}  // namespace
