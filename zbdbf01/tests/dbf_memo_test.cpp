// Memo files in both forms the driver writes to, DBT and FPT: reads in pieces by two uses of one
// table at once, and seeded rewrites checked against a model of the texts and for blocks that two
// memos would share. FPT tables are written here byte by byte (the driver creates none).
#include <algorithm>
#include <random>
#include <utility>

#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/memo_format.h"
#include "zbdbf01/tests/dbf_test_support.h"

namespace {

using dbftest::DbfTest;
using dbftest::newField;
using dbftest::raisedId;
using dbftest::statementOf;

enum class MemoForm { kDbt, kFpt };

constexpr uint16_t kFptBlockSize = 64;
constexpr uint8_t kRecordLength = 1 + 6 + 10;

// The bytes of an empty FPT table T.DBF (ID N 6, NOTES M 10) and its T.FPT of 64-byte blocks,
// following the record tables of the two files: the header block is 512 bytes, so the next free
// block is 8.
std::string fptTableBytes() {
  std::string dbf(32 + 2 * 32 + 1, '\0');
  dbf[0] = '\xF5';
  dbf[8] = 32 + 2 * 32 + 1;
  dbf[10] = kRecordLength;
  const struct {
    const char* name;
    char type;
    char width;
  } fields[] = {{"ID", 'N', 6}, {"NOTES", 'M', 10}};
  for (size_t i = 0; i < 2; ++i) {
    const size_t at = 32 + 32 * i;
    dbf.replace(at, std::strlen(fields[i].name), fields[i].name);
    dbf[at + 11] = fields[i].type;
    dbf[at + 16] = fields[i].width;
  }
  dbf[32 + 2 * 32] = '\x0D';
  return dbf;
}

std::string fptMemoFileBytes() {
  std::string fpt(512, '\0');
  fpt[3] = 512 / kFptBlockSize;
  fpt[7] = static_cast<char>(kFptBlockSize);
  return fpt;
}

// Text of letters and blanks only: no end mark and no soft return, which a DBT reader treats
// apart.
std::string randomText(std::mt19937& random, size_t length) {
  std::string text(length, ' ');
  for (char& c : text) c = static_cast<char>(random() % 7 == 0 ? ' ' : 'a' + random() % 26);
  return text;
}

class DbfMemo : public DbfTest, public ::testing::WithParamInterface<MemoForm> {
 protected:
  bool fpt() const { return GetParam() == MemoForm::kFpt; }
  std::string memoFile() const { return fpt() ? "T.FPT" : "T.DBT"; }

  void makeTable(DbfConnection* c) {
    if (fpt()) {
      writeFile("T.DBF", fptTableBytes());
      writeFile("T.FPT", fptMemoFileBytes());
      return;
    }
    const DbfNewField fields[] = {newField("ID", 'N', 6), newField("NOTES", 'M', 10)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("T.DBF").c_str(), false, fields); }), 0);
  }

  // Reads one piece of at most size bytes into got: starting the memo of field when it is given,
  // else continuing the use's read. Answers the read's result.
  static int32_t piece(DbfTableUse* u, const char* field, std::string* got, uint32_t size) {
    char out[64];
    const int32_t result = dbfReadMemo(u, u->table, field, out, size, true);
    got->append(out, result == kMemoMore ? size : static_cast<size_t>(std::max(result, 0)));
    return result;
  }

  std::string memoOf(DbfTableUse* u, int32_t record) {
    dbfReadRecord(u, record);
    std::string text;
    dbfReadWholeMemo(u, field(u, 1).c_str(), &text);
    return text;
  }

  void rewrite(DbfTableUse* u, int32_t record, const std::string& text) {
    dbfReadRecord(u, record);
    ASSERT_EQ(raisedId([&] {
                dbfSetField(statementOf(u), 1, static_cast<int32_t>(text.size()), text.data(), false);
                dbfWriteRecord(u, 0);
              }),
              0);
  }

  // Each memo's blocks (its text and head or end marks) lie below the next free block, and no
  // block belongs to two memos.
  void expectNoSharedBlocks(DbfTableUse* u, const std::vector<std::string>& model) {
    const uint32_t size = u->table->memoBlockSize;
    const std::string header = readFile(memoFile()).substr(0, 4);
    const std::span<const uint8_t> head(reinterpret_cast<const uint8_t*>(header.data()), 4);
    const uint32_t nextFree = fpt() ? dbf::readBe32(head, 0) : dbf::readLe32(head, 0);
    std::vector<std::pair<uint32_t, uint32_t>> extents;
    for (size_t r = 0; r < model.size(); ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r + 1));
      const uint32_t block = dbf::memoBlockOfField({field(u, 1).data(), dbf::kMemoFieldWidth});
      const uint32_t bytes = static_cast<uint32_t>(model[r].size()) + (fpt() ? 8 : 2);
      extents.emplace_back(block, block + (bytes + size - 1) / size);
      EXPECT_LE(extents.back().second, nextFree) << "record " << r + 1;
    }
    std::sort(extents.begin(), extents.end());
    for (size_t i = 1; i < extents.size(); ++i) {
      EXPECT_LE(extents[i - 1].second, extents[i].first) << "memos at " << extents[i - 1].first
                                                         << " and " << extents[i].first;
    }
  }
};

