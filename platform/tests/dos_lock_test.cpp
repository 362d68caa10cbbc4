// Region locks and share modes between processes and between handles of one process. A child
// process opens its own handle (inherited handles share the parent's locks), answers through its
// exit code, and the two take turns through pipes, never by waiting a while.
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/tests/dos_test_folder.h"

namespace {

class DosLock : public DosFolderTest {
 protected:
  void SetUp() override {
    DosFolderTest::SetUp();
    writeFile("t.dbf", std::string(64, 'x'));
  }

  // Runs `body` in a child process and returns its result (the exit code), or -1.
  static int inChild(const std::function<int()>& body) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  static int lockInChild(uint32_t offset, uint32_t length) {
    return inChild([=] {
      dos::Handle h = 0;
      if (uint16_t error = dos::Open("D:\\T.DBF", dos::kOpenReadWrite | dos::kShareDenyNone, &h)) {
        return 100 + error;
      }
      return int{dos::LockRegion(h, offset, length)};
    });
  }

  static int openInChild(uint16_t mode) {
    return inChild([=] {
      dos::Handle h = 0;
      return int{dos::Open("D:\\T.DBF", mode, &h)};
    });
  }

  static dos::Handle open(uint16_t mode = dos::kOpenReadWrite | dos::kShareDenyNone) {
    dos::Handle h = 0;
    EXPECT_EQ(dos::Open("D:\\T.DBF", mode, &h), 0);
    return h;
  }
};

TEST_F(DosLock, RegionHeldHereIsRefusedToAnotherProcessAndAnotherHandleAtOnce) {
  dos::Handle h = open();
  ASSERT_EQ(dos::LockRegion(h, 10, 5), 0);
  EXPECT_EQ(lockInChild(14, 1), dos::kErrLockViolation);
  EXPECT_EQ(lockInChild(0, 10), 0);  // touching, not overlapping
  EXPECT_EQ(lockInChild(15, 100), 0);
  // Far offsets (the dBASE lock areas lie near 4 GB) work too.
  ASSERT_EQ(dos::LockRegion(h, 0xEFFFFFFFu, 1), 0);
  EXPECT_EQ(lockInChild(0xEFFFFFFFu, 1), dos::kErrLockViolation);

  dos::Handle other = open();
  EXPECT_EQ(dos::LockRegion(other, 12, 1), dos::kErrLockViolation);
  EXPECT_EQ(dos::LockRegion(other, 20, 1), 0);
  EXPECT_EQ(dos::LockRegion(h, 20, 1), dos::kErrLockViolation);

  ASSERT_EQ(dos::UnlockRegion(h, 10, 5), 0);
  EXPECT_EQ(lockInChild(14, 1), 0);
  EXPECT_EQ(dos::LockRegion(other, 12, 1), 0);
  dos::Close(other);
  dos::Close(h);
}

TEST_F(DosLock, RegionHeldByAnotherProcessIsRefusedHereUntilItEnds) {
  int toParent[2], toChild[2];
  ASSERT_EQ(pipe(toParent), 0);
  ASSERT_EQ(pipe(toChild), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dos::Handle h = 0;
    char go = 0;
    int code = dos::Open("D:\\T.DBF", dos::kOpenReadWrite | dos::kShareDenyNone, &h);
    if (code == 0) code = dos::LockRegion(h, 0, 8);
    if (write(toParent[1], "L", 1) != 1 || read(toChild[0], &go, 1) != 1) code = 99;
    if (code == 0) code = dos::UnlockRegion(h, 0, 8);
    if (write(toParent[1], "U", 1) != 1 || read(toChild[0], &go, 1) != 1) code = 99;
    _exit(code);
  }
  char step = 0;
  dos::Handle h = open();
  ASSERT_EQ(read(toParent[0], &step, 1), 1);
  EXPECT_EQ(dos::LockRegion(h, 7, 2), dos::kErrLockViolation);
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  ASSERT_EQ(read(toParent[0], &step, 1), 1);
  EXPECT_EQ(dos::LockRegion(h, 7, 2), 0);
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]}) close(fd);
  dos::Close(h);
}

