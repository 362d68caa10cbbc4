// Region locks and share modes between processes and between handles of one process. A child
// process opens its own handle (inherited handles share the parent's locks), answers through its
// exit code, and the two take turns through pipes, never by waiting a while.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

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

// A pair of touching regions taken with one request is two regions to DOS: each refuses an
// overlap, each may be unlocked alone, and the pair is given back only as it was taken.
TEST_F(DosLock, RegionPairIsTwoRegionsTakenAndGivenBackTogether) {
  dos::Handle h = open();
  ASSERT_EQ(dos::LockRegionPair(h, 20, 1, 9), 0);
  EXPECT_EQ(lockInChild(20, 1), dos::kErrLockViolation);
  EXPECT_EQ(lockInChild(28, 1), dos::kErrLockViolation);
  EXPECT_EQ(lockInChild(30, 1), 0);
  EXPECT_EQ(dos::LockRegion(h, 25, 1), dos::kErrLockViolation);
  EXPECT_EQ(dos::LockRegionPair(h, 10, 5, 6), dos::kErrLockViolation);  // its second part overlaps
  EXPECT_EQ(dos::LockRegionPair(h, 40, 1, 0), dos::kErrInvalidFunction);
  EXPECT_EQ(dos::UnlockRegion(h, 20, 10), dos::kErrLockViolation);       // two regions, not one
  EXPECT_EQ(dos::UnlockRegionPair(h, 20, 1, 8), dos::kErrLockViolation);
  // The first alone goes, the second stays held.
  ASSERT_EQ(dos::UnlockRegion(h, 20, 1), 0);
  EXPECT_EQ(lockInChild(20, 1), 0);
  EXPECT_EQ(lockInChild(21, 1), dos::kErrLockViolation);
  ASSERT_EQ(dos::LockRegion(h, 20, 1), 0);
  ASSERT_EQ(dos::UnlockRegionPair(h, 20, 1, 9), 0);
  EXPECT_EQ(lockInChild(20, 10), 0);
  EXPECT_EQ(dos::UnlockRegion(h, 21, 9), dos::kErrLockViolation);
  dos::Close(h);
}

