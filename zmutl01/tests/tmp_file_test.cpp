// Temporary paged files against a plain in-memory model: random reads, writes and page pointers
// over many more pages than the cache holds, the disk files they make (and when), the spill file,
// page numbers beyond 16 bits, losing focus, truncating and reservations.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "platform/tests/test_environment.h"
#include "platform/kernel/memory.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder with DOS-sized names for the temporary files ($TMPDIR) and drive D: as the other
// fixed drive. The TmpFile lives in a pool of its own.
class TmpFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Eight characters under /tmp, so that every component has a DOS name; made atomically, so
    // that parallel runs never share it.
    std::string made = "/tmp/zbXXXXXX";
    ASSERT_NE(mkdtemp(made.data()), nullptr);
    folder_ = made;
    fs::create_directories(folder_ / "t");
    fs::create_directories(folder_ / "d");
    fs::create_directories(folder_ / "w");
    env_.set("TMPDIR", (folder_ / "t").string());
    env_.set("ZB_WINDIR", (folder_ / "w").string());
    dos::SetDriveRoot('D', (folder_ / "d").c_str());
    pool_ = MEMINIT(0);
    ASSERT_NE(pool_, nullptr);
    ASSERT_EQ(TMPOPEN(pool_, &file_), 0);
  }

  void TearDown() override {
    dos::ClearFailuresForTesting();
    TMPCLOSE(file_);
    MEMTERM(pool_);
    dos::SetDriveRoot('D', nullptr);
    env_.restore();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  static size_t filesIn(const fs::path& dir) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  // The named files in the temporary folder, in the folders of processes too.
  size_t tempFiles() const {
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder_ / "t")) n += e.is_regular_file() ? 1 : 0;
    return n;
  }
  static uint32_t sizeOf(dos::Handle h) {
    uint32_t size = 0;
    EXPECT_EQ(dos::FileSize(h, &size), 0);
    return size;
  }

  // Writes a recognisable page-sized pattern for a page number.
  static std::vector<uint8_t> pattern(uint32_t seed, size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed * 131 + i * 7 + (seed >> 8));
    return v;
  }
  uint16_t writePage(uint32_t page, uint32_t seed) {
    const auto v = pattern(seed, kTmpPageSize);
    return TMPWRITE(file_, page * kTmpPageSize, v.data(), kTmpPageSize);
  }
  void expectPage(uint32_t page, uint32_t seed) {
    std::vector<uint8_t> v(kTmpPageSize);
    ASSERT_EQ(TMPREAD(file_, page * kTmpPageSize, v.data(), kTmpPageSize), 0) << page;
    EXPECT_TRUE(v == pattern(seed, kTmpPageSize)) << "page " << page;
  }

  fs::path folder_;
  TestEnvironment env_;
  MemPool pool_ = nullptr;
  TmpFile* file_ = nullptr;
};

TEST_F(TmpFileTest, SmallFilesNeverTouchTheDisk) {
  const auto v = pattern(1, 100);
  ASSERT_EQ(TMPWRITE(file_, 0, v.data(), 100), 0);
  std::vector<uint8_t> back(100);
  ASSERT_EQ(TMPREAD(file_, 0, back.data(), 100), 0);
  EXPECT_EQ(back, v);
  EXPECT_EQ(file_->endMark, 100u);
  // The whole cache, 16 pages in their sets, still makes no file.
  for (uint32_t page = 0; page < 16; ++page) ASSERT_EQ(writePage(page, page), 0);
  EXPECT_EQ(tempFiles(), 0u);
  EXPECT_EQ(file_->firstName, nullptr);
}

