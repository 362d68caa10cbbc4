// Changes that a crash or a full disk cannot leave half done. Each statement of a table (with a
// memo file and a production index of two tags) is run by a child process that the file layer's
// seam kills at its Nth changing call (write, truncation, rename, sync, delete), for every N the
// statement makes; the next open of the table must then find the table, its memo file and its
// index byte for byte as they were before the statement or as the statement leaves them. The
// same runs with a disk that fills at the Nth call must fail cleanly or succeed. The two end
// states themselves are checked once: each tag walks the records in the order of its key, and
// python3-dbfread reads the rows the driver reads. A second table L (with a tag) shares a commit
// with K: the two are found both before it or both after it.
#include <signal.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "dbf_process_support.h"
#include "dbf_sql_support.h"
#include "dbf_tag_order.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_lock.h"

namespace {

constexpr int16_t kTransCommitCode = 1;

// The bytes of K's three files and L's two, without the DBFs' last-update date (the close of a
// connection stamps it whatever the statement did).
struct FileState {
  std::string dbf, dbt, mdx, otherDbf, otherMdx;
  bool operator==(const FileState&) const = default;
};

void PrintTo(const FileState& s, std::ostream* out) {
  *out << "DBF " << s.dbf.size() << " bytes, DBT " << s.dbt.size() << ", MDX " << s.mdx.size() << ", L.DBF "
       << s.otherDbf.size() << ", L.MDX " << s.otherMdx.size();
}

std::string withoutDate(std::string dbf) {
  if (dbf.size() > 3) dbf.replace(1, 3, "---");
  return dbf;
}

struct Workload {
  const char* name;
  std::vector<std::string> statements;  // run in one transaction when inTransaction
  bool inTransaction = false;
  const char* connectString = "";
};

const Workload kWorkloads[] = {
    {"insert", {"INSERT INTO K VALUES (7, 'GUS', 'memo of seven')"}},
    {"update of a key", {"UPDATE K SET NAME = 'ZED', NOTE = 'new memo' WHERE ID = 2"}},
    {"delete", {"DELETE FROM K WHERE ID = 3"}},
    {"commit of five changes",
     {"UPDATE K SET NAME = 'AL' WHERE ID = 1", "INSERT INTO K VALUES (8, 'HAL', 'memo of eight')",
      "DELETE FROM K WHERE ID = 4", "UPDATE K SET ID = 40 WHERE ID = 5", "INSERT INTO K VALUES (9, 'IDA', '')"},
     true},
    {"commit over two tables",
     {"UPDATE K SET NAME = 'AL' WHERE ID = 1", "INSERT INTO L VALUES (3, 'CC')", "UPDATE L SET V = 'BO' WHERE ID = 2",
      "DELETE FROM K WHERE ID = 4"},
     true},
    // Records held to the statement's end: journaled, one sync, then written in runs (across the
    // rows between them where the table is open exclusively).
    {"update of several rows", {"UPDATE K SET NAME = 'ZZ' WHERE ID >= 2"}},
    {"update of scattered rows, exclusive", {"UPDATE K SET NAME = 'QQ' WHERE ID = 1 OR ID = 3 OR ID = 5"}, false,
     "LOCKING=FILE"},
    {"delete of several rows, exclusive", {"DELETE FROM K WHERE ID <> 2"}, false, "LOCKING=FILE"},
    {"pack", {"PACK K"}},
    {"create index", {"CREATE INDEX /BYBOTH ON K (NAME + STR(ID, 4))"}},
};

class DbfKill : public dbftest::KTagsTest {
 protected:
  void SetUp() override {
    KTagsTest::SetUp();
    DbfConnection* c = connect();
    script(c, {{"CREATE INDEX /BYV ON L (V)", 0}, {"INSERT INTO L VALUES (2, 'BB')", 1}});
    const char* const rows[] = {"1, 'ANN', 'memo one'", "2, 'BOB', ''", "3, 'CY', 'memo three is longer'",
                                "4, 'DEE', 'memo four'", "5, 'EVE', ''", "6, 'FAY', 'memo six'"};
    for (const char* row : rows) script(c, {{std::string("INSERT INTO K VALUES (") + row + ")", 1}});
    // A deleted record for PACK to drop.
    script(c, {{"DELETE FROM K WHERE ID = 6", 1}});
    close(c);
    seed_ = state();
    date_ = readFile("K.DBF").substr(1, 3);
  }

