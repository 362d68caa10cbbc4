// The row map against a vector model: several statements of one connection sharing the work file
// and its two page buffers, chunks given back and reused, and page numbers past 65,535.
#include "zbdbf01/sql/select/sel_rowmap.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/utl_messages.h"

namespace sel_rowmap_test {

class SelRowMapTest : public dbftest::DbfTest, protected seltest::TempFolder {
 protected:
  DbfStatement* statement(DbfConnection* c, uint16_t tables) {
    DbfStatement* s = dbfNewStatement(c, kStmtSelect);
    s->tableCount = tables;
    return s;
  }
};

using Model = std::map<DbfStatement*, std::vector<int32_t>>;

void checkAll(Model& model) {
  for (auto& [s, entries] : model) {
    for (uint32_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ(selRowMapGet(s, i), entries[i]) << "entry " << i;
    }
  }
}

TEST_F(SelRowMapTest, StatementsSharingTheFileKeepTheirOwnEntries) {
  DbfConnection* c = connect();
  std::mt19937 random(11);
  Model model;
  std::vector<DbfStatement*> live;
  for (int i = 0; i < 3; ++i) live.push_back(statement(c, 2));
  for (int step = 0; step < 40000; ++step) {
    DbfStatement* s = live[random() % live.size()];
    std::vector<int32_t>& entries = model[s];
    const uint32_t pick = random() % 10;
    if (pick < 6 || entries.empty()) {  // append, as a scan does
      const int32_t value = static_cast<int32_t>(random());
      selRowMapSet(s, static_cast<uint32_t>(entries.size()), value);
      entries.push_back(value);
    } else if (pick < 8) {  // overwrite anywhere
      const uint32_t i = random() % entries.size();
      entries[i] = -4;
      selRowMapSet(s, i, -4);
    } else {  // read anywhere
      const uint32_t i = random() % entries.size();
      ASSERT_EQ(selRowMapGet(s, i), entries[i]);
    }
    if (step % 10000 == 9999) {  // one statement ends; a new one takes its chunks
      DbfStatement* gone = live[0];
      const uint32_t pagesBefore = c->nextPage;
      selRowMapRelease(gone);
      EXPECT_GT(c->freeChunkCount, 0u);
      model.erase(gone);
      dbfEndStatement(gone);
      live.erase(live.begin());
      DbfStatement* fresh = statement(c, 3);
      live.push_back(fresh);
      for (uint32_t i = 0; i < 200; ++i) selRowMapSet(fresh, i, static_cast<int32_t>(i));
      model[fresh] = std::vector<int32_t>(200);
      for (uint32_t i = 0; i < 200; ++i) model[fresh][i] = static_cast<int32_t>(i);
      EXPECT_EQ(c->nextPage, pagesBefore) << "given-back chunks are reused before the file grows";
      checkAll(model);
    }
  }
  checkAll(model);
}

TEST_F(SelRowMapTest, PagesPast65535DoNotWrapOntoOtherMaps) {
  DbfConnection* c = connect();
  DbfStatement* first = statement(c, 1);
  for (uint32_t i = 0; i < 128; ++i) selRowMapSet(first, i, 1000 + static_cast<int32_t>(i));
  // As if the file had grown to the edge of what 16 bits could count.
  c->nextPage = 65528;
  DbfStatement* second = statement(c, 1);
  for (uint32_t i = 0; i < 3 * 1024; ++i) selRowMapSet(second, i, -static_cast<int32_t>(i));
  EXPECT_GT(c->nextPage, 65536u);
  for (uint32_t i = 0; i < 128; ++i) ASSERT_EQ(selRowMapGet(first, i), 1000 + static_cast<int32_t>(i));
  for (uint32_t i = 0; i < 3 * 1024; ++i) ASSERT_EQ(selRowMapGet(second, i), -static_cast<int32_t>(i));
  // The file cannot pass the 2 GB a DOS offset reaches.
  c->nextPage = 0x7FFFFFFFu / 512 - 4;
  DbfStatement* third = statement(c, 1);
  EXPECT_EQ(dbftest::raisedId([&] { selRowMapSet(third, 0, 1); }), kUtlMsgDiskFull);
}

TEST_F(SelRowMapTest, StoreMarkAndEndRows) {
  DbfConnection* c = connect();
  DbfStatement* s = statement(c, 0);
  // Two uses without tables: only their record numbers matter here.
  DbfTableUse uses[2] = {};
  uses[0].next = &uses[1];
  uses[1].previous = &uses[0];
  s->tableUses = &uses[0];
  s->tableCount = 2;
  for (int32_t r = 1; r <= 5; ++r) {
    uses[0].currentRecord = r;
    uses[1].currentRecord = r == 3 ? kRecordBlankOuterRow : 10 * r;
    selStoreRow(s, static_cast<uint32_t>(r));
  }
  EXPECT_EQ(selRowMapGet(s, 4), 3);
  EXPECT_EQ(selRowMapGet(s, 5), kRecordBlankOuterRow);
  selMarkRowDeleted(s, 2);
  EXPECT_EQ(selRowMapGet(s, 2), kRowMapDeleted);
  // Delivered 1, consumed 4: the end marker after row 1 carries the consumed count.
  s->rowsDelivered = 1;
  s->mapRowsConsumed = 4;
  selMarkRowMapEnd(s);
  EXPECT_EQ(selRowMapGet(s, 2), kRowMapEnd);
  EXPECT_EQ(selRowMapGet(s, 3), 4);
  // Consumed just one ahead: that row is marked deleted instead.
  s->rowsDelivered = 3;
  s->mapRowsConsumed = 4;
  selMarkRowMapEnd(s);
  EXPECT_EQ(selRowMapGet(s, 6), kRowMapDeleted);
  // A grouped result keeps one entry per row: the group number.
  s->flags |= kStmtGrouped;
  uses[0].currentRecord = 77;
  selStoreRow(s, 9);
  EXPECT_EQ(selRowMapGet(s, 8), 77);
  s->tableUses = nullptr;
}

// The work file has no name from its start: nothing is left behind, even by a process that dies.
TEST_F(SelRowMapTest, TheWorkFileGoesWithTheConnection) {
  DbfConnection* c = connect();
  DbfStatement* s = statement(c, 1);
  selRowMapSet(s, 4000, 5);
  EXPECT_NE(c->tempHandle, 0);
  EXPECT_EQ(tempFiles(), 0);
  close(c);
  EXPECT_EQ(tempFiles(), 0);
}

}  // namespace sel_rowmap_test