TEST_F(TmpFileTest, SequentialWritesMakeTheFirstFileAtTheFirstEvictionAndNeverRead) {
  // Reads fail from the start: whole pages written in order are never read before being written.
  dos::SetFailureForTesting(dos::FailPoint::kRead, dos::kErrAccessDenied);
  for (uint32_t page = 0; page < 16; ++page) ASSERT_EQ(writePage(page, page), 0);
  EXPECT_EQ(file_->firstFile, 0);
  ASSERT_EQ(writePage(16, 16), 0);  // page 16 takes set 0: page 0 goes to disk
  EXPECT_NE(file_->firstFile, 0);
  EXPECT_EQ(tempFiles(), 0u) << "the file lost its name as soon as it was open";
  EXPECT_EQ(file_->firstPages, 1u);
  for (uint32_t page = 17; page < 40; ++page) ASSERT_EQ(writePage(page, page), 0);
  dos::ClearFailuresForTesting();
  // Each page evicted so far was written once, in order: pages 0 to 23.
  EXPECT_EQ(sizeOf(file_->firstFile), uint32_t{24} * kTmpPageSize);
  EXPECT_EQ(file_->firstPages, 24u);
  for (uint32_t page = 0; page < 40; ++page) expectPage(page, page);
}

TEST_F(TmpFileTest, AWriteAcrossPagesSplitsAtThePageEnd) {
  const auto v = pattern(9, 3000);
  ASSERT_EQ(TMPWRITE(file_, 1000, v.data(), 3000), 0);
  uint8_t* p = nullptr;
  uint16_t left = 0;
  ASSERT_EQ(tmpPagePointer(file_, 1000, &p, &left, 0), 0);
  EXPECT_EQ(left, 1048);
  EXPECT_EQ(std::memcmp(p, v.data(), 1048), 0);
  ASSERT_EQ(tmpPagePointer(file_, 2048, &p, &left, 0), 0);
  EXPECT_EQ(left, 2048);
  EXPECT_EQ(std::memcmp(p, v.data() + 1048, 1952), 0);
  EXPECT_EQ(file_->endMark, 4000u);
}

TEST_F(TmpFileTest, TheLeastRecentlyUsedWayOfASetIsReplaced) {
  ASSERT_EQ(writePage(8, 8), 0);
  ASSERT_EQ(writePage(16, 16), 0);  // set 0 holds 8 and 16; 8 is the older
  expectPage(8, 8);                  // now 16 is the older
  ASSERT_EQ(writePage(24, 24), 0);   // replaces 16, which is written back first
  const TmpSetEntry& e = file_->sets[0];
  EXPECT_TRUE((e.page[0] == 8 && e.page[1] == 24) || (e.page[0] == 24 && e.page[1] == 8));
  EXPECT_EQ(file_->highestPageWritten, 16u);
  expectPage(16, 16);
  expectPage(8, 8);
  expectPage(24, 24);
}

// Random reads, writes and page pointers over 200 pages (the cache holds 16) against a byte
// vector; focus is lost now and then, so files are reopened by name.
TEST_F(TmpFileTest, RandomTrafficMatchesAPlainModel) {
  constexpr uint32_t kSpan = 200 * kTmpPageSize;
  std::vector<uint8_t> model(kSpan, 0);
  std::vector<bool> written(kSpan, false);
  std::mt19937 rng(1105);
  for (int step = 0; step < 6000; ++step) {
    const uint32_t offset = rng() % kSpan;
    const uint32_t count = std::min<uint32_t>(rng() % 5000 + 1, kSpan - offset);
    SCOPED_TRACE(testing::Message() << "step " << step << " offset " << offset << " count " << count);
    switch (rng() % 8) {
      case 0:
      case 1:
      case 2: {
        std::vector<uint8_t> data(count);
        for (auto& b : data) b = static_cast<uint8_t>(rng());
        ASSERT_EQ(TMPWRITE(file_, offset, data.data(), static_cast<uint16_t>(count)), 0);
        std::copy(data.begin(), data.end(), model.begin() + offset);
        std::fill(written.begin() + offset, written.begin() + offset + count, true);
        break;
      }
      case 3: {
        uint8_t* p = nullptr;
        uint16_t left = 0;
        ASSERT_EQ(tmpPagePointer(file_, offset, &p, &left, 1), 0);
        ASSERT_EQ(left, kTmpPageSize - offset % kTmpPageSize);
        const uint32_t n = std::min<uint32_t>(left, 17);
        for (uint32_t i = 0; i < n; ++i) {
          p[i] = static_cast<uint8_t>(step + i);
          model[offset + i] = p[i];
          written[offset + i] = true;
        }
        break;
      }
      case 4:
        ASSERT_EQ(TMPLOSEFOCUS(file_), 0);
        EXPECT_EQ(file_->firstFile, 0);
        break;
      default: {
        std::vector<uint8_t> back(count);
        ASSERT_EQ(TMPREAD(file_, offset, back.data(), static_cast<uint16_t>(count)), 0);
        for (uint32_t i = 0; i < count; ++i) {
          if (written[offset + i]) {
            ASSERT_EQ(back[i], model[offset + i]) << "byte " << offset + i;
          }
        }
      }
    }
  }
  EXPECT_LE(tempFiles(), 1u);
}