INSTANTIATE_TEST_SUITE_P(Forms, DbfMemo, ::testing::Values(MemoForm::kDbt, MemoForm::kFpt),
                         [](const auto& info) { return info.param == MemoForm::kFpt ? "Fpt" : "Dbt"; });

// Two uses of one table read their memos in turn, a few bytes at a time: each continues its own.
TEST_P(DbfMemo, PiecewiseReadsOfTwoUsesKeepTheirOwnPlace) {
  DbfConnection* c = connect("CHARSET=ANSI");
  makeTable(c);
  DbfTableUse* u = use(c, "T.DBF");
  ASSERT_NE(u, nullptr);
  std::mt19937 random(7);
  const std::string first = randomText(random, 90), second = randomText(random, 150);
  append(u, {"1", first});
  append(u, {"2", second});
  DbfTableUse* v = use(c, "T.DBF");
  ASSERT_EQ(v->table, u->table);
  dbfReadRecord(u, 1);
  dbfReadRecord(v, 2);
  const std::string fieldU = field(u, 1), fieldV = field(v, 1);
  const char* startU = fieldU.c_str();
  const char* startV = fieldV.c_str();
  std::string gotU, gotV;
  bool moreU = true, moreV = true;
  while (moreU || moreV) {
    if (moreU) moreU = piece(u, std::exchange(startU, nullptr), &gotU, 7) == kMemoMore;
    if (moreV) moreV = piece(v, std::exchange(startV, nullptr), &gotV, 11) == kMemoMore;
  }
  EXPECT_EQ(gotU, first);
  EXPECT_EQ(gotV, second);
}

// What one use reads of its memo never counts as the extent of the memo another use read last: a
// rewrite of that memo trusting such an extent would write over the memo behind it.
TEST_P(DbfMemo, AnotherUsesReadNeverWidensTheLastMemosExtent) {
  const uint32_t size = fpt() ? kFptBlockSize : dbf::kDbtBlockSize;
  DbfConnection* c = connect("CHARSET=ANSI");
  makeTable(c);
  DbfTableUse* u = use(c, "T.DBF");
  DbfTableUse* reader = use(c, "T.DBF");
  std::mt19937 random(3);
  const std::string x = randomText(random, size + size / 4), y = randomText(random, 4 * size);
  append(u, {"1", x});  // two blocks
  append(u, {"2", y});  // right behind it
  dbfReadRecord(reader, 2);
  const std::string fieldY = field(reader, 1);
  std::string got;
  piece(reader, fieldY.c_str(), &got, 64);
  EXPECT_EQ(memoOf(u, 1), x);  // the table's last memo is now record 1's
  for (uint32_t n = 0; n < size; n += 64) piece(reader, nullptr, &got, 64);
  rewrite(u, 1, randomText(random, 2 * size + size / 2));  // three blocks: must move
  EXPECT_EQ(memoOf(u, 2), y);
}

// Memos rewritten at random, shorter and longer, while a second use reads other memos in pieces
// across the steps: every text reads back as the model has it, and no two memos share a block.
TEST_P(DbfMemo, RandomRewritesMatchAModelAndNeverOverlap) {
  constexpr uint32_t kSeed = 20240917;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 random(kSeed);
  DbfConnection* c = connect("CHARSET=ANSI");
  makeTable(c);
  DbfTableUse* u = use(c, "T.DBF");
  DbfTableUse* reader = use(c, "T.DBF");
  // Texts of up to six blocks, so that rewrites move and grow.
  const size_t longest = 6 * (fpt() ? kFptBlockSize : dbf::kDbtBlockSize);
  std::vector<std::string> model(10);
  for (size_t r = 0; r < model.size(); ++r) {
    model[r] = randomText(random, 1 + random() % longest);
    append(u, {std::to_string(r + 1), model[r]});
  }
  std::string expected, got;  // the reader's memo as it was when its read started, and its bytes
  bool reading = false;
  for (int step = 0; step < 600; ++step) {
    const auto record = static_cast<int32_t>(1 + random() % model.size());
    switch (random() % 3) {
      case 0: {  // the reader goes on with its memo, or starts another
        std::string text;
        if (!reading) {
          dbfReadRecord(reader, record);
          text = field(reader, 1);
          expected = model[record - 1];
          got.clear();
        }
        reading = piece(reader, reading ? nullptr : text.c_str(), &got, 48) == kMemoMore;
        EXPECT_EQ(got, expected.substr(0, got.size()));
        break;
      }
      case 1:
        EXPECT_EQ(memoOf(u, record), model[record - 1]);
        break;
      default:
        if (random() % 2) memoOf(u, record);  // the extent is known, or not
        model[record - 1] = randomText(random, 1 + random() % longest);
        rewrite(u, record, model[record - 1]);
        reading = false;  // the reader's memo may have moved
        break;
    }
    if (HasFailure()) return;
  }
  for (size_t r = 0; r < model.size(); ++r) EXPECT_EQ(memoOf(u, static_cast<int32_t>(r + 1)), model[r]);
  expectNoSharedBlocks(u, model);
}

}  // namespace
