// Index locks with real processes (fork): two writers appending to one table under RECORD
// locking leave every tag equal to a rebuild; a writer region held elsewhere is waited for within
// the lock wait limit and then refused; reader slots run out with 1250.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "zbdbf01/index/idx_check.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/tests/index_test_support.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"

namespace {

using idxtest::IndexTest;
using idxtest::raisedId;

// Runs work in a child process; the child's exit code is work's answer (255 on a raise).
pid_t spawn(const std::function<int()>& work) {
  const pid_t pid = fork();
  if (pid == 0) {
    int code = 255;
    if (!utlCatch([&] { code = work(); })) _exit(code);
    _exit(255);
  }
  return pid;
}

int waitFor(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

struct Pipe {
  int fd[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe(fd), 0); }
  ~Pipe() {
    ::close(fd[0]);
    ::close(fd[1]);
  }
  void send(char c) const { EXPECT_EQ(write(fd[1], &c, 1), 1); }
  char receive() const {
    char c = 0;
    return read(fd[0], &c, 1) == 1 ? c : '\0';
  }
};

class IdxLock : public IndexTest {
 protected:
  static IdxConnectionInfo info(DbfConnection* c) {
    return {&c->tables, false, false, (c->flags & kConnFileLocking) != 0, (c->flags & kConnRecordLocking) != 0};
  }

  void createIndexes(DbfConnection* c, const char* ndx, const char* mdx) {
    ASSERT_EQ(raisedId([&] { idxCreate(info(c), nullptr, dos("PEOPLE.DBF").c_str(), dos(ndx).c_str(), nullptr, "NAME", 0); }), 0);
    for (auto [tag, key] : {std::pair{"BYID", "ID"}, std::pair{"BYNAME", "NAME"}}) {
      ASSERT_EQ(raisedId([&] { idxCreate(info(c), nullptr, dos("PEOPLE.DBF").c_str(), dos(mdx).c_str(), tag, key, 0); }), 0);
    }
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
};

TEST_F(IdxLock, TwoWritingProcessesLeaveEveryTagEqualToARebuild) {
  DbfConnection* c = connect();
  createPeople(c);
  createIndexes(c, "NAME.NDX", "PEOPLE.MDX");
  constexpr int kPerChild = 150;
  Pipe start[2];
  pid_t children[2];
  for (int child = 0; child < 2; ++child) {
    children[child] = spawn([&, child] {
      DbfConnection* mine = connect();
      DbfTableUse* u = use(mine, "PEOPLE.DBF");
      idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0);
      idxOpen(nullptr, u, dos("PEOPLE.MDX").c_str(), 0);
      if (start[child].receive() != 'g') return 1;
      for (int i = 0; i < kPerChild; ++i) {
        const int id = child * 1000 + i;
        lockTableFiles(u);
        append(u, {std::to_string(id), "P" + std::to_string((id * 7919) % 211), "", "", "", ""});
        lockReleaseTableFiles(u);
      }
      return 0;
    });
  }
  for (const Pipe& p : start) p.send('g');
  for (pid_t pid : children) EXPECT_EQ(waitFor(pid), 0);
  createIndexes(c, "AGAIN.NDX", "AGAIN.MDX");
  const std::vector<int32_t> byName = walkOf(c, "NAME.NDX", 0, true);
  EXPECT_EQ(byName.size(), 2u * kPerChild);
  EXPECT_EQ(byName, walkOf(c, "AGAIN.NDX", 0, true));
  for (uint16_t tag = 0; tag < 2; ++tag) {
    EXPECT_EQ(walkOf(c, "PEOPLE.MDX", tag, true), walkOf(c, "AGAIN.MDX", tag, true)) << "tag " << tag;
  }
}

TEST_F(IdxLock, AWriterRegionHeldElsewhereIsWaitedForThenRefused) {
  DbfConnection* c = connect();
  createPeople(c);
  createIndexes(c, "NAME.NDX", "PEOPLE.MDX");
  Pipe held, done;
  const pid_t child = spawn([&] {
    dos::Handle h = 0;
    if (dbf::openFile(onT("NAME.NDX").c_str(), true, dbf::OpenAccess::kReadWrite, dbf::OpenShare::kDenyNone, &h) != 0) return 1;
    if (lockRegion(h, kNdxWriterOffset, kIndexSlotLength) != 1) return 2;
    held.send('h');
    return done.receive() == 'd' ? 0 : 3;
  });
  ASSERT_EQ(held.receive(), 'h');
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  ASSERT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0); }), 0);
  dbf::setLockWaitLimitForTesting(300);
  EXPECT_EQ(raisedId([&] { lockTableFiles(u); }), kMsgRegionLocked);
  done.send('d');
  EXPECT_EQ(waitFor(child), 0);
  EXPECT_EQ(raisedId([&] { lockTableFiles(u); }), 0);
  lockReleaseTableFiles(u);
}

TEST_F(IdxLock, OpeningWithoutAFreeReaderSlotGivesTooManyReaders) {
  DbfConnection* c = connect();
  createPeople(c);
  createIndexes(c, "NAME.NDX", "PEOPLE.MDX");
  Pipe held, done;
  const pid_t child = spawn([&] {
    dos::Handle h = 0;
    if (dbf::openFile(onT("NAME.NDX").c_str(), true, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &h) != 0) return 1;
    if (lockRegion(h, kIndexOpenSlotFirst, kIndexSlotLength) != 1) return 2;
    held.send('h');
    return done.receive() == 'd' ? 0 : 3;
  });
  ASSERT_EQ(held.receive(), 'h');
  DbfTableUse* u = use(c, "PEOPLE.DBF");
  EXPECT_EQ(raisedId([&] { idxOpen(nullptr, u, dos("NAME.NDX").c_str(), 0); }), kMsgIdxTooManyReaders);
  EXPECT_EQ(u->table->indexes, nullptr);
  done.send('d');
  EXPECT_EQ(waitFor(child), 0);
}

}  // namespace