TEST_F(TmpFileTest, LosingFocusReopensByName) {
  for (uint32_t page = 0; page < 24; ++page) ASSERT_EQ(writePage(page, page + 1000), 0);
  ASSERT_NE(file_->firstFile, 0);
  EXPECT_EQ(tempFiles(), 0u);
  ASSERT_EQ(TMPLOSEFOCUS(file_), 0);
  EXPECT_EQ(file_->firstFile, 0);
  EXPECT_EQ(tempFiles(), 1u);  // named now, for the reopen
  expectPage(0, 1000);  // on disk: the file is opened again
  EXPECT_NE(file_->firstFile, 0);
  for (uint32_t page = 0; page < 24; ++page) expectPage(page, page + 1000);
  // A second loss of focus keeps the name it has.
  ASSERT_EQ(TMPLOSEFOCUS(file_), 0);
  EXPECT_EQ(tempFiles(), 1u);
  for (uint32_t page = 0; page < 24; ++page) expectPage(page, page + 1000);
  ASSERT_EQ(TMPCLOSE(file_), 0);
  file_ = nullptr;
  EXPECT_EQ(filesIn(folder_ / "t"), 0u) << "the process's folder goes with its last file";
}

// A temporary folder whose name is no DOS name is reached through its alias: the file is made,
// paged, named for a reopen and deleted there.
TEST_F(TmpFileTest, ALongNamedTemporaryFolderIsReachedThroughItsAlias) {
  const fs::path longFolder = folder_ / "temporary_files";
  fs::create_directories(longFolder);
  env_.set("TMPDIR", longFolder.string());
  for (uint32_t page = 0; page < 24; ++page) ASSERT_EQ(writePage(page, page + 500), 0) << page;
  ASSERT_NE(file_->firstFile, 0);
  EXPECT_NE(std::string(file_->firstName).find("\\TEMPOR~1\\"), std::string::npos) << file_->firstName;
  ASSERT_EQ(TMPLOSEFOCUS(file_), 0);
  EXPECT_EQ(filesIn(longFolder), 1u);  // the process's folder, holding the named file
  for (uint32_t page = 0; page < 24; ++page) expectPage(page, page + 500);
  ASSERT_EQ(TMPCLOSE(file_), 0);
  file_ = nullptr;
  EXPECT_EQ(filesIn(longFolder), 0u);
}

// A file named for a reopen goes with the process however it ends, and a process killed with
// one leaves it to the next process that opens a temporary paged file.
TEST_F(TmpFileTest, NamedFilesGoWithTheirProcess) {
  enum End { kExit, kPoolEnd, kKill };
  for (const End end : {kExit, kPoolEnd, kKill}) {
    SCOPED_TRACE(end);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (uint32_t page = 0; page < 24; ++page) {
        if (writePage(page, page) != 0) _exit(2);
      }
      if (TMPLOSEFOCUS(file_) != 0 || tempFiles() != 1) _exit(3);
      if (end == kKill) raise(SIGKILL);
      if (end == kPoolEnd) MEMTERM(pool_);
      std::exit(0);  // the exit handlers run, as at a program's end
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (end != kKill) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      EXPECT_EQ(filesIn(folder_ / "t"), 0u);
      continue;
    }
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(tempFiles(), 1u);
    // A later process: its first temporary paged file sweeps the folder of the dead one.
    const pid_t later = fork();
    ASSERT_GE(later, 0);
    if (later == 0) {
      TmpFile* other = nullptr;
      _exit(TMPOPEN(pool_, &other) == 0 && TMPCLOSE(other) == 0 ? 0 : 1);
    }
    ASSERT_EQ(waitpid(later, &status, 0), later);
    EXPECT_EQ(filesIn(folder_ / "t"), 0u);
  }
}