TEST_F(DosLock, SameHandleIsRefusedAnOverlapAndUnlocksOnlyExactRegions) {
  dos::Handle h = open();
  ASSERT_EQ(dos::LockRegion(h, 100, 10), 0);
  EXPECT_EQ(dos::LockRegion(h, 105, 10), dos::kErrLockViolation);
  EXPECT_EQ(dos::LockRegion(h, 100, 10), dos::kErrLockViolation);
  EXPECT_EQ(dos::LockRegion(h, 0, 0), dos::kErrInvalidFunction);
  EXPECT_EQ(dos::UnlockRegion(h, 100, 5), dos::kErrLockViolation);
  EXPECT_EQ(dos::UnlockRegion(h, 200, 5), dos::kErrLockViolation);
  // The refused calls changed nothing: the whole region is still held.
  EXPECT_EQ(lockInChild(109, 1), dos::kErrLockViolation);
  ASSERT_EQ(dos::UnlockRegion(h, 100, 10), 0);
  EXPECT_EQ(dos::UnlockRegion(h, 100, 10), dos::kErrLockViolation);
  EXPECT_EQ(dos::LockRegion(h, 105, 10), 0);
  EXPECT_EQ(dos::LockRegion(dos::Handle{999}, 0, 1), dos::kErrInvalidHandle);
  dos::Close(h);
}

// Regions that touch are separate regions to DOS, though the kernel merges them: each is refused
// an overlap by its neighbours alone, unlocked alone, and an unlock in the middle of a run leaves
// the bytes around it held for other programs.
TEST_F(DosLock, AdjacentRegionsStaySeparateAmongMany) {
  dos::Handle h = open();
  for (uint32_t n = 0; n < 1000; ++n) ASSERT_EQ(dos::LockRegion(h, 1000 + 10 * n, 10), 0);
  const struct {
    const char* name;
    uint32_t offset, length;
    uint16_t expected;
  } kCases[] = {{"inside one", 5003, 2, dos::kErrLockViolation},
                {"across two", 5008, 4, dos::kErrLockViolation},
                {"over the last", 10999, 5, dos::kErrLockViolation},
                {"touching the first", 990, 10, 0},
                {"touching the last", 11000, 1, 0}};
  for (const auto& k : kCases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(dos::LockRegion(h, k.offset, k.length), k.expected);
  }
  EXPECT_EQ(dos::UnlockRegion(h, 5000, 20), dos::kErrLockViolation);  // two regions, not one
  ASSERT_EQ(dos::UnlockRegion(h, 5000, 10), 0);
  EXPECT_EQ(lockInChild(5000, 10), 0);
  EXPECT_EQ(lockInChild(4999, 1), dos::kErrLockViolation);
  EXPECT_EQ(lockInChild(5010, 1), dos::kErrLockViolation);
  EXPECT_EQ(dos::LockRegion(h, 5000, 10), 0);
  dos::Close(h);
}

TEST_F(DosLock, LocksSurviveClosingADuplicateAndEndWithTheLastHandle) {
  dos::Handle h = open();
  ASSERT_EQ(dos::LockRegion(h, 0, 4), 0);
  dos::Handle copy = 0;
  ASSERT_EQ(dos::Duplicate(h, &copy), 0);
  EXPECT_EQ(dos::LockRegion(copy, 2, 1), dos::kErrLockViolation);  // the same file entry
  ASSERT_EQ(dos::Close(copy), 0);  // as a commit by duplicate and close does
  EXPECT_EQ(lockInChild(0, 4), dos::kErrLockViolation);
  ASSERT_EQ(dos::Close(h), 0);
  EXPECT_EQ(lockInChild(0, 4), 0);
}