  // Runs the workload from the seed once as it is (answering the calls it makes and leaving its
  // end state in *after), then once with the seam armed at each of those calls in turn, with the
  // seed put back before each run and the table opened once after it; check sees each run's call
  // number and wait status.
  void atEveryCall(const Workload& w, dos::Fault fault, FileState* after,
                   const std::function<void()>& beforeRuns, const std::function<void(long, int)>& check) {
    restore(seed_);
    const long calls = callsOf(w);
    ASSERT_GT(calls, 0);
    *after = state();
    beforeRuns();
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE("seam at call " + std::to_string(n) + " of " + std::to_string(calls));
      restore(seed_);
      const int status = runChild(w, fault, n);
      openOnce();
      check(n == calls ? 0 : n, status);
    }
  }

  FileState state() const {
    return {withoutDate(readFile("K.DBF")), readFile("K.DBT"), readFile("K.MDX"), withoutDate(readFile("L.DBF")),
            readFile("L.MDX")};
  }
  void restore(const FileState& s) {
    for (const char* name : kWorkNames) std::filesystem::remove(onT(name));
    auto dated = [&](std::string dbf) { return dbf.replace(1, 3, date_); };
    writeFile("K.DBF", dated(s.dbf));
    writeFile("K.DBT", s.dbt);
    writeFile("K.MDX", s.mdx);
    writeFile("L.DBF", dated(s.otherDbf));
    writeFile("L.MDX", s.otherMdx);
  }
  // No journal, commit mark, work file or old file put aside is left.
  void expectNoWorkFiles() const {
    for (const char* name : kWorkNames) EXPECT_FALSE(std::filesystem::exists(onT(name))) << name;
  }
  static constexpr const char* kWorkNames[] = {"K.DBJ", "L.DBJ", "K.DBM", "L.DBM", "K.D$F", "K.D$T",
                                               "K.D~F", "K.D~T", "K.MD$", "K.MD~"};

  // Runs the workload in this process; false when a statement failed.
  bool runWorkload(const Workload& w) {
    DbfConnection* c = connect(w.connectString);
    bool ok = true;
    if (w.inTransaction) {
      ok = DBSETOPTION(handle(c), 0, 0x4032, 1) == 0 && DBCONTEXT(handle(c), nullptr, -1, 0, 1) == 0;
    }
    for (const std::string& sql : w.statements) ok = ok && run(c, sql).executed == 0;
    if (w.inTransaction) ok = DBTRANSACT(handle(c), ok ? kTransCommitCode : 2) == 0 && ok;
    close(c);
    return ok;
  }

  // Runs the workload in a child with the seam armed at the call `at`; answers the child's wait
  // status. The child answers 0 when the workload succeeded, 1 when it failed.
  int runChild(const Workload& w, dos::Fault fault, long at) {
    return dbftest::runWithFault(folder_ / "tmp", fault, at, [&] { return runWorkload(w); });
  }

  // The changing calls the workload makes from a clean start.
  long callsOf(const Workload& w) {
    return dbftest::changingCallsOf(folder_ / "tmp", [&] { return runWorkload(w); });
  }

  // Opens the table as any statement would (so that a journal left behind is rolled back).
  void openOnce() {
    DbfConnection* c = connect();
    for (const char* sql : {"SELECT COUNT(*) FROM K", "SELECT COUNT(*) FROM L"}) {
      const Run r = run(c, sql);
      EXPECT_EQ(r.executed, 0) << r.error;
    }
    close(c);
  }

  FileState seed_;
  std::string date_;
};