TEST_F(TmpFileTest, PagesFrom16384GoToTheSpillFile) {
  ASSERT_EQ(writePage(3, 3), 0);
  ASSERT_EQ(writePage(16384, 77), 0);
  // Push both out of their sets (3 and 0).
  for (uint32_t page : {11u, 19u, 16392u, 16400u}) ASSERT_EQ(writePage(page, page), 0);
  ASSERT_NE(file_->firstName, nullptr);
  ASSERT_NE(file_->secondName, nullptr);
  EXPECT_EQ(file_->firstPages, 4u);  // page 3 went to the first file; 11 and 19 are cached
  EXPECT_NE(file_->secondFile, 0);
  // From now on pages at or above the first file's count go to the spill file, also low ones.
  ASSERT_EQ(writePage(27, 27), 0);
  ASSERT_EQ(writePage(35, 35), 0);
  EXPECT_EQ(file_->firstPages, 4u);
  for (uint32_t page : {3u, 11u, 19u, 27u, 35u, 16392u, 16400u}) expectPage(page, page);
  expectPage(16384, 77);
}

// Page numbers kept to 16 bits would put pages 65536 and 131072 on page 0.
TEST_F(TmpFileTest, PageNumbersBeyondSixteenBitsStayApart) {
  const uint32_t pages[] = {0, 65536, 131072, 65536 + 8, 8, 196608};
  for (uint32_t i = 0; i < 6; ++i) ASSERT_EQ(writePage(pages[i], i + 1), 0);
  for (uint32_t page = 1; page < 40; ++page) ASSERT_EQ(writePage(page * 8 + 1, page), 0);  // other sets
  for (uint32_t i = 0; i < 6; ++i) expectPage(pages[i], i + 1);
  EXPECT_EQ(file_->highestPageWritten, 196608u);
}

TEST_F(TmpFileTest, BeyondTheLastPageIsRefusedBeforeAnythingChanges) {
  const uint32_t last = kTmpLastPage * kTmpPageSize;
  ASSERT_EQ(writePage(kTmpLastPage, 5), 0);
  uint8_t b[64] = {};
  EXPECT_EQ(TMPWRITE(file_, last + kTmpPageSize - 10, b, 20), kUtlMsgDiskFull);
  EXPECT_EQ(TMPWRITE(file_, 0xFFFFFFF0u, b, 32), kUtlMsgDiskFull);
  EXPECT_EQ(TMPREAD(file_, 0xFFFFFFF0u, b, 32), kUtlMsgIoError);
  EXPECT_EQ(file_->endMark, last + kTmpPageSize);
  uint8_t* p = nullptr;
  uint16_t left = 0;
  EXPECT_EQ(tmpPagePointer(file_, 0xFFFFF800u, &p, &left, 1), kUtlMsgDiskFull);
  // With a first file shorter than 16384 pages the last page has no place in the spill file: its
  // write-back fails, and the page stays in the cache, still readable.
  ASSERT_EQ(writePage(kTmpLastPage - 8, 1), 0);
  EXPECT_EQ(writePage(kTmpLastPage - 16, 2), kUtlMsgDiskFull);
  expectPage(kTmpLastPage, 5);
  expectPage(kTmpLastPage - 8, 1);
}