TEST_F(DosLock, ReadOnlyFileLocksExcludeOneAnother) {
  // Without root, a read-only file gets read-only descriptors, which cannot take write locks.
  ASSERT_EQ(dos::SetAttributes("D:\\T.DBF", dos::kAttrReadOnly), 0);
  dos::Handle h = open(dos::kOpenRead | dos::kShareDenyNone);
  dos::Handle other = open(dos::kOpenRead | dos::kShareDenyNone);
  ASSERT_EQ(dos::LockRegion(h, 0, 10), 0);
  EXPECT_EQ(dos::LockRegion(other, 5, 1), dos::kErrLockViolation);
  EXPECT_EQ(inChild([] {
              dos::Handle c = 0;
              uint16_t error = dos::Open("D:\\T.DBF", dos::kOpenRead | dos::kShareDenyNone, &c);
              return error ? 100 + error : int{dos::LockRegion(c, 9, 3)};
            }),
            dos::kErrLockViolation);
  ASSERT_EQ(dos::UnlockRegion(h, 0, 10), 0);
  EXPECT_EQ(dos::LockRegion(h, 0, 10), 0);  // the refused attempts left nothing behind
  EXPECT_EQ(dos::LockRegion(other, 0, 10), dos::kErrLockViolation);
  dos::Close(other);
  dos::Close(h);
}

TEST_F(DosLock, ExclusiveOpenRefusesEveryOtherOpenAndTheReverse) {
  constexpr uint16_t kExclusive = dos::kOpenReadWrite | dos::kShareExclusive;
  constexpr uint16_t kShared = dos::kOpenRead | dos::kShareDenyNone;
  dos::Handle h = open(kExclusive);
  dos::Handle other = 0;
  EXPECT_EQ(dos::Open("D:\\T.DBF", kShared, &other), dos::kErrSharingViolation);
  EXPECT_EQ(dos::Open("D:\\T.DBF", kExclusive, &other), dos::kErrSharingViolation);
  EXPECT_EQ(dos::Open("D:\\t.dbf", dos::kOpenRead | dos::kShareCompat, &other),
            dos::kErrSharingViolation);
  EXPECT_EQ(dos::Create("D:\\T.DBF", 0, &other), dos::kErrSharingViolation);
  EXPECT_EQ(readFile("t.dbf").size(), 64u);  // the refused create emptied nothing
  EXPECT_EQ(openInChild(kShared), dos::kErrSharingViolation);
  dos::Close(h);
  EXPECT_EQ(openInChild(kExclusive), 0);

  h = open(kShared);
  EXPECT_EQ(dos::Open("D:\\T.DBF", kExclusive, &other), dos::kErrSharingViolation);
  EXPECT_EQ(openInChild(kExclusive), dos::kErrSharingViolation);
  EXPECT_EQ(openInChild(kShared), 0);
  dos::Close(h);
}

TEST_F(DosLock, DenyWriteRefusesWritersOnly) {
  dos::Handle h = open(dos::kOpenRead | dos::kShareDenyWrite);
  dos::Handle other = 0;
  ASSERT_EQ(dos::Open("D:\\T.DBF", dos::kOpenRead | dos::kShareDenyNone, &other), 0);
  dos::Close(other);
  EXPECT_EQ(dos::Open("D:\\T.DBF", dos::kOpenReadWrite | dos::kShareDenyNone, &other),
            dos::kErrSharingViolation);
  EXPECT_EQ(openInChild(dos::kOpenWrite | dos::kShareDenyNone), dos::kErrSharingViolation);
  dos::Close(h);
  // A writer already there refuses a later deny-write open.
  h = open(dos::kOpenReadWrite | dos::kShareDenyNone);
  EXPECT_EQ(dos::Open("D:\\T.DBF", dos::kOpenRead | dos::kShareDenyWrite, &other),
            dos::kErrSharingViolation);
  dos::Close(h);
}

}  // namespace