// Many scattered regions with gap bridging (as the rows an UPDATE of every tenth row locks ahead):
// the kernel holds them as few spans, and yet another process finds every held region locked,
// every released one free together with the gaps beside it, and everything free once all are
// released. Without bridging the gaps stay free.
TEST_F(DosLock, ScatteredRegionsAreLockedToOthersExactlyUntilReleased) {
  for (const bool inOrder : {false, true}) {
    SCOPED_TRACE(inOrder ? "released in one request" : "released one by one");
    struct Probe {
      uint32_t offset, length;
      bool locked;
    };
    // In a child: the number of probes whose region is not as expected (a free one is taken there).
    auto mismatches = [](const std::vector<Probe>& probes) {
      return inChild([&] {
        dos::Handle c = 0;
        if (dos::Open("D:\\T.DBF", dos::kOpenReadWrite | dos::kShareDenyNone, &c) != 0) return 255;
        int wrong = 0;
        for (const Probe& p : probes) {
          const uint16_t error = dos::LockRegion(c, p.offset, p.length);
          if (error != (p.locked ? dos::kErrLockViolation : 0)) ++wrong;
          if (error == 0) dos::UnlockRegion(c, p.offset, p.length);
        }
        return std::min(wrong, 200);
      });
    };
    constexpr uint32_t kCount = 2000;
    auto offsetOf = [](uint32_t n) { return 1000 + 100 * n; };
    dos::Handle h = open();
    ASSERT_EQ(dos::SetLockGapBridging(h, true), 0);
    // A gap byte another handle holds first is left out of every span, and costs h nothing.
    dos::Handle other = open();
    ASSERT_EQ(dos::LockRegion(other, offsetOf(1500) + 50, 1), 0);
    for (uint32_t n = 0; n < kCount; ++n) ASSERT_EQ(dos::LockRegion(h, offsetOf(n), 10), 0) << n;
    std::vector<Probe> all;
    for (uint32_t n = 0; n < kCount; ++n) all.push_back({offsetOf(n), 10, true});
    EXPECT_EQ(mismatches(all), 0);
    // Without bridging (the default) the gaps between many regions stay free to others.
    for (uint32_t n = 0; n < 100; ++n) ASSERT_EQ(dos::LockRegion(other, 500000 + 100 * n, 10), 0) << n;
    std::vector<Probe> gaps;
    for (uint32_t n = 0; n < 99; ++n) gaps.push_back({500000 + 100 * n + 10, 90, false});
    EXPECT_EQ(mismatches(gaps), 0);

    // Past the first few spans, the regions and the gaps between them are held whole, up to the
    // gap byte other holds.
    EXPECT_FALSE(dos::HoldsLockedRange(h, offsetOf(0), offsetOf(1) + 10 - offsetOf(0)));
    EXPECT_TRUE(dos::HoldsLockedRange(h, offsetOf(100), offsetOf(1500) + 10 - offsetOf(100)));
    EXPECT_FALSE(dos::HoldsLockedRange(h, offsetOf(1500), offsetOf(1501) - offsetOf(1500)));

    // Released: the first, one in the middle of a run, the last, and every seventh; one by one or
    // all in one request (which also answers for a region not held, after giving back the others).
    std::vector<Probe> after;
    std::vector<dos::LockedRegion> released;
    for (uint32_t n = 0; n < kCount; ++n) {
      const bool release = n == 0 || n == 1000 || n == kCount - 1 || n % 7 == 3;
      if (release && inOrder) released.push_back({offsetOf(n), 10});
      if (release && !inOrder) {
        ASSERT_EQ(dos::UnlockRegion(h, offsetOf(n), 10), 0) << n;
      }
      after.push_back({offsetOf(n), 10, !release});
    }
    if (inOrder) {
      released.insert(released.begin() + 5, {offsetOf(40) + 20, 10});
      EXPECT_EQ(dos::UnlockRegionsInOrder(h, released), dos::kErrLockViolation);
    }
    EXPECT_FALSE(dos::HoldsLockedRange(h, offsetOf(999), offsetOf(1001) + 10 - offsetOf(999)));
    EXPECT_TRUE(dos::HoldsLockedRange(h, offsetOf(1001), offsetOf(1002) + 10 - offsetOf(1001)));
    after.push_back({offsetOf(1000) - 90, 190, false});  // the region and both gaps beside it
    EXPECT_EQ(mismatches(after), 0);
    // DOS still sees the regions exactly: a gap inside a span is free to h, a held region is not.
    EXPECT_EQ(dos::LockRegion(h, offsetOf(500) + 20, 5), 0);
    EXPECT_EQ(dos::UnlockRegion(h, offsetOf(500) + 20, 5), 0);
    EXPECT_EQ(dos::LockRegion(h, offsetOf(501) + 9, 5), dos::kErrLockViolation);
    EXPECT_EQ(dos::LockRegion(h, offsetOf(1000), 10), 0);
    EXPECT_EQ(mismatches({{offsetOf(1000), 10, true}}), 0);

    for (uint32_t n = 0; n < kCount; ++n) {
      if (n != 1000 && (n == 0 || n == kCount - 1 || n % 7 == 3)) continue;
      ASSERT_EQ(dos::UnlockRegion(h, offsetOf(n), 10), 0) << n;
    }
    ASSERT_EQ(dos::UnlockRegion(other, offsetOf(1500) + 50, 1), 0);
    for (uint32_t n = 0; n < 100; ++n) ASSERT_EQ(dos::UnlockRegion(other, 500000 + 100 * n, 10), 0) << n;
    EXPECT_EQ(mismatches({{0, 600000, false}}), 0);
    dos::Close(other);
    dos::Close(h);
  }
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
