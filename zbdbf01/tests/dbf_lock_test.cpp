// Locking with real processes (fork) and with two connections of one process: record locks
// refuse each other at once, a header lock backs off and then succeeds, an exclusive open refuses
// everybody else, and several writers appending at once leave every record and memo whole.
// Children answer through their exit code and take turns with the parent through pipes.
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <set>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_lock_entries.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/memo_format.h"
#include "zbdbf01/tests/dbf_process_support.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/utl_delay.h"

namespace {

using dbftest::DbfTest;
using dbftest::Pipe;
using dbftest::spawn;
using dbftest::waitFor;
using dbftest::newField;
using dbftest::raisedId;

class DbfLock : public DbfTest {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    DbfConnection* c = connect();
    const DbfNewField fields[] = {newField("ID", 'N', 8), newField("NAME", 'C', 20),
                                  newField("NOTES", 'M', 10)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("SHARED.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c, "SHARED.DBF");
    for (int i = 1; i <= 3; ++i) append(u, {std::to_string(i), "row", ""});
    close(c);
  }

  // In a child: a fresh connection's use of the shared table, positioned on record.
  DbfTableUse* childUse(int record, const char* connectString = "") {
    DbfConnection* c = connect(connectString);
    DbfTableUse* u = use(c, "SHARED.DBF");
    if (u != nullptr && record > 0) dbfReadRecord(u, record);
    return u;
  }
};

TEST_F(DbfLock, RecordLocksRefuseOtherProcessesAtOnce) {
  DbfTableUse* u = childUse(2);
  ASSERT_NE(u, nullptr);
  lockRecord(u, kLockRead);
  lockRecord(u, kLockWrite);
  const pid_t pid = spawn([&] {
    DbfTableUse* other = childUse(2);
    const uint16_t read = raisedId([&] { lockRecord(other, kLockRead); });
    dbfReadRecord(other, 2);  // a locked record can still be read
    dbfReadRecord(other, 1);
    const uint16_t free = raisedId([&] { lockRecord(other, kLockRead); lockRecord(other, kLockWrite); });
    return read == kMsgRecordLocked && free == 0 ? 0 : 1;
  });
  EXPECT_EQ(waitFor(pid), 0);
  lockReleaseStatement(u, kLockWrite);
  lockReleaseStatement(u, kLockRead);
  const pid_t again = spawn([&] {
    DbfTableUse* other = childUse(2);
    return raisedId([&] { lockRecord(other, kLockRead); }) == 0 ? 0 : 1;
  });
  EXPECT_EQ(waitFor(again), 0);
}

TEST_F(DbfLock, TwoConnectionsOfOneProcessExcludeEachOther) {
  DbfTableUse* a = childUse(1);
  DbfTableUse* b = childUse(1);
  lockRecord(a, kLockRead);
  EXPECT_EQ(raisedId([&] { lockRecord(b, kLockRead); }), kMsgRecordLocked);
  EXPECT_TRUE(lockDbfHeader(a->table));
  EXPECT_FALSE(lockDbfHeader(b->table));
  EXPECT_TRUE(lockMemoHeader(a->table));  // opens the memo file on the way
  EXPECT_NE(a->table->memoHandle, 0);
  EXPECT_FALSE(lockMemoHeader(b->table));
  // Waiting is bounded: the back-off gives up with the region message and keeps no lock.
  dbf::setLockWaitLimitForTesting(300);
  lockSetBackoffDelayForTesting(20);
  EXPECT_EQ(raisedId([&] { lockTableFiles(b); }), kMsgRegionLocked);
  EXPECT_EQ(lockBackoffDelay(), 320);  // 20, 80, 320 and there it stays
  EXPECT_EQ(b->table->openFlags & (kOpenHeaderLock | kOpenMemoLock), 0);
  lockReleaseTableFiles(a);
  EXPECT_EQ(raisedId([&] { lockTableFiles(b); }), 0);
  EXPECT_EQ(b->table->openFlags & (kOpenHeaderLock | kOpenMemoLock), kOpenHeaderLock | kOpenMemoLock);
  lockReleaseTableFiles(b);
}

TEST_F(DbfLock, UsesOfOneTableShareItsRecordLock) {
  DbfConnection* c = connect();
  DbfTableUse* first = use(c, "SHARED.DBF");
  DbfTableUse* second = use(c, "SHARED.DBF");
  ASSERT_EQ(first->table, second->table);
  dbfReadRecord(first, 3);
  dbfReadRecord(second, 3);
  lockRecord(first, kLockRead);
  lockRecord(second, kLockRead);
  EXPECT_EQ(first->table->recordLockCount, 1u);
  lockRecord(first, kLockWrite);
  lockRecord(first, kLockWrite);  // asked twice, locked once
  EXPECT_EQ(raisedId([&] { lockRecord(second, kLockWrite); }), kMsgRecordLocked);
  DbfTableUse* outsider = childUse(3);
  lockReleaseRecord(first, kLockWrite);
  lockReleaseRecord(first, kLockRead);
  EXPECT_EQ(raisedId([&] { lockRecord(outsider, kLockRead); }), kMsgRecordLocked);  // second holds it
  lockReleaseRecord(second, kLockRead);
  EXPECT_EQ(first->table->recordLockCount, 0u);
  EXPECT_EQ(raisedId([&] { lockRecord(outsider, kLockRead); }), 0);
  lockReleaseRecord(outsider, kLockRead);

  // A write lock that outlives its read lock keeps the record's body: another program can take
  // neither lock of it, and reading again here locks the flag byte again.
  lockRecord(first, kLockRead);
  lockRecord(first, kLockWrite);
  lockReleaseRecord(first, kLockRead);
  EXPECT_EQ(raisedId([&] { lockRecord(outsider, kLockRead); }), kMsgRecordLocked);
  EXPECT_EQ(raisedId([&] { lockRecord(outsider, kLockWrite); }), kMsgRecordLocked);
  lockRecord(second, kLockRead);
  EXPECT_EQ(first->table->recordLockCount, 1u);
  lockReleaseStatement(first, kLockWrite);
  EXPECT_EQ(raisedId([&] { lockRecord(outsider, kLockRead); }), kMsgRecordLocked);  // second reads
  lockReleaseStatement(second, kLockRead);
  EXPECT_EQ(first->table->recordLockCount, 0u);
  EXPECT_EQ(raisedId([&] { lockRecord(outsider, kLockRead); lockRecord(outsider, kLockWrite); }), 0);
}

// Two uses of one table lock and release many records at random: the table's entries follow a
// model of who holds what, and another program is refused exactly the records still held.
// A statement under record locking may hold a lock on each of a million records: the entries
// outgrow what one block of the table's pool holds, and still find, release and close cleanly.
TEST_F(DbfLock, AMillionRecordLockEntriesFitAndGo) {
  constexpr uint32_t kRecords = 1100000;
  DbfConnection* c = connect();
  DbfTableUse* u = use(c, "SHARED.DBF");
  DbfTable* t = u->table;
  EXPECT_EQ(raisedId([&] {
              for (uint32_t r = 1; r <= kRecords; ++r) lockEntryMake(t, r)->readers = u->useBit;
            }),
            0);
  ASSERT_EQ(t->recordLockCount, kRecords);
  for (uint32_t r : {1u, 4096u, 777777u, kRecords}) {
    ASSERT_NE(lockEntryFind(t, r), nullptr) << r;
  }
  EXPECT_EQ(lockEntryFind(t, kRecords + 1), nullptr);
  for (uint32_t r = 1; r <= kRecords; r += 2) lockEntryRemove(t, r);
  EXPECT_EQ(t->recordLockCount, kRecords / 2);
  for (uint32_t r = 2; r <= kRecords; r += 2) lockEntryFind(t, r)->readers = 0;
  lockEntrySweep(t);
  EXPECT_EQ(t->recordLockCount, 0u);
}

TEST_F(DbfLock, ManyRecordLocksFollowAModel) {
  constexpr uint32_t kSeed = 4242;
  constexpr int32_t kRecords = 600;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  DbfConnection* c = connect();
  DbfTableUse* filler = use(c, "SHARED.DBF");
  for (int32_t n = 4; n <= kRecords; ++n) append(filler, {std::to_string(n), "row", ""});
  DbfTableUse* uses[] = {use(c, "SHARED.DBF"), use(c, "SHARED.DBF")};
  std::map<int32_t, std::pair<uint16_t, uint16_t>> model;  // record: {readers, writers}
  std::mt19937 random(kSeed);
  for (int step = 0; step < 6000; ++step) {
    DbfTableUse* u = uses[random() % 2];
    const auto record = static_cast<int32_t>(1 + random() % kRecords);
    const uint16_t kind = random() % 3 == 0 ? kLockWrite : kLockRead;
    auto& [readers, writers] = model[record];
    u->currentRecord = record;
    u->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
    if (random() % 2 == 0) {
      // A write lock is refused while the other use holds one.
      const bool refused = kind == kLockWrite && (writers & ~u->useBit) != 0;
      EXPECT_EQ(raisedId([&] { lockRecord(u, kind); }), refused ? kMsgRecordLocked : 0);
      if (!refused) (kind == kLockRead ? readers : writers) |= u->useBit;
    } else {
      lockReleaseRecord(u, kind);
      (kind == kLockRead ? readers : writers) &= static_cast<uint16_t>(~u->useBit);
    }
    if (readers == 0 && writers == 0) model.erase(record);
    ASSERT_EQ(u->table->recordLockCount, model.size()) << "step " << step;
  }
  for (DbfTableUse* u : uses) {
    for (const auto& [record, holders] : model) {
      u->currentRecord = record;
      EXPECT_EQ(lockHasRecord(u, kLockRead), (holders.first & u->useBit) != 0);
      EXPECT_EQ(lockHasRecord(u, kLockWrite), (holders.second & u->useBit) != 0);
    }
  }
  const pid_t pid = spawn([&] {
    DbfTableUse* outsider = childUse(0);
    for (int32_t record = 1; record <= kRecords; ++record) {
      outsider->currentRecord = record;
      const bool refused = utlCatch([&] { lockRecord(outsider, kLockWrite); });
      if (refused != (model.count(record) != 0)) return 1;
      if (!refused) lockReleaseRecord(outsider, kLockWrite);
    }
    return 0;
  });
  EXPECT_EQ(waitFor(pid), 0);
  for (DbfTableUse* u : uses) {
    lockReleaseStatement(u, kLockWrite);
    lockReleaseStatement(u, kLockRead);
  }
  EXPECT_EQ(uses[0]->table->recordLockCount, 0u);
}

TEST_F(DbfLock, HeaderLockBacksOffThenSucceeds) {
  Pipe toHolder, fromHolder, fromWaiter;
  const pid_t holder = spawn([&] {
    DbfTableUse* u = childUse(0);
    if (!lockDbfHeader(u->table)) return 1;
    fromHolder.send('h');
    toHolder.receive();
    lockReleaseDbfHeader(u->table);
    return 0;
  });
  ASSERT_EQ(fromHolder.receive(), 'h');
  const pid_t waiter = spawn([&] {
    DbfTableUse* u = childUse(0);
    if (lockDbfHeader(u->table)) return 2;
    fromWaiter.send('r');
    lockTableFiles(u);  // waits with back-off until the holder lets go
    return (u->table->openFlags & kOpenHeaderLock) ? 0 : 3;
  });
  ASSERT_EQ(fromWaiter.receive(), 'r');
  toHolder.send('g');
  EXPECT_EQ(waitFor(holder), 0);
  EXPECT_EQ(waitFor(waiter), 0);
}

// A refused memo header is waited for with pauses, not by taking and giving up the DBF header as
// fast as the system allows: the waiter spends far less processor time than the wait lasts.
TEST_F(DbfLock, MemoHeaderIsWaitedForWithoutSpinning) {
  Pipe toHolder, fromHolder, fromWaiter;
  const pid_t holder = spawn([&] {
    DbfTableUse* u = childUse(0);
    if (!lockMemoHeader(u->table)) return 1;
    fromHolder.send('h');
    toHolder.receive();
    utlDelay(400);
    lockReleaseMemoHeader(u->table);
    return 0;
  });
  ASSERT_EQ(fromHolder.receive(), 'h');
  const pid_t waiter = spawn([&] {
    DbfTableUse* u = childUse(0);
    if (lockMemoHeader(u->table)) return 2;
    fromWaiter.send('r');
    const std::clock_t start = std::clock();
    lockTableFiles(u);
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    if ((u->table->openFlags & (kOpenHeaderLock | kOpenMemoLock)) != (kOpenHeaderLock | kOpenMemoLock)) return 3;
    return seconds < 0.2 ? 0 : 4;
  });
  ASSERT_EQ(fromWaiter.receive(), 'r');
  toHolder.send('g');
  EXPECT_EQ(waitFor(holder), 0);
  EXPECT_EQ(waitFor(waiter), 0);
}

TEST_F(DbfLock, ExclusiveOpenRefusesEveryOtherOpen) {
  DbfConnection* c = connect("LOCKING=FILE");
  DbfTableUse* x = use(c, "SHARED.DBF");
  ASSERT_NE(x, nullptr);
  EXPECT_TRUE(x->table->openFlags & kOpenExclusive);
  // Its own header lock is had at once: byte 0, which the exclusive open holds, does not refuse
  // it, and the change goes through.
  dbf::setLockWaitLimitForTesting(200);
  EXPECT_EQ(raisedId([&] { lockTableFiles(x); }), 0);
  EXPECT_EQ(raisedId([&] { append(x, {"4", "exclusive", "memo"}); }), 0);
  lockReleaseTableFiles(x);
  EXPECT_EQ(raisedId([&] { lockTableFiles(x); }), 0);
  lockReleaseTableFiles(x);
  const pid_t pid = spawn([&] { return childUse(0) == nullptr ? 0 : 1; });
  EXPECT_EQ(waitFor(pid), 0);
  EXPECT_EQ(childUse(0), nullptr);  // another connection of this process too
  close(c);
  // While another program has it open, the exclusive open is refused.
  Pipe fromChild, toChild;
  const pid_t sharer = spawn([&] {
    DbfTableUse* u = childUse(0);
    fromChild.send(u != nullptr ? 'o' : 'x');
    toChild.receive();
    return 0;
  });
  ASSERT_EQ(fromChild.receive(), 'o');
  DbfConnection* d = connect("LOCKING=FILE");
  EXPECT_EQ(use(d, "SHARED.DBF"), nullptr);
  EXPECT_NE(lastId_, 0);
  toChild.send('q');
  EXPECT_EQ(waitFor(sharer), 0);
  EXPECT_NE(use(d, "SHARED.DBF"), nullptr);
}

TEST_F(DbfLock, ConcurrentWritersLeaveEveryRecordAndMemoWhole) {
  constexpr int kWriters = 4;
  constexpr int kRecords = 40;
  auto memoOf = [](int writer, int m) {
    return std::string(static_cast<size_t>(100 + (writer * 7919 + m * 104729) % 1500), static_cast<char>('a' + writer)) +
           "#" + std::to_string(writer) + "/" + std::to_string(m);
  };
  std::vector<pid_t> pids;
  for (int w = 1; w <= kWriters; ++w) {
    pids.push_back(spawn([&, w] {
      DbfTableUse* u = childUse(0);
      // Two records per hold of the header: the second follows the count the first wrote.
      for (int m = 1; m <= kRecords; m += 2) {
        lockTableFiles(u);
        for (int k = m; k <= m + 1; ++k) {
          append(u, {std::to_string(w * 1000 + k), "writer " + std::to_string(w), memoOf(w, k)});
        }
        lockReleaseTableFiles(u);
      }
      return 0;
    }));
  }
  for (pid_t pid : pids) EXPECT_EQ(waitFor(pid), 0);

  DbfConnection* c = connect();
  DbfTableUse* u = use(c, "SHARED.DBF");
  ASSERT_EQ(dbfReadCount(u), 3u + kWriters * kRecords);
  std::set<int> ids;
  std::vector<std::pair<uint32_t, uint32_t>> extents;  // memo blocks [first, end)
  for (uint32_t r = 4; r <= u->table->recordCount; ++r) {
    dbfReadRecord(u, static_cast<int32_t>(r));
    const int id = std::stoi(field(u, 0));
    ids.insert(id);
    std::string memo;
    ASSERT_TRUE(dbfReadWholeMemo(u, field(u, 2).c_str(), &memo));
    EXPECT_EQ(memo, memoOf(id / 1000, id % 1000));
    const uint32_t block = dbf::memoBlockOfField(field(u, 2));
    extents.push_back({block, block + static_cast<uint32_t>((memo.size() + 2 + 511) / 512)});
  }
  EXPECT_EQ(ids.size(), static_cast<size_t>(kWriters * kRecords));
  std::sort(extents.begin(), extents.end());
  for (size_t i = 1; i < extents.size(); ++i) EXPECT_LE(extents[i - 1].second, extents[i].first);
}

TEST_F(DbfLock, IndexOpenSlotsNeverIncludeTheMdxWriterByte) {
  DbfTableUse* a = childUse(0);
  DbfTableUse* b = childUse(0);
  const dos::Handle first = a->table->dbfHandle;
  const dos::Handle second = b->table->dbfHandle;
  EXPECT_EQ(lockIndexOpenSlot(first, true), 448u);
  EXPECT_EQ(lockIndexOpenSlot(second, true), 449u);
  for (uint32_t slot = 450; slot <= 510; ++slot) EXPECT_EQ(lockIndexOpenSlot(first, true), slot);
  EXPECT_EQ(lockIndexOpenSlot(second, true), 0u);  // all taken: 511 is the writers' byte
  EXPECT_TRUE(lockRegion(second, kMdxWriterByte, 1));
  EXPECT_EQ(lockIndexOpenSlot(first, false), 0u);  // an NDX would use 511 too, now held
}

}  // namespace