// The first drive fills up: a child process limited to files of one page writes pages until page
// 1 is evicted; it must land in a spill file on drive D: and every page must read back.
TEST_F(TmpFileTest, AFullFirstDriveSpillsToAnotherFixedDrive) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = kTmpPageSize;
    setrlimit(RLIMIT_FSIZE, &small);
    for (uint32_t page = 0; page < 18; ++page) {
      if (writePage(page, page) != 0) _exit(10 + static_cast<int>(page));
    }
    if (file_->firstPages != 1 || !file_->secondName) _exit(2);
    if (std::strncmp(file_->secondName, "D:\\", 3) != 0) _exit(3);
    setrlimit(RLIMIT_FSIZE, &limit);
    for (uint32_t page = 0; page < 18; ++page) {
      std::vector<uint8_t> v(kTmpPageSize);
      if (TMPREAD(file_, page * kTmpPageSize, v.data(), kTmpPageSize) != 0) _exit(40 + static_cast<int>(page));
      if (v != pattern(page, kTmpPageSize)) _exit(70 + static_cast<int>(page));
    }
    _exit(TMPCLOSE(file_) == 0 ? 0 : 4);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(filesIn(folder_ / "d"), 0u) << "the child's spill file is gone";
}

TEST_F(TmpFileTest, AFailedLoadLeavesTheFileUsable) {
  for (uint32_t page = 0; page < 24; ++page) ASSERT_EQ(writePage(page, page), 0);
  dos::SetFailureForTesting(dos::FailPoint::kRead, dos::kErrAccessDenied);
  std::vector<uint8_t> v(kTmpPageSize);
  EXPECT_NE(TMPREAD(file_, 0, v.data(), kTmpPageSize), 0);
  dos::ClearFailuresForTesting();
  for (uint32_t page = 0; page < 24; ++page) expectPage(page, page);
}

TEST_F(TmpFileTest, TruncateEmptiesButKeepsTheFiles) {
  for (uint32_t page = 0; page < 20; ++page) ASSERT_EQ(writePage(page, page), 0);
  const uint32_t firstPages = file_->firstPages;
  ASSERT_EQ(TMPTRUNCATE(file_), 0);
  EXPECT_EQ(file_->endMark, 0u);
  EXPECT_EQ(file_->highestPageWritten, 0u);
  EXPECT_EQ(file_->firstPages, firstPages);
  EXPECT_NE(file_->firstFile, 0);
  for (uint32_t page = 0; page < 30; ++page) ASSERT_EQ(writePage(page, page + 7), 0);
  for (uint32_t page = 0; page < 30; ++page) expectPage(page, page + 7);
}

TEST_F(TmpFileTest, CloseDeletesBothFiles) {
  ASSERT_EQ(writePage(0, 0), 0);
  ASSERT_EQ(writePage(20000, 1), 0);
  for (uint32_t page : {8u, 16u, 20008u, 20016u}) ASSERT_EQ(writePage(page, page), 0);
  ASSERT_EQ(TMPLOSEFOCUS(file_), 0);
  EXPECT_EQ(tempFiles(), 2u);
  ASSERT_EQ(TMPCLOSE(file_), 0);
  file_ = nullptr;
  EXPECT_EQ(filesIn(folder_ / "t"), 0u);
  EXPECT_EQ(TMPCLOSE(nullptr), 0);
}

TEST_F(TmpFileTest, Reservations) {
  EXPECT_EQ(tmpReserve(file_, 500), 0u);
  EXPECT_EQ(file_->endMark, 500u);
  tmpUnreserve(file_, 0, 500);
  EXPECT_EQ(file_->endMark, 0u);
  EXPECT_EQ(tmpReserve(file_, 500), 0u);
  EXPECT_EQ(tmpReserve(file_, 100), 500u);
  tmpUnreserve(file_, 100, 400);
  EXPECT_EQ(file_->endMark, 600u);
  EXPECT_EQ(tmpReserve(file_, kTmpOpenEnded), 600u);
  EXPECT_EQ(file_->endMark, kTmpOpenEnded);
  tmpUnreserve(file_, 800, kTmpOpenEnded - 800);
  EXPECT_EQ(file_->endMark, 800u);
  // Writing below the mark leaves it.
  uint8_t b[4] = {};
  ASSERT_EQ(TMPWRITE(file_, 10, b, 4), 0);
  EXPECT_EQ(file_->endMark, 800u);
  // A reservation never wraps past the last offset.
  EXPECT_EQ(tmpReserve(file_, 0xFFFFFF00u), 800u);
  EXPECT_EQ(file_->endMark, kTmpOpenEnded);
}

