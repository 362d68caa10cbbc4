// Index locks with real processes (fork): two writers appending to one table under RECORD
// locking leave every tag equal to a rebuild; a writer region held elsewhere is waited for within
// the lock wait limit and then refused; reader slots run out with 1250.
#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/tests/index_test_support.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/tests/dbf_process_support.h"

namespace {

using idxtest::IndexTest;
using idxtest::raisedId;
using dbftest::Pipe;
using dbftest::spawn;
using dbftest::waitFor;

// Test fixture that gives each test an empty PEOPLE table with one NDX and a two-tag MDX. Rivals
// are forked processes: they either append through a connection of their own or hold a byte range
// of NAME.NDX, and pipes fix the order of events between them and the parent.
class IdxLock : public IndexTest {
 protected:
  // PEOPLE.DBF with NAME.NDX on NAME and PEOPLE.MDX with tags BYID and BYNAME.
  void SetUp() override {
    IndexTest::SetUp();
    c_ = connect();
    createPeople(c_);
    createIndexes(c_, "NAME.NDX", "PEOPLE.MDX");
  }

  static IdxConnectionInfo info(DbfConnection* c) {
    return {&c->tables, false, false, (c->flags & kConnFileLocking) != 0, (c->flags & kConnRecordLocking) != 0};
  }

  // Also called after the writers finish, to build the same keys under other names for comparison.
  // BYID is created first, so it is tag 0 and BYNAME tag 1.
  void createIndexes(DbfConnection* c, const char* ndx, const char* mdx) {
    ASSERT_EQ(raisedId([&] { idxCreate(info(c), nullptr, dos("PEOPLE.DBF").c_str(), dos(ndx).c_str(), nullptr, "NAME", 0); }), 0);
    for (auto tagKey : {std::pair{"BYID", "ID"}, std::pair{"BYNAME", "NAME"}}) {
      ASSERT_EQ(raisedId([&] {
                  idxCreate(info(c), nullptr, dos("PEOPLE.DBF").c_str(), dos(mdx).c_str(), tagKey.first, tagKey.second, 0);
                }),
                0);
    }
  }

  // A child that opens NAME.NDX and holds a region of it until told to let go.
  pid_t holdRegion(const Pipe& held, const Pipe& done, uint32_t offset, uint32_t length) {
    // The exit code tells the parent what went wrong: 1 for the open, 2 for the lock, 3 for an
    // unexpected answer. The byte h is sent after the lock is gained, so a parent that has
    // received it can rely on the region being held.
    return spawn([&, offset, length] {
      dos::Handle h = 0;
      if (dbf::openFile(onT("NAME.NDX").c_str(), true, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &h) != 0) return 1;
      if (lockRegion(h, offset, length) != 1) return 2;
      held.send('h');
      return done.receive() == 'd' ? 0 : 3;
    });
  }

  std::vector<int32_t> walkOf(DbfConnection* c, const char* index, uint16_t tag, bool check) {
    DbfTableUse* u = use(c, "PEOPLE.DBF");
    IdxFile* f = nullptr;
    EXPECT_EQ(raisedId([&] { f = idxOpen(nullptr, u, dos(index).c_str(), 0); }), 0) << dbftest::raisedText();
    if (check) {
      const IdxCheckResult result = idxCheckTag(u, f, tag);
      EXPECT_TRUE(result.ok()) << result.problem << " in " << index;
    }
    std::vector<int32_t> records = walk(u, f, tag);
    dbfEndStatement(dbftest::statementOf(u));
    return records;
  }

  DbfConnection* c_ = nullptr;
};

// The rebuild is the reference: if an append worked from stale pages of the other process, keys
// would be missing or out of order against it.
TEST_F(IdxLock, TwoWritingProcessesLeaveEveryTagEqualToARebuild) {
  DbfConnection* c = c_;
  constexpr int kPerChild = 150;
  // One pipe for each child, so that neither can take the other's start byte.
  Pipe start[2];
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = spawn([&, child] {
      // Connects after the fork, so the two writers do not share a connection.
      DbfConnection* mine = connect();
      DbfTableUse* u = use(mine, "PEOPLE.DBF");
      idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0);
      idxOpen(nullptr, u, dos("PEOPLE.MDX").c_str(), 0);
      if (start[child].receive() != 'g') return 1;
      for (int i = 0; i < kPerChild; ++i) {
        // The ids run from 0 to 149 and from 1000 to 1149, so they do not collide. The names do:
        // ids 0 and 1055 both give P0, so the writers also insert equal keys.
        const int id = child * 1000 + i;
        // The lock spans the whole append, so the record and its index entries are written in one
        // turn.
        lockTableFiles(u);
        append(u, {std::to_string(id), "P" + std::to_string((id * 7919) % 211), "", "", "", ""});
        lockReleaseTableFiles(u);
      }
      return 0;
    });
  }
  for (const Pipe& p : start) p.send('g');
  // Both writers must have ended before the rebuild, or it would miss later rows.
  for (pid_t pid : children) EXPECT_EQ(waitFor(pid), 0);
  createIndexes(c, "AGAIN.NDX", "AGAIN.MDX");
  const std::vector<int32_t> byName = walkOf(c, "NAME.NDX", 0, true);
  EXPECT_EQ(byName.size(), 2u * kPerChild);
  // Equal names must stand in the same record order as in the rebuild, not merely be present.
  EXPECT_EQ(byName, walkOf(c, "AGAIN.NDX", 0, true));
  for (uint16_t tag = 0; tag < 2; ++tag) {
    EXPECT_EQ(walkOf(c, "PEOPLE.MDX", tag, true), walkOf(c, "AGAIN.MDX", tag, true)) << "tag " << tag;
  }
}

TEST_F(IdxLock, AWriterRegionHeldElsewhereIsWaitedForThenRefused) {
  DbfConnection* c = c_;
  Pipe held, done;
  const pid_t child = holdRegion(held, done, kNdxWriterOffset, kIndexSlotLength);
  ASSERT_EQ(held.receive(), 'h');
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  // Opening succeeds while the writer region is held; only the lock for writing meets it.
  ASSERT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0); }), 0);
  dbf::setLockWaitLimitForTesting(300);
  EXPECT_EQ(raisedId([&] { lockTableFiles(u); }), kMsgRegionLocked);
  done.send('d');
  // Waiting for the child to end makes sure the region is free before the second attempt.
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_EQ(raisedId([&] { lockTableFiles(u); }), 0);
  lockReleaseTableFiles(u);
}

TEST_F(IdxLock, OpeningWithoutAFreeReaderSlotGivesTooManyReaders) {
  DbfConnection* c = c_;
  Pipe held, done;
  const pid_t child = holdRegion(held, done, kIndexOpenSlotFirst, kIndexSlotLength);
  ASSERT_EQ(held.receive(), 'h');
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  EXPECT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0); }), kMsgIdxTooManyReaders);
  // A refused open must not leave a half-opened index in the table's list.
  EXPECT_EQ(u->table->indexes, nullptr);
  done.send('d');
  EXPECT_EQ(waitFor(child), 0);
}

}  // namespace