// The rows of each table file as python3-dbfread reads them, blocks in the order of the files.
std::vector<std::string> peerRowsOf(const std::vector<std::filesystem::path>& files) {
  const std::string script =
      "import dbfread,sys\n"
      "for f in sys.argv[1:]:\n"
      "  t=dbfread.DBF(f,load=True,encoding='cp1252')\n"
      "  print('|'.join(str(list(r.values())) for r in t.records)+'#'+str(len(t.deleted)))\n";
  std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  for (const auto& f : files) command += " " + f.string();
  std::vector<std::string> lines;
  std::string out = dbftest::commandOutput(command + " 2>&1");
  for (size_t at = 0; at < out.size();) {
    const size_t end = out.find('\n', at);
    lines.push_back(out.substr(at, end == std::string::npos ? std::string::npos : end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return lines;
}

TEST_F(DbfKill, AKilledWriterLeavesTheFilesBeforeOrAfterItsChange) {
  std::vector<std::filesystem::path> samples;
  std::vector<std::string> sampleExpected;  // "before" or "after" with the workload's name
  std::map<std::string, std::filesystem::path> references;
  // A copy of the table as it is now, for the peer: a sample, or a reference under a key.
  auto keep = [&](const std::string& key, std::vector<std::filesystem::path>* list) {
    const auto path = onT("COPY" + std::to_string(references.size() + samples.size()));
    std::filesystem::create_directories(path);
    std::filesystem::copy_file(onT("K.DBF"), path / "K.DBF");
    std::filesystem::copy_file(onT("K.DBT"), path / "K.DBT");
    if (list != nullptr) {
      list->push_back(path / "K.DBF");
    } else {
      references[key] = path;
    }
  };
  for (const Workload& w : kWorkloads) {
    SCOPED_TRACE(w.name);
    FileState after;
    auto checkEnds = [&] {
      checkTags(std::string("after ") + w.name);
      keep(std::string("after") + w.name, nullptr);
      restore(seed_);
      keep(std::string("before") + w.name, nullptr);
      EXPECT_NE(after, seed_);
    };
    atEveryCall(w, dos::Fault::kKill, &after, checkEnds, [&](long n, int status) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
      const FileState now = state();
      const bool before = now == seed_;
      EXPECT_TRUE(before || now == after) << "a state between the two";
      expectNoWorkFiles();
      // The peer reads a sample of the states (one run of python for all of them).
      if (n % 7 == 1 || n == 0) {
        keep("", &samples);
        sampleExpected.push_back((before ? "before" : "after") + std::string(w.name));
      }
    });
  }
  // The peer reads each sample as it reads the state it should be.
  std::vector<std::filesystem::path> files = samples;
  std::vector<std::string> keys;
  for (const auto& [key, path] : references) {
    files.push_back(path / "K.DBF");
    keys.push_back(key);
  }
  const std::vector<std::string> rows = peerRowsOf(files);
  ASSERT_EQ(rows.size(), files.size()) << (rows.empty() ? "" : rows[0]);
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t ref = samples.size() + static_cast<size_t>(std::find(keys.begin(), keys.end(), sampleExpected[i]) - keys.begin());
    ASSERT_LT(ref, rows.size());
    EXPECT_EQ(rows[i], rows[ref]) << samples[i] << " as " << sampleExpected[i];
  }
}

// A writer keeps its emptied journal file between its changes; another connection that opens the
// table meanwhile takes it for a gone writer's, finds nothing to undo and deletes it; the writer's
// next change makes a new one, and the close of its table deletes that.
TEST_F(DbfKill, AJournalKeptBetweenChangesUndoesNone) {
  DbfConnection* writer = connect();
  for (int id : {10, 11}) script(writer, {{"INSERT INTO K VALUES (" + std::to_string(id) + ", 'NEW', 'a memo')", 1}});
  EXPECT_TRUE(std::filesystem::exists(onT("K.DBJ")));
  DbfConnection* reader = connect();
  const Run count = run(reader, "SELECT COUNT(*) FROM K");
  EXPECT_EQ(count.executed, 0) << count.error;
  EXPECT_FALSE(std::filesystem::exists(onT("K.DBJ")));
  script(writer, {{"UPDATE K SET NAME = 'TEN' WHERE ID = 10", 1}, {"INSERT INTO K VALUES (12, 'NEW', '')", 1}});
  close(reader);
  close(writer);
  EXPECT_FALSE(std::filesystem::exists(onT("K.DBJ")));
  openOnce();
  DbfConnection* c = connect();
  DbfTableUse* u = use(c, "K.DBF");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(dbfReadCount(u), 9u);
  dbfReadRecord(u, 7);
  EXPECT_EQ(field(u, 1), "TEN     ");
  dbfEndStatement(dbftest::statementOf(u));
  close(c);
  checkTags("after changes with a kept journal");
}

TEST_F(DbfKill, AFullDiskFailsAChangeWholeOrLetsItComplete) {
  for (const Workload& w : kWorkloads) {
    SCOPED_TRACE(w.name);
    FileState after;
    atEveryCall(w, dos::Fault::kDiskFull, &after, [] {}, [&](long, int status) {
      ASSERT_TRUE(WIFEXITED(status)) << status;
      // A failed change leaves the files as they were, the DBF ending with its last whole record
      // and the end mark (the seed's own form); a change that went through is whole.
      EXPECT_EQ(state(), WEXITSTATUS(status) == 0 ? after : seed_);
      expectNoWorkFiles();
    });
  }
}

// A real full disk: a small file system of its own, where the machine lets a test mount one.
TEST_F(DbfKill, ARealFullDiskLeavesTheTableWhole) {
  const std::filesystem::path small = folder_ / "small";
  std::filesystem::create_directories(small);
  if (geteuid() != 0 || mount("zbtmp", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small tmpfs can be mounted here (needs root and mount rights)";
  }
  dos::SetDriveRoot('S', small.c_str());
  for (const char* name : {"K.DBF", "K.DBT", "K.MDX"}) std::filesystem::copy_file(onT(name), small / name);
  onT_.reset();
  onT_.emplace(small.c_str());
  DbfConnection* c = connect();
  const std::string big(1500, 'x');
  int added = 0;
  Run r;
  for (int i = 0; i < 200; ++i) {
    r = run(c, "INSERT INTO K VALUES (" + std::to_string(100 + i) + ", 'N" + std::to_string(i) + "', '" + big + "')");
    if (r.executed != 0) break;
    ++added;
  }
  close(c);
  onT_.reset();
  onT_.emplace("T:\\");
  EXPECT_NE(r.executed, 0) << "the disk never filled";
  // The table holds every row that was acknowledged and nothing of the one that failed.
  for (const char* name : {"K.DBF", "K.DBT", "K.MDX"}) std::filesystem::copy_file(small / name, onT(std::string("F") + name));
  umount(small.c_str());
  std::filesystem::rename(onT("FK.DBF"), onT("K.DBF"));
  std::filesystem::rename(onT("FK.DBT"), onT("K.DBT"));
  std::filesystem::rename(onT("FK.MDX"), onT("K.MDX"));
  DbfConnection* reader = connect();
  DbfTableUse* u = use(reader, "K.DBF");
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(dbfReadCount(u), 6u + static_cast<uint32_t>(added));
  const std::string dbf = readFile("K.DBF");
  EXPECT_EQ(dbf.back(), '\x1A');
  dbfEndStatement(dbftest::statementOf(u));
  close(reader);
  checkTags("after the disk filled");
}

// Another program sharing K by the locking rules, which knows nothing of our journal. It takes
// each region at once or not at all, and answers through its exit code what it did (kPeer...
// bits); the numbers it saw go through the pipe.
constexpr int kPeerWroteMemo = 1, kPeerSawIndex = 2, kPeerSawCount = 4;
constexpr std::string_view kPeerText = "the peer's own memo";

std::span<const uint8_t> bytesOf(const std::string& b) {
  return {reinterpret_cast<const uint8_t*>(b.data()), b.size()};
}
std::string le32Bytes(uint32_t v) {
  std::string b(4, '\0');
  dbf::writeLe32({reinterpret_cast<uint8_t*>(b.data()), b.size()}, 0, v);
  return b;
}

// Whether a DBT begins with the dBASE IV header (0x0102 at 18).
bool dbt4(const std::string& dbt) { return dbt.size() >= 24 && dbt[18] == 0x02 && dbt[19] == 0x01; }
// Its block size: the dBASE IV header's, 512 for the dBASE III form.
uint32_t dbtBlockSize(const std::string& dbt) {
  return dbt4(dbt) ? dbf::readLe16(bytesOf(dbt), 20) : 512u;
}
// The memo block the peer writes, in the file's form.
std::string peerMemo(const std::string& dbt) {
  if (!dbt4(dbt)) return std::string(kPeerText) + "\x1A\x1A";
  return std::string("\xFF\xFF\x08\x00", 4) + le32Bytes(static_cast<uint32_t>(8 + kPeerText.size())) +
         std::string(kPeerText);
}

class PeerFile {
 public:
  explicit PeerFile(const std::string& dosName) {
    if (dos::Open(dosName.c_str(), dos::kOpenReadWrite | dos::kShareDenyNone, &h_) != 0) h_ = 0;
  }
  ~PeerFile() {
    if (h_ != 0) dos::Close(h_);
  }
  PeerFile(const PeerFile&) = delete;
  PeerFile& operator=(const PeerFile&) = delete;
  bool lock(uint32_t at, uint32_t n) const { return h_ != 0 && dos::LockRegion(h_, at, n) == 0; }
  void unlock(uint32_t at, uint32_t n) const { dos::UnlockRegion(h_, at, n); }
  std::string read(uint32_t at, uint32_t n) const {
    std::string b(n, '\0');
    uint32_t done = 0, position = 0;
    dos::Seek(h_, static_cast<int32_t>(at), dos::kSeekSet, &position);
    dos::Read(h_, b.data(), n, &done);
    b.resize(done);
    return b;
  }
  bool write(uint32_t at, const std::string& b) const {
    uint32_t done = 0, position = 0;
    return dos::Seek(h_, static_cast<int32_t>(at), dos::kSeekSet, &position) == 0 &&
           dos::Write(h_, b.data(), static_cast<uint32_t>(b.size()), &done) == 0 && done == b.size();
  }

 private:
  dos::Handle h_ = 0;
};

// What the peer saw: the block of its memo, and the record count under the table's header lock.
struct PeerSaw {
  uint32_t block = 0;
  uint32_t count = 0;
};

// Under the memo file's header lock the peer appends a memo block and moves the next free block
// past it; under the MDX's writer byte it copies the index file (what its own key changes would
// start from) to seenMdx; under the table's header lock it reads the record count.
int peerWrites(const std::filesystem::path& mdxFile, const std::filesystem::path& seenMdx,
               const dbftest::Pipe& answer) {
  int did = 0;
  PeerSaw saw;
  const PeerFile memoFile("T:\\K.DBT"), indexFile("T:\\K.MDX"), tableFile("T:\\K.DBF");
  if (memoFile.lock(0, kHeaderLockLength)) {
    const std::string head = memoFile.read(0, 24);
    if (head.size() < 24) return 255;
    const uint32_t size = dbtBlockSize(head);
    const std::string memo = peerMemo(head);
    saw.block = dbf::readLe32(bytesOf(head), 0);
    const uint32_t next = saw.block + static_cast<uint32_t>((memo.size() + size - 1) / size);
    if (memoFile.write(saw.block * size, memo) && memoFile.write(0, le32Bytes(next))) did |= kPeerWroteMemo;
    memoFile.unlock(0, kHeaderLockLength);
  }
  if (indexFile.lock(kMdxWriterByte, 1)) {
    std::filesystem::copy_file(mdxFile, seenMdx, std::filesystem::copy_options::overwrite_existing);
    did |= kPeerSawIndex;
    indexFile.unlock(kMdxWriterByte, 1);
  }
  if (tableFile.lock(0, kHeaderLockLength)) {
    const std::string head = tableFile.read(0, 8);
    if (head.size() < 8) return 255;
    saw.count = dbf::readLe32(bytesOf(head), 4);
    did |= kPeerSawCount;
    tableFile.unlock(0, kHeaderLockLength);
  }
  return write(answer.fd[1], &saw, sizeof saw) == sizeof saw ? did : 255;
}

// Our writer is stopped at each of its changing calls in turn, and the peer then does what it can
// by the locking rules; our writer is killed, and the next open rolls back what it left undone.
// That must undo none of the peer's work: its memo stays in the memo file and allocated, and the
// index and record count it saw under their locks are what the table holds after the recovery.
// Only a writer that keeps its memo, index and header locks until its journal is done with them
// keeps the peer out while a rollback could still put its old bytes back.
TEST_F(DbfKill, AStoppedWritersRollbackKeepsWhatAnotherProgramWroteByTheLocks) {
  // The changes that lock the memo file and the index (the statements also the table's header).
  constexpr std::string_view kLockingWorkloads[] = {"insert", "update of a key", "commit of five changes",
                                                     "commit over two tables"};
  const std::filesystem::path seenMdx = folder_ / "seen.mdx";
  for (const Workload& w : kWorkloads) {
    if (std::find(std::begin(kLockingWorkloads), std::end(kLockingWorkloads), w.name) == std::end(kLockingWorkloads)) {
      continue;
    }
    SCOPED_TRACE(w.name);
    restore(seed_);
    const long calls = callsOf(w);
    ASSERT_GT(calls, 0);
    int keptOut = 0;  // stops at which the writer held the memo file's header
    for (long n = 1; n <= calls; ++n) {
      SCOPED_TRACE("stopped at call " + std::to_string(n) + " of " + std::to_string(calls));
      restore(seed_);
      std::filesystem::remove(seenMdx);
      const pid_t writer =
          dbftest::startWithFault(folder_ / "tmp", dos::Fault::kStop, n, [&] { return runWorkload(w); });
      int status = 0;
      ASSERT_EQ(waitpid(writer, &status, WUNTRACED), writer);
      ASSERT_TRUE(WIFSTOPPED(status)) << status;
      dbftest::Pipe answer;
      const int did = dbftest::waitFor(dbftest::spawn([&] { return peerWrites(onT("K.MDX"), seenMdx, answer); }));
      PeerSaw saw;
      ASSERT_EQ(read(answer.fd[0], &saw, sizeof saw), static_cast<ssize_t>(sizeof saw));
      ASSERT_TRUE(did >= 0 && did < 8) << did;
      kill(writer, SIGKILL);
      waitpid(writer, &status, 0);
      openOnce();
      const std::string dbt = readFile("K.DBT");
      if (did & kPeerWroteMemo) {
        const uint32_t size = dbtBlockSize(dbt);
        const std::string memo = peerMemo(dbt.substr(0, 24));
        const size_t at = std::min(size_t{saw.block} * size, dbt.size());
        EXPECT_EQ(dbt.substr(at, memo.size()), memo) << "the peer's memo is gone";
        EXPECT_GT(dbf::readLe32(bytesOf(dbt), 0), saw.block) << "the peer's block is free again";
      } else {
        ++keptOut;
      }
      if (did & kPeerSawIndex) {
        std::ifstream in(seenMdx, std::ios::binary);
        const std::string seen((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(readFile("K.MDX") == seen) << "the index the peer saw under its lock changed";
      }
      if (did & kPeerSawCount) {
        EXPECT_EQ(dbf::readLe32(bytesOf(readFile("K.DBF")), 4), saw.count)
            << "the record count the peer saw under its lock changed";
      }
      checkTags("after the writer was killed");
    }
    EXPECT_GT(keptOut, 0) << "the writer never held the memo file while writing";
  }
}

}  // namespace