// The temporary folder is shared with other users and programs: what they leave there is never
// followed, a folder whose owner lives (whatever its number) is kept, and what a process makes there
// is its own and goes with it however it ends.
class TmpFolderTest : public TmpFileTest {
 protected:
  void TearDown() override {
    dos::SetUnnamedFilesForTesting(true);
    TmpFileTest::TearDown();
  }
  // Runs the body in a child process that exits with its result, as a program ends (its exit
  // handlers run); the child's status.
  template <typename Body>
  static int inChild(Body body) {
    const pid_t child = fork();
    if (child == 0) std::exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return status;
  }
  // A later process: its first temporary paged file sweeps the temporary folder.
  void sweepFromAnotherProcess() {
    const int status = inChild([&] {
      TmpFile* other = nullptr;
      return TMPOPEN(pool_, &other) == 0 && TMPCLOSE(other) == 0 ? 0 : 1;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
};

TEST_F(TmpFolderTest, TheSweepFollowsNoLinkPlantedInTheTemporaryFolder) {
  const fs::path victim = folder_ / "victim";
  fs::create_directories(victim);
  { std::FILE* f = std::fopen((victim / "decoy.txt").c_str(), "w"); std::fputs("keep", f); std::fclose(f); }
  fs::create_directory_symlink(victim, folder_ / "t" / "~ZBZZZZZ");
  sweepFromAnotherProcess();
  EXPECT_TRUE(fs::exists(victim / "decoy.txt"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "t" / "~ZBZZZZZ"));
  fs::remove(folder_ / "t" / "~ZBZZZZZ");
}

// A process of another pid namespace has a number this one cannot see: its lock keeps its folder.
// Once the lock is gone, so is the folder.
TEST_F(TmpFolderTest, AFolderIsKeptWhileItsOwnerHoldsItsLockWhateverItsNumber) {
  const fs::path held = folder_ / "t" / "~ZBZZZZY";  // no process has this number (60 million)
  int ready[2], release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  const pid_t owner = fork();
  ASSERT_GE(owner, 0);
  if (owner == 0) {
    mkdir(held.c_str(), 0700);
    const int fd = open(held.c_str(), O_RDONLY | O_DIRECTORY);
    std::FILE* f = std::fopen((held / "~ZB0001.TMP").c_str(), "w");
    if (fd < 0 || flock(fd, LOCK_EX) != 0 || f == nullptr) _exit(1);
    std::fclose(f);
    char c = 1;
    if (write(ready[1], &c, 1) != 1 || read(release[0], &c, 1) != 1) _exit(2);
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  sweepFromAnotherProcess();
  EXPECT_TRUE(fs::exists(held / "~ZB0001.TMP"));
  ASSERT_EQ(write(release[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(waitpid(owner, &status, 0), owner);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  sweepFromAnotherProcess();
  EXPECT_FALSE(fs::exists(held));
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

// The process's folder and the files named in it are its owner's alone, whatever the umask; the
// files without a name are too.
TEST_F(TmpFolderTest, TheProcessFolderAndItsFilesAreTheOwnersAlone) {
  for (const bool kernelUnnamed : {true, false}) {
    SCOPED_TRACE(kernelUnnamed);
    const int status = inChild([&] {
      umask(0);
      dos::SetUnnamedFilesForTesting(kernelUnnamed);
      char name[kTmpNameSize] = {};
      dos::Handle work = 0;
      if (utlOpenWorkFile(name, &work) != 0) return 1;
      TmpFile* f = nullptr;
      if (TMPOPEN(pool_, &f) != 0) return 2;
      const auto v = pattern(1, kTmpPageSize);
      for (uint32_t page = 0; page < 24; ++page) {
        if (TMPWRITE(f, page * kTmpPageSize, v.data(), kTmpPageSize) != 0) return 3;
      }
      if (tempFiles() != 0) return 4;  // nothing named yet
      if (TMPLOSEFOCUS(f) != 0) return 5;
      size_t checked = 0;
      for (const auto& e : fs::recursive_directory_iterator(folder_ / "t")) {
        const auto perms = fs::symlink_status(e.path()).permissions();
        const auto expected = e.is_directory() ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
        if (perms != expected) return 6;
        ++checked;
      }
      return checked == 2 ? 0 : 7;  // the folder and the file named in it
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(filesIn(folder_ / "t"), 0u);
  }
}

// A process killed at any of the calls that change the disk while it makes and uses a work file
// and a paged file on disk leaves nothing in the temporary folder (where the file system has no
// unnamed files, nothing that the next process's sweep leaves).
TEST_F(TmpFolderTest, AKilledProcessLeavesNoTemporaryFile) {
  for (const bool kernelUnnamed : {true, false}) {
    bool finished = false;
    for (long at = 1; !finished && at < 200; ++at) {
      SCOPED_TRACE(testing::Message() << "unnamed " << kernelUnnamed << " killed at " << at);
      const int status = inChild([&] {
        dos::SetUnnamedFilesForTesting(kernelUnnamed);
        dos::SetFaultForTesting(dos::Fault::kKill, dos::ChangingCallsForTesting() + at);
        char name[kTmpNameSize] = {};
        dos::Handle work = 0;
        TmpFile* f = nullptr;
        if (utlOpenWorkFile(name, &work) != 0 || utlWriteAt(work, 0, "row", 3) != 0) return 1;
        if (TMPOPEN(pool_, &f) != 0) return 2;
        const auto v = pattern(2, kTmpPageSize);
        for (uint32_t page = 0; page < 20; ++page) {
          if (TMPWRITE(f, page * kTmpPageSize, v.data(), kTmpPageSize) != 0) return 3;
        }
        dos::SetFaultForTesting(dos::Fault::kNone, 0);
        return 0;
      });
      if (WIFEXITED(status)) {
        ASSERT_EQ(WEXITSTATUS(status), 0);
        finished = true;
      } else {
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      }
      if (kernelUnnamed) {
        EXPECT_EQ(filesIn(folder_ / "t"), 0u);
      }
      sweepFromAnotherProcess();
      EXPECT_EQ(filesIn(folder_ / "t"), 0u);
    }
    EXPECT_TRUE(finished);
  }
}

// A process killed while it holds a work file and a paged file on disk leaves nothing behind.
TEST_F(TmpFolderTest, AProcessKilledWhileItHoldsTemporaryFilesLeavesNothing) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char name[kTmpNameSize] = {};
    dos::Handle work = 0;
    TmpFile* f = nullptr;
    if (utlOpenWorkFile(name, &work) != 0 || TMPOPEN(pool_, &f) != 0) _exit(1);
    const auto v = pattern(3, kTmpPageSize);
    for (uint32_t page = 0; page < 24; ++page) {
      if (TMPWRITE(f, page * kTmpPageSize, v.data(), kTmpPageSize) != 0) _exit(2);
    }
    char c = 1;
    if (write(ready[1], &c, 1) != 1) _exit(3);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(filesIn(folder_ / "t"), 0u);
  kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(filesIn(folder_ / "t"), 0u);
  close(ready[0]);
  close(ready[1]);
}

TEST(TmpFileOpen, FailingAllocationsLeaveNothingBehind) {
  const size_t blocks = win::GlobalBlockCountForTesting();
  TmpFile* f = nullptr;
  for (long n = 0; n < 2; ++n) {
    win::SetGlobalFailureCountdownForTesting(n);
    const uint16_t rc = TMPOPEN(nullptr, &f);
    win::SetGlobalFailureCountdownForTesting(-1);
    EXPECT_EQ(rc, kUtlMsgNotEnoughMemory) << n;
    EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks) << n;
  }
  ASSERT_EQ(TMPOPEN(nullptr, &f), 0);
  EXPECT_EQ(f->cacheSize, 32768);
  TMPCLOSE(f);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
}

}  // namespace
