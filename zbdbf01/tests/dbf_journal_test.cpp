// What a rollback journal or commit mark found beside a table may make the driver do. A data
// folder is shared: a journal or mark planted there (or damaged) names at most the table's own
// files, by plain names in its folder; anything else is refused at the open (1200 naming the
// journal) with every byte left as it was, and no file outside the table's set changes (a decoy
// tree beside the folder is compared byte for byte). A table's files travel with their journal:
// a folder moved or copied after a kill recovers where it is. Several processes that open a table
// whose PACK was killed wait for the one recovery; a connection whose statement failed on a full
// disk goes on with the files as they are.
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dbf_process_support.h"
#include "dbf_sql_support.h"
#include "dbf_tag_order.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zmutl01/include/zb_driver.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kInvalidFormat = 1200;

// Every file under a folder by its relative name, with its bytes (a link by its target, a file
// of gigabytes by its size).
std::map<std::string, std::string> treeOf(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      tree[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file() && e.file_size() > (1u << 30)) {
      tree[name] = "size " + std::to_string(e.file_size());
    } else if (e.is_regular_file()) {
      std::ifstream in(e.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

std::string u16(uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string u32(uint32_t v) { return u16(static_cast<uint16_t>(v)) + u16(static_cast<uint16_t>(v >> 16)); }
std::string text(const std::string& s) { return u16(static_cast<uint16_t>(s.size())) + s; }

uint32_t fnv(const std::string& bytes, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (char c : bytes) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h;
}

// A journal made by hand in the driver's form: head (mark, salt, length synced) and records.
struct HandJournal {
  uint32_t salt = 0x5EED1234;
  std::string records;
  HandJournal& add(char kind, const std::string& body) {
    const std::string record = std::string(1, kind) + body;
    records += u32(static_cast<uint32_t>(record.size())) + record + u32(fnv(record, salt));
    return *this;
  }
  HandJournal& file(uint16_t id, uint32_t original, const std::string& name) {
    return add('F', u16(id) + u32(original) + text(name));
  }
  HandJournal& bytes(uint16_t id, uint32_t offset, const std::string& b) { return add('B', u16(id) + u32(offset) + b); }
  HandJournal& replace(const std::string& target, const std::string& aside, const std::string& replacement) {
    return add('R', text(target) + text(aside) + text(replacement));
  }
  HandJournal& work(const std::string& name) { return add('W', text(name)); }
  HandJournal& master(const std::string& name, const std::string& token) { return add('M', text(name) + token); }
  std::string image(const std::string& mark = "ZBDBJRN2") const {
    return mark + u32(salt) + u32(static_cast<uint32_t>(16 + records.size())) + records;
  }
};

std::string markImage(const std::string& token, const std::vector<std::string>& names) {
  std::string b = "ZBDBMST2" + token + u16(static_cast<uint16_t>(names.size()));
  for (const std::string& n : names) b += text(n);
  return b + u32(fnv(b, 0));
}

const std::string kToken(16, 'k');

class DbfJournal : public dbftest::KTagsTest {
 protected:
  void SetUp() override {
    KTagsTest::SetUp();
    DbfConnection* c = connect();
    for (int id = 1; id <= 6; ++id) {
      script(c, {{"INSERT INTO K VALUES (" + std::to_string(id) + ", 'N" + std::to_string(id) + "', 'memo " +
                      std::to_string(id) + "')",
                  1}});
    }
    script(c, {{"DELETE FROM K WHERE ID = 6", 1}});
    close(c);
    decoy_ = folder_ / "decoy";
    fs::create_directories(decoy_ / "sub");
    std::ofstream(decoy_ / "victim.txt") << "the victim's own text\n";
    std::ofstream(decoy_ / "sub" / "data.bin") << std::string(300, 'd');
    std::ofstream(decoy_ / "K.DBM") << "not a mark";
    decoyTree_ = treeOf(decoy_);
    seed_ = tableState();
  }

  // The table's files (K's and L's) in the folder (T: unless given), without the DBFs'
  // last-update date.
  std::map<std::string, std::string> tableState(const fs::path& folder = {}) const {
    std::map<std::string, std::string> s;
    for (const char* name : {"K.DBF", "K.DBT", "K.MDX", "L.DBF"}) {
      std::ifstream in(folder.empty() ? onT(name) : folder / name, std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      if (std::string(name).ends_with(".DBF") && bytes.size() > 3) bytes.replace(1, 3, "---");
      s[name] = bytes;
    }
    return s;
  }
  void restoreTable(const std::map<std::string, std::string>& s) {
    for (const char* name : {"K.DBJ", "L.DBJ", "K.DBM", "L.DBM", "K.D$F", "K.D$T", "K.D~F", "K.D~T", "K.MD$", "K.MD~"}) {
      fs::remove(onT(name));
    }
    const std::string date = readFile("K.DBF").substr(1, 3);
    for (const auto& [name, bytes] : s) {
      std::string b = bytes;
      if (name.ends_with(".DBF")) b.replace(1, 3, date);
      writeFile(name, b);
    }
  }

  // Whether a statement was prepared and ran.
  static bool ran(const Run& r) { return r.prepared == 0 && r.executed == 0; }

  // Opens K as a statement would; answers the statement's error (0 when it ran).
  int32_t openK() {
    DbfConnection* c = connect();
    const Run r = run(c, "SELECT COUNT(*) FROM K");
    close(c);
    return ran(r) ? 0 : r.error;
  }

  // The text of the error the open raises (empty when it opens).
  static std::string openError() {
    std::string text;
    if (utlCatch([] { dbfRecoverJournal("T:\\K.DBF"); })) {
      text = dbftest::raisedText();
      utlClearPendingError();
    }
    return text;
  }

  void expectDecoyUntouched() const { EXPECT_EQ(treeOf(decoy_), decoyTree_) << "a file outside the table changed"; }

  // Runs work in a child whose Nth changing call kills it; answers the child's wait status.
  int killedAt(long at, const std::function<void()>& work) const {
    return dbftest::runWithFault(folder_ / "tmp", dos::Fault::kKill, at, [&] {
      work();
      return true;
    });
  }
  // The changing calls work makes in a child from the table's present state.
  long callsOf(const std::function<void()>& work) const {
    return dbftest::changingCallsOf(folder_ / "tmp", [&] {
      work();
      return true;
    });
  }
  std::function<void()> statement(const std::string& sql) {
    return [this, sql] {
      DbfConnection* c = connect();
      run(c, sql);
      close(c);
    };
  }

  // The IDs of K's records, in record order.
  std::vector<int> idsOfK() {
    DbfConnection* c = connect();
    DbfTableUse* u = use(c, "K.DBF");
    std::vector<int> ids;
    if (u == nullptr) return ids;
    const uint32_t count = dbfReadCount(u);
    for (uint32_t r = 1; r <= count; ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      ids.push_back(std::stoi(field(u, 0)));
    }
    dbfEndStatement(dbftest::statementOf(u));
    close(c);
    return ids;
  }

  fs::path decoy_;
  std::map<std::string, std::string> decoyTree_, seed_;
};

struct Planted {
  const char* name;
  // Plants the files in the table's folder t (the decoy folder is decoy).
  std::function<void(const fs::path& t, const fs::path& decoy)> plant;
};

void put(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A journal that saves 10 bytes of a file by name, and one that declares it only (cut to 0).
std::string savesBytesOf(const std::string& name) { return HandJournal().file(0, 40, name).bytes(0, 0, "0123456789").image(); }
std::string cutsFile(const std::string& name) { return HandJournal().file(0, 0, name).image(); }

const Planted kPlanted[] = {
    {"bytes through ..", [](const fs::path& t, const fs::path&) { put(t / "K.DBJ", savesBytesOf("../decoy/victim.txt")); }},
    {"bytes at an absolute path",
     [](const fs::path& t, const fs::path& d) { put(t / "K.DBJ", savesBytesOf((d / "victim.txt").string())); }},
    {"bytes in a subfolder",
     [](const fs::path& t, const fs::path&) {
       fs::create_directories(t / "sub");
       put(t / "sub" / "v.txt", "sub's own");
       put(t / "K.DBJ", savesBytesOf("sub/v.txt"));
     }},
    {"bytes through a link",
     [](const fs::path& t, const fs::path& d) {
       fs::create_symlink(d / "victim.txt", t / "LINK.TXT");
       put(t / "K.DBJ", savesBytesOf("LINK.TXT"));
     }},
    {"cut through ..", [](const fs::path& t, const fs::path&) { put(t / "K.DBJ", cutsFile("../decoy/sub/data.bin")); }},
    {"cut through a link",
     [](const fs::path& t, const fs::path& d) {
       fs::create_symlink(d / "sub" / "data.bin", t / "LINK.DAT");
       put(t / "K.DBJ", cutsFile("LINK.DAT"));
     }},
    {"rename over a file outside",
     [](const fs::path& t, const fs::path& d) {
       put(t / "K.DBJ", HandJournal().replace((d / "victim.txt").string(), "../decoy/sub/data.bin", "K.D$F").image());
     }},
    {"rename of a link back",
     [](const fs::path& t, const fs::path& d) {
       fs::create_symlink(d / "victim.txt", t / "K.D~F");
       put(t / "K.DBJ", HandJournal().replace("K.DBF", "K.D~F", "").image());
     }},
    {"delete of a work file outside",
     [](const fs::path& t, const fs::path& d) { put(t / "K.DBJ", HandJournal().work((d / "victim.txt").string()).image()); }},
    {"delete through ..", [](const fs::path& t, const fs::path&) { put(t / "K.DBJ", HandJournal().work("../decoy/victim.txt").image()); }},
    {"commit mark outside",
     [](const fs::path& t, const fs::path&) {
       put(t / "K.DBJ", HandJournal().master("../decoy/K.DBM", kToken).work("K.D$F").image());
     }},
    {"journal as a link", [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "victim.txt", t / "K.DBJ"); }},
    {"journal not ours", [](const fs::path& t, const fs::path&) { put(t / "K.DBJ", "#!/bin/sh\necho hello\n"); }},
    {"journal of the former form",
     [](const fs::path& t, const fs::path& d) {
       const std::string record = "W" + text((d / "victim.txt").string());
       put(t / "K.DBJ", "ZBDBJRN1" + u32(1234) + u32(0) + u32(static_cast<uint32_t>(record.size())) + record + u32(fnv(record, 0)));
     }},
    {"journal far longer than its records",
     [](const fs::path& t, const fs::path&) {
       put(t / "K.DBJ", HandJournal().work("K.D$F").image());
       fs::resize_file(t / "K.DBJ", 3ull << 30);  // sparse
     }},
    {"mark not ours", [](const fs::path& t, const fs::path&) { put(t / "K.DBM", "# shell profile\n"); }},
    {"mark as a link", [](const fs::path& t, const fs::path& d) { fs::create_symlink(d / "K.DBM", t / "K.DBM"); }},
    {"mark naming a journal outside",
     [](const fs::path& t, const fs::path& d) {
       put(d / "X.DBJ", HandJournal().work("victim.txt").image());
       put(t / "K.DBM", markImage(kToken, {"../decoy/X.DBJ"}));
     }},
    {"mark with a flipped byte",
     [](const fs::path& t, const fs::path&) {
       std::string mark = markImage(kToken, {"K.DBJ", "L.DBJ"});
       mark[12] ^= 0x20;
       put(t / "K.DBM", mark);
     }},
};

// Each planted journal or mark is refused at the open: the error names it, and no byte of the
// table, of the planted files or of anything outside the folder changes.
TEST_F(DbfJournal, APlantedJournalOrMarkTouchesNothingAndIsRefused) {
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.name);
    p.plant(onT(""), decoy_);
    decoyTree_ = treeOf(decoy_);
    const auto folder = treeOf(onT(""));
    EXPECT_EQ(openK(), kInvalidFormat);
    const std::string error = openError();
    EXPECT_TRUE(error.find("K.DBJ") != std::string::npos || error.find("K.DBM") != std::string::npos) << error;
    EXPECT_EQ(treeOf(onT("")), folder) << "the table's folder changed";
    expectDecoyUntouched();
    for (const char* name : {"K.DBJ", "K.DBM", "LINK.TXT", "LINK.DAT", "K.D~F"}) fs::remove(onT(name));
    fs::remove_all(onT("sub"));
    fs::remove(decoy_ / "X.DBJ");
    EXPECT_EQ(openK(), 0);
    EXPECT_EQ(tableState(), seed_);
  }
}

// The same forms with plain names of the folder are rolled back: a hand-made journal is read as
// the driver's own.
TEST_F(DbfJournal, AJournalOfPlainNamesIsRolledBack) {
  const std::string dbf = readFile("K.DBF");
  std::string changed = dbf;
  changed[1] = 'X';  // inside the header's date
  changed[40] = '!';
  writeFile("K.DBF", changed);
  writeFile("K.D$F", "a work file");
  writeFile("K.DBJ", HandJournal()
                         .file(0, static_cast<uint32_t>(dbf.size()), "K.DBF")
                         .bytes(0, 0, dbf.substr(0, 64))
                         .work("K.D$F")
                         .image());
  EXPECT_EQ(openK(), 0);
  EXPECT_FALSE(fs::exists(onT("K.DBJ")));
  EXPECT_FALSE(fs::exists(onT("K.D$F")));
  EXPECT_EQ(readFile("K.DBF").substr(40, 24), dbf.substr(40, 24));
  expectDecoyUntouched();
}

// A journal whose files are not there (the table's memo gone) is refused, not retired.
TEST_F(DbfJournal, AJournalWhoseFileIsGoneStays) {
  writeFile("K.DBJ", HandJournal().file(0, 10, "GONE.DBT").bytes(0, 0, "0123456789").image());
  EXPECT_EQ(openK(), kInvalidFormat);
  EXPECT_TRUE(fs::exists(onT("K.DBJ")));
}

const char* const kUpdate = "UPDATE K SET NAME = 'ZED', NOTE = 'a new memo' WHERE ID > 2";

// After a kill at each changing call of an UPDATE, the folder is copied and moved: each place
// recovers where it is, and the copy writes nothing into the original.
TEST_F(DbfJournal, AFolderMovedOrCopiedAfterAKillRecoversWhereItIs) {
  const long calls = callsOf(statement(kUpdate));
  ASSERT_GT(calls, 0);
  const auto after = tableState();
  ASSERT_NE(after, seed_);
  const fs::path original = onT(""), copy = folder_ / "copy", moved = folder_ / "moved";
  int halfDone = 0;
  for (long n = 1; n < calls; ++n) {
    SCOPED_TRACE("kill at call " + std::to_string(n) + " of " + std::to_string(calls));
    restoreTable(seed_);
    killedAt(n, statement(kUpdate));
    if (tableState() != seed_ && tableState() != after) ++halfDone;
    fs::remove_all(copy);
    fs::copy(original, copy, fs::copy_options::recursive);
    const auto originalTree = treeOf(original);
    dos::SetDriveRoot('T', copy.c_str());
    EXPECT_EQ(openK(), 0);
    const auto copied = tableState(copy);
    EXPECT_TRUE(copied == seed_ || copied == after) << "the copy is half done";
    EXPECT_FALSE(fs::exists(copy / "K.DBJ"));
    EXPECT_EQ(treeOf(original), originalTree) << "the copy's recovery wrote into the original";
    fs::rename(original, moved);
    dos::SetDriveRoot('T', moved.c_str());
    EXPECT_EQ(openK(), 0);
    fs::rename(moved, original);
    dos::SetDriveRoot('T', original.c_str());
    const auto movedState = tableState();
    EXPECT_TRUE(movedState == seed_ || movedState == after) << "the moved folder is half done";
    EXPECT_FALSE(fs::exists(original / "K.DBJ"));
  }
  EXPECT_GT(halfDone, 0) << "no kill left the table half done";
  expectDecoyUntouched();
}

// A complete journal of a finished UPDATE (its writer killed as it cleared it), then damaged: a
// byte flipped anywhere, or cut short inside a record. The open either rolls it back whole or
// refuses it, leaving every byte as it was; never part of it.
TEST_F(DbfJournal, ADamagedJournalIsRefusedOrRolledBackWhole) {
  const long calls = callsOf(statement(kUpdate));
  const auto after = tableState();
  std::string journal;
  for (long n = calls; n >= 1 && journal.empty(); --n) {
    restoreTable(seed_);
    killedAt(n, statement(kUpdate));
    if (fs::exists(onT("K.DBJ")) && tableState() == after && readFile("K.DBJ").starts_with("ZBDBJRN2")) {
      journal = readFile("K.DBJ");
    }
  }
  ASSERT_FALSE(journal.empty()) << "no kill left a complete journal";
  std::vector<std::pair<std::string, std::string>> damaged;  // what, the journal
  for (size_t at = 0; at < journal.size(); at += at < 32 ? 1 : 37) {
    std::string j = journal;
    j[at] = static_cast<char>(j[at] ^ 0x04);
    damaged.emplace_back("byte " + std::to_string(at) + " flipped", j);
  }
  for (size_t at = 17; at < journal.size(); at += 29) damaged.emplace_back("cut at " + std::to_string(at), journal.substr(0, at));
  int refused = 0;
  for (const auto& [what, j] : damaged) {
    SCOPED_TRACE(what);
    restoreTable(after);
    writeFile("K.DBJ", j);
    const int32_t error = openK();
    if (error != 0) {
      EXPECT_EQ(error, kInvalidFormat);
      EXPECT_EQ(tableState(), after) << "refused, yet the table changed";
      EXPECT_EQ(readFile("K.DBJ"), j) << "refused, yet the journal changed";
      ++refused;
    } else {
      const auto now = tableState();
      EXPECT_TRUE(now == seed_ || now == after) << "rolled back in part";
    }
    fs::remove(onT("K.DBJ"));
  }
  EXPECT_GT(refused, 0);
  expectDecoyUntouched();
}

// A journal and a commit mark take their table's permission bits (here wider than the umask
// gives), so that another user who may write the table may recover it.
TEST_F(DbfJournal, AJournalAndAMarkTakeTheirTablesPermissions) {
  const mode_t saved = umask(022);
  for (const char* name : {"K.DBF", "L.DBF"}) fs::permissions(onT(name), fs::perms(0666));
  const std::function<void()> commitOverTwo = [this] {
    DbfConnection* c = connect();
    DBSETOPTION(handle(c), 0, 0x4032, 1);
    DBCONTEXT(handle(c), nullptr, -1, 0, 1);
    run(c, "UPDATE K SET NAME = 'AL' WHERE ID = 1");
    run(c, "INSERT INTO L VALUES (3, 'CC')");
    DBTRANSACT(handle(c), 1);
    close(c);
  };
  const long calls = callsOf(commitOverTwo);
  bool sawJournal = false, sawMark = false;
  const auto seed = tableState();
  for (long n = 1; n <= calls; ++n) {
    restoreTable(seed);
    killedAt(n, commitOverTwo);
    for (const char* name : {"K.DBJ", "L.DBJ", "K.DBM", "L.DBM"}) {
      struct stat st {};
      if (lstat(onT(name).c_str(), &st) != 0) continue;
      (std::string(name).ends_with(".DBJ") ? sawJournal : sawMark) = true;
      EXPECT_EQ(st.st_mode & 0777, 0666u) << name << " after a kill at call " << n;
    }
  }
  umask(saved);
  EXPECT_TRUE(sawJournal);
  EXPECT_TRUE(sawMark);
}

// A PACK killed at each of its changing calls; then two or three processes open the table at
// once, a reader through a tag and writers that insert a row each. One recovers, the others
// wait for it: no acknowledged row is lost and no reader finds an index out of date.
TEST_F(DbfJournal, ProcessesOpeningAfterAKilledPackWaitForTheRecovery) {
  const long calls = callsOf(statement("PACK K"));
  ASSERT_GT(calls, 0);
  int trials = 0, nextId = 100;
  for (int processes : {2, 3}) {
    for (long n = 1; n < calls; ++n) {
      SCOPED_TRACE(std::to_string(processes) + " processes after a kill at call " + std::to_string(n));
      restoreTable(seed_);
      killedAt(n, statement("PACK K"));
      dbftest::Pipe go;
      std::vector<pid_t> children;
      std::vector<int> ids;
      for (int p = 0; p < processes; ++p) {
        const bool reader = p == 0;
        const int id = nextId++;
        if (!reader) ids.push_back(id);
        children.push_back(dbftest::spawn([&, reader, id] {
          go.receive();
          DbfConnection* c = connect();
          const Run r = reader ? run(c, "SELECT ID FROM K WHERE ID > 0")
                               : run(c, "INSERT INTO K VALUES (" + std::to_string(id) + ", 'NEW', 'm')");
          close(c);
          if (ran(r)) return 0;
          std::fprintf(stderr, "%s failed with %d\n", reader ? "reader" : "writer", r.error);
          return r.error == 1204 ? 2 : 1;
        }));
      }
      for (int p = 0; p < processes; ++p) go.send('g');
      std::vector<int> results;
      for (pid_t child : children) results.push_back(dbftest::waitFor(child));
      EXPECT_EQ(results[0], 0) << "the reader failed (2: index out of date)";
      const std::vector<int> found = idsOfK();
      for (size_t w = 1; w < results.size(); ++w) {
        if (results[w] == 0) {
          EXPECT_NE(std::find(found.begin(), found.end(), ids[w - 1]), found.end()) << "acknowledged row lost";
        }
      }
      checkTags("after the opens");
      ++trials;
    }
  }
  EXPECT_GT(trials, 0);
}

// An UPDATE of every tenth row of a table of some 40 granules of the journal syncs the journal
// once, before its first write, and the table once: a third sync fails, and with it the
// statement. Under every locking the rows are changed all the same; where no other program can
// change the rows between them (the table open exclusively, or those rows inside the locks taken
// ahead) the records go out in a few long writes across them, elsewhere in one write per changed
// record at most.
TEST_F(DbfJournal, AnUpdateWalkingTheTableSyncsItsJournalOnceAndWritesInRuns) {
  // A table W of 80,000 records of 16 bytes (1.28 MB), GRP = ID mod 10, AMOUNT 0.
  auto writeWalkedTable = [&](DbfConnection* c) {
    script(c, {{"CREATE TABLE W (ID NUMERIC(6), GRP NUMERIC(1), AMOUNT NUMERIC(8))", 0}});
    std::string dbf = readFile("W.DBF");
    const size_t head = static_cast<uint8_t>(dbf[8]) | static_cast<size_t>(static_cast<uint8_t>(dbf[9])) << 8;
    dbf.resize(head);
    constexpr int kRows = 80000;  // 16 bytes a record: 1.28 MB
    for (int id = 1; id <= kRows; ++id) {
      char record[32];
      std::snprintf(record, sizeof record, " %6d%1d%8d", id, id % 10, 0);
      dbf += record;
    }
    dbf += '\x1A';
    for (int b = 0; b < 4; ++b) dbf[4 + b] = static_cast<char>((kRows >> (8 * b)) & 0xFF);
    writeFile("W.DBF", dbf);
  };
  for (const char* locking : {"LOCKING=FILE", "LOCKING=RECORD", "LOCKING=NONE"}) {
    SCOPED_TRACE(locking);
    DbfConnection* c = connect(locking);
    std::filesystem::remove(onT("W.DBF"));
    writeWalkedTable(c);
    constexpr int kRows = 80000;
    dos::SetFailureForTesting(dos::FailPoint::kCommit, dos::kErrGeneralFailure, 2);
    const long callsBefore = dos::ChangingCallsForTesting();
    const Run r = run(c, "UPDATE W SET AMOUNT = AMOUNT + 1 WHERE GRP = 0");
    const long calls = dos::ChangingCallsForTesting() - callsBefore;
    dos::ClearFailuresForTesting();
    EXPECT_TRUE(ran(r)) << r.error;
    EXPECT_EQ(r.count, kRows / 10);
    if (std::string(locking) == "LOCKING=FILE") {
      EXPECT_LT(calls, 200);
    } else if (std::string(locking) == "LOCKING=RECORD") {
      EXPECT_LT(calls, 1000);  // the system keeps the first few locks exact, without the gaps
    } else {
      EXPECT_LT(calls, kRows / 10 + 200);
    }
    const Run changed = run(c, "UPDATE W SET AMOUNT = 0 WHERE AMOUNT = 1");
    EXPECT_EQ(changed.count, kRows / 10);
    const Run others = run(c, "SELECT COUNT(*) FROM W WHERE AMOUNT <> 0");
    EXPECT_TRUE(ran(others)) << others.error;
    close(c);
  }
}

// Under RECORD locking a statement holds only its own rows: another program may change any other
// row meanwhile, and a rollback of the statement (its commit failed, or its writer was killed)
// must put back only bytes the statement held. Here a transaction's commit changes row 1 of G and
// appends row 41, then waits for H's header, which another program holds; meanwhile that program
// changes row 30 of G under the row's lock. The commit gives up (or its writer is killed while it
// waits) and is rolled back: G's row 1 is as it was, row 41 is gone, and row 30 keeps the other
// program's change.
TEST_F(DbfJournal, ARollbackUnderRecordLocksKeepsAnotherProgramsChangeOfARowItNeverHeld) {
  constexpr uint32_t kHead = 32 + 2 * 32 + 1, kLength = 1 + 4 + 8;  // G (ID NUMERIC(4), V CHAR(8))
  auto recordAt = [&](uint32_t n) { return kHead + (n - 1) * kLength; };
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "writer killed while it waits" : "commit fails and rolls back");
    for (const char* name : {"G.DBF", "H.DBF", "G.DBJ", "H.DBJ", "G.DBM", "H.DBM"}) fs::remove(onT(name));
    DbfConnection* c = connect();
    script(c, {{"CREATE TABLE G (ID NUMERIC(4), V CHAR(8))", 0},
               {"CREATE TABLE H (ID NUMERIC(4), V CHAR(6))", 0},
               {"INSERT INTO H VALUES (1, 'H1')", 1}});
    for (int id = 1; id <= 40; ++id) {
      script(c, {{"INSERT INTO G VALUES (" + std::to_string(id) + ", 'V" + std::to_string(id) + "')", 1}});
    }
    close(c);
    const std::string seed = readFile("G.DBF");
    ASSERT_EQ(seed.substr(recordAt(30), kLength), "   30V30     ");
    // The other program holds H's header (a change of its own under way).
    dos::Handle other = 0;
    ASSERT_EQ(dos::Open(onT("H.DBF").c_str(), dos::kOpenReadWrite | dos::kShareDenyNone, &other), 0);
    ASSERT_EQ(dos::LockRegion(other, 0, 12), 0);
    dbftest::Pipe ready, go;
    const pid_t writer = dbftest::spawn([&] {
      DbfConnection* own = connect("LOCKING=RECORD");
      DBSETOPTION(handle(own), 0, 0x4032, 1);
      DBCONTEXT(handle(own), nullptr, -1, 0, 1);
      // H first: the table opened last is written first, so G's rows go out before H's header
      // is waited for.
      const bool logged = ran(run(own, "UPDATE H SET V = 'HX' WHERE ID = 1")) &&
                          ran(run(own, "UPDATE G SET V = 'MINE' WHERE ID = 1")) &&
                          ran(run(own, "INSERT INTO G VALUES (41, 'NEW')"));
      ready.send(logged ? 'r' : 'x');
      go.receive();
      dbf::setLockWaitLimitForTesting(3000);
      const int16_t committed = DBTRANSACT(handle(own), kTransCommit);
      close(own);
      return committed != 0 ? 0 : 1;  // 0: the commit failed, as it must
    });
    ASSERT_EQ(ready.receive(), 'r');
    go.send('g');
    // Once the journal holds row 1 as it was, G's commit is writing: the other program changes
    // row 30 under its lock.
    const std::string row1 = seed.substr(recordAt(1), kLength);
    bool journaled = false;
    for (int tries = 0; tries < 10000 && !journaled; ++tries) {
      journaled = readFile("G.DBJ").find(row1) != std::string::npos;
      if (!journaled) usleep(1000);
    }
    EXPECT_TRUE(journaled) << "the commit never journaled G's row";
    dos::Handle g = 0;
    ASSERT_EQ(dos::Open(onT("G.DBF").c_str(), dos::kOpenReadWrite | dos::kShareDenyNone, &g), 0);
    ASSERT_EQ(dos::LockRegion(g, recordAt(30), kLength), 0);
    uint32_t position = 0, done = 0;
    ASSERT_EQ(dos::Seek(g, static_cast<int32_t>(recordAt(30) + 5), dos::kSeekSet, &position), 0);
    ASSERT_EQ(dos::Write(g, "OTHERS  ", 8, &done), 0);
    EXPECT_EQ(dos::Commit(g), 0);
    EXPECT_EQ(dos::UnlockRegion(g, recordAt(30), kLength), 0);
    dos::Close(g);
    if (killed) {
      kill(writer, SIGKILL);
      dbftest::waitFor(writer);
    } else {
      EXPECT_EQ(dbftest::waitFor(writer), 0) << "the commit went through";
    }
    dos::UnlockRegion(other, 0, 12);
    dos::Close(other);
    c = connect();
    EXPECT_TRUE(ran(run(c, "SELECT COUNT(*) FROM G")));  // a journal left behind is rolled back
    close(c);
    const std::string now = readFile("G.DBF");
    EXPECT_EQ(now.substr(recordAt(1), kLength), row1) << "the row the commit wrote stayed";
    EXPECT_EQ(now.substr(recordAt(30), kLength), "   30OTHERS  ") << "the other program's change was lost";
    EXPECT_EQ(now.substr(recordAt(31)), seed.substr(recordAt(31)));
  }
}

// A full disk fails an INSERT; the same connection goes on inserting, first with the disk still
// full, then with room again. Whatever failed, the tags hold exactly the records there are.
TEST_F(DbfJournal, AConnectionGoesOnAfterAFullDiskWithItsTagsWhole) {
  for (long at : {1, 2, 3, 5, 8}) {
    SCOPED_TRACE("disk full from call " + std::to_string(at));
    restoreTable(seed_);
    DbfConnection* c = connect();
    int id = 200;
    script(c, {{"INSERT INTO K VALUES (" + std::to_string(id++) + ", 'A', 'm')", 1}});
    dos::SetFaultForTesting(dos::Fault::kDiskFull, dos::ChangingCallsForTesting() + at);
    int failed = 0;
    for (int i = 0; i < 4; ++i) {
      if (!ran(run(c, "INSERT INTO K VALUES (" + std::to_string(id++) + ", 'B', 'memo')"))) ++failed;
    }
    dos::SetFaultForTesting(dos::Fault::kNone, 0);
    EXPECT_GT(failed, 0);
    for (int i = 0; i < 5; ++i) {
      const Run r = run(c, "INSERT INTO K VALUES (" + std::to_string(id++) + ", 'C', 'memo')");
      EXPECT_TRUE(ran(r)) << r.error;
    }
    const Run byTag = run(c, "SELECT ID FROM K WHERE ID > 0");
    EXPECT_TRUE(ran(byTag)) << byTag.error;
    close(c);
    checkTags("after the full disk");
  }
}

// The same on a real full disk: a small file system of its own, where the machine lets a test
// mount one. The connection goes on inserting after its first failure.
TEST_F(DbfJournal, AConnectionGoesOnAfterARealFullDiskWithItsTagsWhole) {
  const fs::path small = folder_ / "small";
  fs::create_directories(small);
  if (geteuid() != 0 || mount("zbtmp", small.c_str(), "tmpfs", 0, "size=64k") != 0) {
    GTEST_SKIP() << "no small tmpfs can be mounted here (needs root and mount rights)";
  }
  for (const char* name : {"K.DBF", "K.DBT", "K.MDX"}) fs::copy_file(onT(name), small / name);
  dos::SetDriveRoot('T', small.c_str());
  DbfConnection* c = connect();
  const std::string big(1500, 'x');
  int failed = 0, after = 0;
  for (int i = 0; i < 200 && after < 20; ++i) {
    const bool small_row = failed > 0;  // after the first failure, rows that may still fit
    const Run r = run(c, "INSERT INTO K VALUES (" + std::to_string(100 + i) + ", 'N" + std::to_string(i) + "', '" +
                             (small_row ? std::string() : big) + "')");
    if (!ran(r)) ++failed;
    if (failed > 0) ++after;
  }
  const Run byTag = run(c, "SELECT ID FROM K WHERE ID > 0");
  close(c);
  EXPECT_GT(failed, 0) << "the disk never filled";
  EXPECT_TRUE(ran(byTag)) << byTag.error;
  checkTags("after the disk filled");
  dos::SetDriveRoot('T', onT("").c_str());
  umount(small.c_str());
}

}  // namespace
