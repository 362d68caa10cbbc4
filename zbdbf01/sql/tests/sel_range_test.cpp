// Index ranges chosen from WHERE conditions: for a table of conditions (0xFF bytes, blanks, NULL,
// dates, negative numbers, LIKE prefixes, concatenated keys, row numbers) the rows read through
// NDX, MDX and descending tags we build, and through the TDbf fixture indexes read in place, are
// the rows of the same condition written so that no range can serve it ("OR 1 = 0"); the number
// of records read shows which scans were narrowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_range.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/dbf_process_support.h"
#include "zbdbf01/tests/dbf_test_support.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_escape.h"

namespace {

using dbftest::newField;
using dbftest::raisedId;
using seltest::Row;

// What a statement gave: its rows (sorted) and the reads it cost.
struct Scan {
  std::vector<Row> rows;
  uint32_t records = 0;
  uint32_t pages = 0;
};

struct Case {
  std::string where;
  bool narrowed;  // a range serves it: fewer records are read than the full scan reads
};

class SelRange : public dbftest::DbfTest, protected seltest::TempFolder {
 protected:
  void SetUp() override {
    DbfTest::SetUp();
    onT_.enter();
  }
  void TearDown() override {
    DbfTest::TearDown();
    dos::SetDriveRoot('F', nullptr);
  }

  static std::filesystem::path fixtures() {
    if (const char* env = std::getenv("ZB_FIXTURES_DIR")) return env;
    return ZB_FIXTURES_DIR;
  }

  static IdxConnectionInfo info(DbfConnection* c) {
    return {&c->tables, (c->flags & kConnOem) != 0, false, false, false};
  }
  void index(DbfConnection* c, const std::string& table, const std::string& file, const char* tag,
             const char* key, uint16_t flags = 0) {
    ASSERT_EQ(raisedId([&] {
                idxCreate(info(c), nullptr, dos(table).c_str(), dos(file).c_str(), tag, key, flags);
              }),
              0)
        << dbftest::raisedText();
  }

  static uint32_t pageReads(const DbfTable* t) {
    uint32_t n = 0;
    for (const IdxFile* f = t->indexes; f != nullptr; f = f->next) n += f->pageReads;
    return n;
  }

  // The first column of every row (a number), fetched through warnings (a fixture table marks a
  // production index it does not have).
  static std::vector<Row> ids(DrvStmtHandle h) {
    std::vector<Row> rows;
    char name[32];
    uint16_t nameLength = sizeof name, sqlType = 0, valueType = 0;
    int32_t precision = 0, display = 0, fetched = 0;
    int16_t nullable = 0, result = 0;
    DBDESCRIBECOL(h, 1, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable);
    while ((result = DBFETCH(h, kFetchNext, 1, 0, &fetched)) == 0 || result == 1) {
      uint8_t b[64];
      int32_t length = sizeof b;
      EXPECT_LE(DBGETDATA(h, 1, b, &length), 1);
      rows.push_back({seltest::normal(std::to_string(seltest::packedValue(b, length, precision)))});
    }
    EXPECT_EQ(result, kDrvNoData);
    return rows;
  }

  Scan run(DbfConnection* c, const std::string& sql) {
    SCOPED_TRACE(sql);
    Scan scan;
    DrvStmtHandle h = 0;
    const int16_t prepared = DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql.c_str(), -1, &h);
    if (prepared > 1 || h == 0) {
      ADD_FAILURE() << "DBPREPARE gave " << prepared << ": " << seltest::lastError(reinterpret_cast<DrvConnHandle>(c), 0);
      return scan;
    }
    auto* s = reinterpret_cast<DbfStatement*>(h);
    const DbfTable* t = s->tableUses->table;
    const uint32_t records = t->recordReads, pages = pageReads(t);
    scan.rows = ids(h);
    scan.records = t->recordReads - records;
    scan.pages = pageReads(t) - pages;
    DBENDSTMT(h, kEndStmtDrop);
    std::sort(scan.rows.begin(), scan.rows.end());
    return scan;
  }

  // T.DBF: ID N(7) of records 1 .. rows, with tag ID of T.MDX and TID.NDX on ID.
  void numbered(DbfConnection* c, int rows) {
    const DbfNewField fields[] = {newField("ID", 'N', 7)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("T.DBF").c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c, "T.DBF");
    for (int i = 1; i <= rows; ++i) append(u, {std::to_string(i)});
    dbfEndStatement(dbftest::statementOf(u));
    index(c, "T.DBF", "T.MDX", "ID", "ID");
    index(c, "T.DBF", "TID.NDX", nullptr, "ID");
  }

  // Whether another process can take a region of an index file now (a writer's region).
  bool otherCanLock(const std::string& file, uint32_t offset, uint32_t length) {
    const std::string name = onT(file).string();
    const pid_t child = dbftest::spawn([&] {
      dos::Handle h = 0;
      if (dbf::openFile(name.c_str(), true, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &h) != 0) return 2;
      return lockRegion(h, offset, length) ? 1 : 0;
    });
    return dbftest::waitFor(child) == 1;
  }

  // Each condition against its unnarrowable twin.
  void compare(DbfConnection* c, const std::string& from, const std::vector<Case>& cases) {
    for (const Case& k : cases) {
      SCOPED_TRACE(from + " WHERE " + k.where);
      const Scan ranged = run(c, "SELECT ID FROM " + from + " WHERE " + k.where);
      const Scan full = run(c, "SELECT ID FROM " + from + " WHERE (" + k.where + ") OR 1 = 0");
      EXPECT_EQ(ranged.rows, full.rows);
      if (k.narrowed) {
        EXPECT_LT(ranged.records, full.records);
      } else {
        EXPECT_EQ(ranged.records, full.records);
      }
    }
  }

  // NAME C(6), FIRST C(4), AMT N(8,2) (negative and blank ones), BORN D (blank ones): names at
  // and around 0xFF bytes and blanks among many distinct ones, so that every range is narrow.
  void people(DbfConnection* c, const std::string& table) {
    const DbfNewField fields[] = {newField("ID", 'N', 5), newField("NAME", 'C', 6), newField("FIRST", 'C', 4),
                                  newField("AMT", 'N', 8, 2), newField("BORN", 'D', 8)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos(table).c_str(), false, fields); }), 0);
    const std::vector<std::string> names = {"", "A", "AB", "ABCD", "ABXD", "AB\xFF", "AB\xFF\xFF", "A\xFF", "A\xFFZ",
                                            "\xFF", "\xFF\xFF\xFF", "B", "BA", "DOE", "DOEX", "SM", "SMITH", "SMZ",
                                            "SL", "Z"};
    const std::vector<std::string> firsts = {"", "J", "JO", "ANN", "Z\xFF", "K"};
    DbfTableUse* u = use(c, table);
    std::mt19937 random(17);
    for (int i = 1; i <= 600; ++i) {
      const std::string name = i % 3 == 0 ? names[random() % names.size()] : "R" + std::to_string(random() % 9000);
      const std::string amt = i % 29 == 0 ? "" : std::to_string(static_cast<int>(random() % 2001) - 1000) + ".25";
      char born[16];
      std::snprintf(born, sizeof born, "%04u-%02u-%02u", static_cast<unsigned>(1950 + random() % 50),
                    static_cast<unsigned>(1 + random() % 12), static_cast<unsigned>(1 + random() % 28));
      append(u, {std::to_string(i), name, firsts[random() % firsts.size()], amt, i % 31 == 0 ? "" : born});
    }
    dbfEndStatement(dbftest::statementOf(u));
  }

  seltest::OnDriveT onT_;
};

// The conditions every table of people answers; those on NAME+FIRST, AMT and BORN need a tag on
// them, which each table below has.
const std::vector<Case> kPeopleCases = {
    {"NAME = 'SM'", true},                  // outside ANSI mode: every name beginning with SM
    {"NAME = 'AB\xFF'", true},              // a bound ending in 0xFF has no byte after it
    {"NAME = '\xFF'", true},
    {"NAME LIKE 'A\xFF%'", true},
    {"NAME LIKE 'AB_D'", true},
    {"NAME LIKE '%B'", false},
    {"NAME >= 'B' AND NAME < 'SM'", true},
    {"'SM' < NAME AND NAME <= 'SMZ'", true},
    {"NAME = ''", false},                   // an empty value bounds nothing
    {"NAME IS NULL", false},
    {"NAME = 'A' OR AMT = 3.25", false},
    {"NOT NAME = 'SM'", false},
    {"NAME = 'DOE' AND FIRST > 'J'", true},
    {"AMT > -100 AND AMT <= 50.25", true},
    {"AMT = -12.25", true},
    {"AMT < -990", true},
    {"AMT IN (1.25, 2.25)", false},
    {"BORN >= [d '1998-01-01 00:00:00.000000']", true},
    {"BORN < [d '1951-01-01 00:00:00.000000'] AND ID > 0", true},
    {"ROWID >= 10 AND ROWID <= 20", true},
    {"ROWID = 7", true},
    {"ROWID > 590", true},
};

TEST_F(SelRange, NdxRangesGiveTheRowsOfAFullScan) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, "PN.DBF");
  index(c, "PN.DBF", "PNAME.NDX", nullptr, "NAME");
  index(c, "PN.DBF", "PAMT.NDX", nullptr, "AMT");
  index(c, "PN.DBF", "PBORN.NDX", nullptr, "BORN");
  index(c, "PN.DBF", "PNF.NDX", nullptr, "NAME+FIRST");
  compare(c, "PN (PNAME.NDX, PAMT.NDX, PBORN.NDX, PNF.NDX)", kPeopleCases);
}

TEST_F(SelRange, MdxAndDescendingTagsGiveTheRowsOfAFullScan) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, "PM.DBF");
  for (const char* key : {"NAME", "AMT", "BORN"}) index(c, "PM.DBF", "PM.MDX", key, key);
  compare(c, "PM", kPeopleCases);
  people(c, "PD.DBF");
  for (const char* key : {"NAME", "AMT", "BORN"}) index(c, "PD.DBF", "PD.MDX", key, key, kIdxCreateDescending);
  compare(c, "PD", kPeopleCases);
}

// Under the national string order 0xFF is not the highest byte ("SMZ" orders after "SM\xFF\xFF"),
// and an entry's leading bytes may order apart from the whole entry ("Ab\xFF" after "AB" in the
// whole, before it in two bytes): upper bounds filled with 0xFF, or stops on leading bytes, miss
// rows of ascending and descending tags.
TEST_F(SelRange, NationalOrderRangesGiveTheRowsOfAFullScan) {
  utlSetCollationForTesting(true);
  struct Restore {
    ~Restore() {
      utlResetCollationForTesting();
      utlInitCollation();
    }
  } restore;
  DbfConnection* c = connect("CHARSET=ANSI");
  const std::vector<Case> cases = {{"NAME LIKE 'SM%'", true},     {"NAME >= 'SM' AND NAME <= 'SMZ'", true},
                                   {"NAME LIKE 'a%'", true},      {"NAME > 'AB' AND NAME < 'B'", true},
                                   {"NAME = 'AB\xFF'", true},     {"NAME <= 'A'", true},
                                   {"NAME >= '\xC4' AND NAME < 'B'", true},      {"NAME = 'ss'", true}};
  const std::vector<std::string> names = {"SM",  "sm",     "Sm",   "SMZ", "SMz", "SM\xFF", "S-M", "SMITH", "ab",
                                          "AB",  "Ab\xFF", "\xC4" "B", "AE",  "\xC6", "ss",     "\xDF", "SS",    "Z"};
  for (const bool descending : {false, true}) {
    SCOPED_TRACE(descending ? "descending" : "ascending");
    const std::string table = descending ? "ND.DBF" : "NA.DBF";
    const DbfNewField fields[] = {newField("ID", 'N', 5), newField("NAME", 'C', 6)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos(table).c_str(), false, fields); }), 0);
    DbfTableUse* u = use(c, table);
    for (int i = 1; i <= 400; ++i) {
      append(u, {std::to_string(i), i % 2 ? names[static_cast<size_t>(i / 2) % names.size()] : "R" + std::to_string(i)});
    }
    dbfEndStatement(dbftest::statementOf(u));
    const std::string mdx = descending ? "ND.MDX" : "NA.MDX";
    index(c, table, mdx, "NAME", "NAME", descending ? kIdxCreateDescending : 0);
    compare(c, table.substr(0, 2), cases);
  }
}

// A key of two fields: in ANSI mode an equality on the first, padded to its width, lets a
// condition on the second narrow the range further.
TEST_F(SelRange, ConcatenatedKeysNarrowByTheirParts) {
  DbfConnection* c = connect("CHARSET=ANSI");
  people(c, "PC.DBF");
  index(c, "PC.DBF", "PC.MDX", "NF", "NAME+FIRST");
  const std::vector<Case> cases = {{"NAME = 'DOE' AND FIRST > 'J'", true},
                                   {"NAME = 'DOE' AND FIRST = 'JO'", true},
                                   {"FIRST = 'JO' AND NAME = 'AB\xFF'", true},
                                   {"NAME = 'SM'", true},
                                   {"FIRST = 'JO'", false}};
  compare(c, "PC", cases);
  compare(c, "PC (COMPATIBILITY=ANSI)", cases);
  // In ANSI mode the second part narrows beyond the first: fewer records than NAME = 'DOE' alone.
  const Scan both = run(c, "SELECT ID FROM PC (COMPATIBILITY=ANSI) WHERE NAME = 'DOE' AND FIRST = 'JO'");
  const Scan first = run(c, "SELECT ID FROM PC (COMPATIBILITY=ANSI) WHERE NAME = 'DOE'");
  EXPECT_LT(both.records, first.records);
  EXPECT_EQ(both.records, both.rows.size());
}

// The TDbf sets (copied to the test's folder, whose names the SQL reaches): NDX files with
// character and numeric keys, and an MDX with a character, a unique (never used for a range) and
// a descending numeric tag.
TEST_F(SelRange, FixtureIndexesGiveTheRowsOfAFullScan) {
  if (!std::filesystem::exists(fixtures() / "INVENTORY.md")) GTEST_SKIP() << "no fixtures at " << fixtures();
  DbfConnection* c = connect("CHARSET=ANSI");
  const std::vector<Case> common = {{"NAME >= 'M' AND NAME < 'P'", true},
                                    {"NAME LIKE '\xC5%'", true},
                                    {"NAME = ''", false},
                                    {"ROWID >= 10 AND ROWID <= 20", true}};
  for (const char* level : {"tdbf_l3", "tdbf_l4"}) {
    const std::filesystem::path from = fixtures() / "peer-generated" / level;
    std::string folder = level;
    std::transform(folder.begin(), folder.end(), folder.begin(), [](unsigned char ch) { return std::toupper(ch); });
    for (const auto& entry : std::filesystem::directory_iterator(from)) {
      std::string name = entry.path().filename().string();
      std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::toupper(ch); });
      std::filesystem::create_directories(onT(folder));
      std::filesystem::copy_file(entry.path(), onT(folder) / name);
      std::filesystem::permissions(onT(folder) / name, std::filesystem::perms::owner_write,
                                   std::filesystem::perm_options::add);
    }
  }
  std::vector<Case> l3 = common;
  l3.push_back({"ID >= 50 AND ID <= 60", true});
  l3.push_back({"ID = 7", true});
  l3.push_back({"ID < -1", true});
  compare(c, "TDBF_L3\\PEOPLE (NAME.NDX, ID.NDX)", l3);
  std::vector<Case> l4 = common;
  l4.push_back({"ID >= 50 AND ID <= 60", false});  // BYID is unique
  l4.push_back({"SALARY > 90000", true});           // BYSAL is descending
  l4.push_back({"SALARY >= 10000 AND SALARY < 20000", true});
  compare(c, "TDBF_L4\\PEOPLE", l4);
}

// An equality and a range on a table of 5000 records read the matching records and a path of
// index pages, nothing more.
TEST_F(SelRange, SelectReadsTheMatchingRowsThroughTheIndex) {
  DbfConnection* c = connect("CHARSET=ANSI");
  const DbfNewField fields[] = {newField("ID", 'N', 7), newField("NAME", 'C', 12)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("BIG.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "BIG.DBF");
  for (int i = 1; i <= 5000; ++i) append(u, {std::to_string(i), "N" + std::to_string(i * 7919 % 5000)});
  dbfEndStatement(dbftest::statementOf(u));
  index(c, "BIG.DBF", "BIG.MDX", "ID", "ID");
  index(c, "BIG.DBF", "BIGNAME.NDX", nullptr, "NAME");
  const Scan one = run(c, "SELECT ID FROM BIG WHERE ID = 4321");
  EXPECT_EQ(one.rows, (std::vector<Row>{{"4321.00"}}));
  EXPECT_EQ(one.records, 1u);
  EXPECT_LE(one.pages, 4u);
  const Scan range = run(c, "SELECT ID FROM BIG WHERE ID >= 101 AND ID <= 150");
  EXPECT_EQ(range.rows.size(), 50u);
  EXPECT_EQ(range.records, 50u);
  EXPECT_LE(range.pages, 6u);
  const Scan named = run(c, "SELECT ID FROM BIG (BIGNAME.NDX) WHERE NAME = 'N1234 '");
  EXPECT_EQ(named.rows.size(), 1u);
  EXPECT_EQ(named.records, 1u);
  // Joined on an outer table's value: the inner scan is narrowed for every outer row (3 + 3
  // records). Its reader locks make the scan run ahead to the end at the first fetch, and each
  // fetched row is then loaded again from the row map (2 records a row).
  const Scan join = run(c, "SELECT A.ID FROM BIG A, BIG B WHERE A.ID <= 3 AND B.ID = A.ID");
  EXPECT_EQ(join.rows.size(), 3u);
  EXPECT_EQ(join.records, 6u + 6u);
}

// Under RECORD locking a range holds a reader slot of its tag from the collecting until the
// statement lets it go: another program's writer cannot have the tag's region meanwhile. The
// result bits tell a reader slot taken (and a use that is not the first).
TEST_F(SelRange, ARangeHoldsAReaderSlotUntilUnlocked) {
  DbfConnection* c = connect("CHARSET=ANSI;LOCKING=RECORD");
  numbered(c, 100);
  struct Kind {
    const char* from;
    std::string file;
    uint32_t region;  // the writer's region: 64 bytes
  };
  DbfTableUse* u = use(c, "T.DBF");
  const IdxFile* f = idxOpen(nullptr, u, dos("T.MDX").c_str(), 0);
  const uint32_t tagRegion = f->tags[0].headerOffset + kIndexOpenSlotFirst;
  dbfEndStatement(dbftest::statementOf(u));
  for (const Kind& k : {Kind{"T", "T.MDX", tagRegion}, Kind{"T (TID.NDX)", "TID.NDX", kNdxWriterOffset}}) {
    SCOPED_TRACE(k.from);
    const std::string from = k.from;
    DrvStmtHandle h = 0;
    const std::string sql = "SELECT A.ID FROM " + from + " A, " + from + " B WHERE A.ID >= 98 AND B.ID >= 99";
    ASSERT_LE(DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql.c_str(), -1, &h), 1);
    auto* s = reinterpret_cast<DbfStatement*>(h);
    EXPECT_TRUE(otherCanLock(k.file, k.region, kIndexSlotLength));
    EXPECT_EQ(selRangeSetup(s, s->tableUses), kRangeLocked);
    EXPECT_EQ(selRangeSetup(s, s->tableUses->next), kRangeLocked | kRangeLockedInner);
    EXPECT_FALSE(otherCanLock(k.file, k.region, kIndexSlotLength));
    selRangeUnlock(s);
    EXPECT_TRUE(otherCanLock(k.file, k.region, kIndexSlotLength));
    // Fetching takes and gives back the slots by itself.
    EXPECT_EQ(ids(h), (std::vector<Row>{{"98.00"}, {"98.00"}, {"99.00"}, {"99.00"}, {"100.00"}, {"100.00"}}));
    EXPECT_TRUE(otherCanLock(k.file, k.region, kIndexSlotLength));
    DBENDSTMT(h, kEndStmtDrop);
  }
}

// While another program holds a tag's writer region, its pages may be half rewritten: a range on
// the tag waits for the region, gives up with 1512 at the wait limit, and walks once it is free.
TEST_F(SelRange, ARangeWaitsForTheTagsWriter) {
  DbfConnection* c = connect("CHARSET=ANSI;LOCKING=RECORD");
  numbered(c, 100);
  DbfTableUse* u = use(c, "T.DBF");
  const uint32_t tagRegion = idxOpen(nullptr, u, dos("T.MDX").c_str(), 0)->tags[0].headerOffset + kIndexOpenSlotFirst;
  dbfEndStatement(dbftest::statementOf(u));
  struct Kind {
    const char* from;
    const char* file;
    uint32_t region;  // the writer's region: 64 bytes
  };
  for (const Kind& k : {Kind{"T", "T.MDX", tagRegion}, Kind{"T (TID.NDX)", "TID.NDX", kNdxWriterOffset}}) {
    SCOPED_TRACE(k.from);
    const std::string name = onT(k.file).string();
    const uint32_t region = k.region;
    dbftest::Pipe held, letGo;
    const pid_t writer = dbftest::spawn([&] {
      dos::Handle h = 0;
      if (dbf::openFile(name.c_str(), true, dbf::OpenAccess::kRead, dbf::OpenShare::kDenyNone, &h) != 0) return 1;
      if (!lockRegion(h, region, kIndexSlotLength)) return 2;
      held.send('h');
      if (letGo.receive() != 'g') return 3;
      usleep(200000);  // the reader is waiting by now
      return 0;        // the region goes with the process
    });
    ASSERT_EQ(held.receive(), 'h');
    DrvStmtHandle h = 0;
    const std::string sql = std::string("SELECT ID FROM ") + k.from + " WHERE ID >= 98";
    ASSERT_LE(DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql.c_str(), -1, &h), 1);
    auto* s = reinterpret_cast<DbfStatement*>(h);
    dbf::setLockWaitLimitForTesting(200);
    EXPECT_EQ(raisedId([&] { selRangeSetup(s, s->tableUses); }), kMsgRegionLocked);
    dbf::setLockWaitLimitForTesting(10000);
    letGo.send('g');
    EXPECT_EQ(selRangeSetup(s, s->tableUses), kRangeLocked);
    selRangeUnlock(s);
    EXPECT_EQ(dbftest::waitFor(writer), 0);
    EXPECT_EQ(ids(h), (std::vector<Row>{{"98.00"}, {"99.00"}, {"100.00"}}));
    DBENDSTMT(h, kEndStmtDrop);
  }
}

// Another program inserts through the same tags while this one keeps the table and its indexes
// open with pages cached: the next range re-reads the root and the pages and finds every row.
TEST_F(SelRange, ARangeSeesWhatAnotherProgramWroteMeanwhile) {
  DbfConnection* c = connect("CHARSET=ANSI;LOCKING=RECORD");
  numbered(c, 100);
  DrvStmtHandle keep = 0;
  ASSERT_LE(DBPREPARE(reinterpret_cast<DrvConnHandle>(c), "SELECT ID FROM T (TID.NDX) WHERE ID > 0", -1, &keep), 1);
  int32_t fetched = 0;
  ASSERT_EQ(DBFETCH(keep, kFetchNext, 1, 0, &fetched), 0);
  for (const char* from : {"T", "T (TID.NDX)"}) {
    EXPECT_EQ(run(c, std::string("SELECT ID FROM ") + from + " WHERE ID >= 50").rows.size(), 51u) << from;
  }
  // The child keeps both indexes: an INSERT statement opens only the production index.
  const pid_t child = dbftest::spawn([&] {
    DbfConnection* mine = connect("CHARSET=ANSI;LOCKING=RECORD");
    DbfTableUse* u = use(mine, "T.DBF");
    idxOpen(nullptr, u, dos("T.MDX").c_str(), 0);
    idxOpen(nullptr, u, dos("TID.NDX").c_str(), 0);
    for (int i = 101; i <= 1100; ++i) {
      lockTableFiles(u);
      append(u, {std::to_string(i)});
      lockReleaseTableFiles(u);
    }
    return 0;
  });
  ASSERT_EQ(dbftest::waitFor(child), 0);
  for (const char* from : {"T", "T (TID.NDX)"}) {
    const Scan after = run(c, std::string("SELECT ID FROM ") + from + " WHERE ID >= 50");
    EXPECT_EQ(after.rows.size(), 1051u) << from;
    EXPECT_EQ(after.records, 1051u) << from;
  }
  DBENDSTMT(keep, kEndStmtDrop);
}

// Collecting a range looks at the keyboard every 64 records: Esc ends the fetch with 1227 and
// lets the slot and the range go; an index that names a record past the table's end gives 1204.
TEST_F(SelRange, EscAndAStaleIndexEndTheCollecting) {
  DbfConnection* c = connect("CHARSET=ANSI;LOCKING=RECORD");
  numbered(c, 300);
  const auto fail = [&c](const std::string& sql) {
    DrvStmtHandle h = 0;
    EXPECT_LE(DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql.c_str(), -1, &h), 1);
    auto* s = reinterpret_cast<DbfStatement*>(h);
    dbfLibrary().defaults |= kDefaultEscRunning;
    const uint16_t id = raisedId([&] { selRangeSetup(s, s->tableUses); });
    dbfLibrary().defaults &= static_cast<uint8_t>(~kDefaultEscRunning);
    if (id != 0) {
      EXPECT_EQ(s->tableUses->range, nullptr);  // a failed setup lets its range go
    }
    DBENDSTMT(h, kEndStmtDrop);
    return id;
  };
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  EXPECT_EQ(fail("SELECT ID FROM T WHERE ID >= 10 AND ID < 80"), 1227);
  EXPECT_TRUE(otherCanLock("TID.NDX", kNdxWriterOffset, kIndexSlotLength));
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  EXPECT_EQ(fail("SELECT ID FROM T WHERE ID >= 10 AND ID < 70"), 0);  // 60 records: no look
  utlCheckEscape();                                                     // (the key is still queued)
  // Through the entries: the fetch is aborted, and the next one runs the statement again.
  DrvStmtHandle h = 0;
  ASSERT_LE(DBPREPARE(reinterpret_cast<DrvConnHandle>(c), "SELECT ID FROM T WHERE ID > 100", -1, &h), 1);
  win::PostAppMessage(0, win::WM_KEYDOWN, win::VK_ESCAPE, 0);
  int32_t fetched = 0;
  EXPECT_EQ(DBFETCH(h, kFetchNext, 1, 0, &fetched), kDrvAborted);
  int rows = 0;
  while (DBFETCH(h, kFetchNext, 1, 0, &fetched) == 0) ++rows;
  EXPECT_EQ(rows, 200);
  DBENDSTMT(h, kEndStmtDrop);
  // The table loses its last 100 records behind the indexes' back.
  close(c);
  std::string dbf = readFile("T.DBF");
  const auto word = [&](size_t at) { return static_cast<uint8_t>(dbf[at]) | static_cast<uint8_t>(dbf[at + 1]) << 8; };
  const uint32_t kept = 200;
  std::memcpy(dbf.data() + 4, &kept, sizeof kept);
  dbf.resize(word(8) + kept * word(10));
  writeFile("T.DBF", dbf);
  c = connect("CHARSET=ANSI;LOCKING=RECORD");
  for (const char* from : {"T", "T (TID.NDX)"}) {
    EXPECT_EQ(fail(std::string("SELECT ID FROM ") + from + " WHERE ID > 150"), 1204) << from;
  }
}

// A subquery compared in another conjunct keeps the WHERE's shape: the key's own comparison
// still narrows the scan.
TEST_F(SelRange, ASubqueryComparisonBesideTheKeyKeepsTheRange) {
  DbfConnection* c = connect("CHARSET=ANSI");
  const DbfNewField fields[] = {newField("ID", 'N', 7), newField("NAME", 'C', 12)};
  for (const char* table : {"BIG.DBF", "ONE.DBF"}) {
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos(table).c_str(), false, fields); }), 0);
  }
  DbfTableUse* u = use(c, "BIG.DBF");
  for (int i = 1; i <= 500; ++i) append(u, {std::to_string(i), "N" + std::to_string(i)});
  dbfEndStatement(dbftest::statementOf(u));
  u = use(c, "ONE.DBF");
  append(u, {"1", "NONE"});
  dbfEndStatement(dbftest::statementOf(u));
  index(c, "BIG.DBF", "BIG.MDX", "ID", "ID");
  for (const char* where : {"ID = 321 AND NAME <> (SELECT NAME FROM ONE)",
                            "NAME <> (SELECT NAME FROM ONE) AND ID = 321"}) {
    const Scan scan = run(c, std::string("SELECT ID FROM BIG WHERE ") + where);
    EXPECT_EQ(scan.rows, (std::vector<Row>{{"321.00"}}));
    EXPECT_EQ(scan.records, 1u);
  }
}

// Where a key's form cannot bound a condition exactly, the range widens or the scan reads every
// record: a blank date read as NULL makes DTOS(D1) + C1 just C1 (its key begins with blanks); a
// value longer than the first field of a C1 + C2 key (a wider outer field, trailing blanks) must
// not run into the second; an aggregate over a join whose inner table has a tag counts every row.
// Each statement answers the same before and after the tags exist.
TEST_F(SelRange, TagsNeverChangeAnAnswer) {
  DbfConnection* c = connect("CHARSET=ANSI");
  const DbfNewField fa[] = {newField("ID", 'N', 5), newField("C1", 'C', 6), newField("D1", 'D', 8),
                            newField("V", 'N', 6, 2)};
  const DbfNewField fb[] = {newField("ID", 'N', 5), newField("C1", 'C', 4), newField("C2", 'C', 3),
                            newField("D1", 'D', 8), newField("V", 'N', 6, 2)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("A.DBF").c_str(), false, fa); }), 0);
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("B.DBF").c_str(), false, fb); }), 0);
  DbfTableUse* u = use(c, "A.DBF");
  for (const Row& r : std::vector<Row>{{"1", "AB", "1998-01-02", "1.5"}, {"2", "XY", "", "2"},
                                       {"3", "", "1996-01-02", ""}, {"4", "2000", "", "-1"}}) {
    append(u, r);
  }
  dbfEndStatement(dbftest::statementOf(u));
  u = use(c, "B.DBF");
  for (const Row& r : std::vector<Row>{{"1", "AB", "X", "1998-01-02", "1"}, {"2", "XY", "Y", "", "2"},
                                       {"3", "AB", "Z", "1997-05-05", ""}, {"4", "2000", "Z", "", "-1"},
                                       {"5", "", "", "1996-01-02", "0"}}) {
    append(u, r);
  }
  dbfEndStatement(dbftest::statementOf(u));
  const std::vector<std::string> queries = {
      "SELECT ID FROM B WHERE DTOS(D1) + C1 >= '1997'",
      "SELECT ID FROM B (COMPATIBILITY=DBASE) WHERE DTOS(D1) + C1 <= '1997'",
      "SELECT ID FROM B WHERE DTOS(D1) = '19970505' AND C1 = 'AB'",
      "SELECT ID FROM B WHERE C1 = 'AB   '",
      "SELECT ID FROM B WHERE C1 = 'AB  ' AND C2 >= 'Y'",
      "SELECT ID FROM B (COMPATIBILITY=DBASE) WHERE C1 >= '2000ZZ'",
      "SELECT ID FROM B (COMPATIBILITY=DBASE) WHERE D1 > {01/01/1997}",
      "SELECT ID FROM B (COMPATIBILITY=DBASE) WHERE V < 1",
      "SELECT A.ID, B.ID FROM A, B WHERE B.C1 = A.C1",
      "SELECT A.ID, B.ID FROM A, B WHERE A.C1 = B.C1 AND B.ID > 1",
      "SELECT A.ID FROM A WHERE EXISTS (SELECT ID FROM B WHERE B.C1 = A.C1)",
      "SELECT COUNT(*), SUM(B.V), MAX(A.ID) FROM A, B WHERE B.C1 = A.C1",
      "SELECT COUNT(*), SUM(B.V) FROM A, B WHERE B.ID = A.ID",
      "SELECT COUNT(*), SUM(B.V) FROM A, B WHERE B.D1 = A.D1",
  };
  const auto answers = [&] {
    std::vector<std::vector<Row>> all;
    for (const std::string& sql : queries) {
      SCOPED_TRACE(sql);
      DrvStmtHandle h = 0;
      EXPECT_LE(DBPREPARE(reinterpret_cast<DrvConnHandle>(c), sql.c_str(), -1, &h), 1)
          << seltest::lastError(reinterpret_cast<DrvConnHandle>(c), 0);
      std::vector<Row> rows = seltest::allRows(reinterpret_cast<DrvConnHandle>(c), h,
                                               reinterpret_cast<DbfStatement*>(h)->columnCount);
      DBENDSTMT(h, kEndStmtDrop);
      std::sort(rows.begin(), rows.end());
      all.push_back(rows);
    }
    return all;
  };
  const std::vector<std::vector<Row>> scanned = answers();
  EXPECT_EQ(scanned[0], (std::vector<Row>{{"1.00"}, {"2.00"}, {"3.00"}, {"4.00"}}));  // blank D1: just C1
  EXPECT_EQ(scanned[3], (std::vector<Row>{{"1.00"}, {"3.00"}}));
  EXPECT_EQ(scanned[11], (std::vector<Row>{{"5.00", "2.00", "4.00"}}));
  for (const char* key : {"DTOS(D1)+C1", "C1+C2", "ID", "D1", "V"}) {
    index(c, "B.DBF", "B.MDX", std::string("T").append(1, key[0]).append(1, key[1]).c_str(), key);
  }
  index(c, "A.DBF", "A.MDX", "C1", "C1");
  const std::vector<std::vector<Row>> ranged = answers();
  for (size_t i = 0; i < queries.size(); ++i) EXPECT_EQ(ranged[i], scanned[i]) << queries[i];
}

// UPPER and LOWER of a key change the letters a-z alone, those of an ANSI condition accented
// letters too: a bound with accented letters cannot bound such a tag (the scan reads it whole),
// a bound of plain text still can.
TEST_F(SelRange, CaseFoldedTagsBoundOnlyPlainText) {
  DbfConnection* c = connect("CHARSET=ANSI");
  const DbfNewField fields[] = {newField("ID", 'N', 5), newField("S", 'C', 4)};
  ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos("U.DBF").c_str(), false, fields); }), 0);
  DbfTableUse* u = use(c, "U.DBF");
  const char* names[] = {"\xe9t\xe9", "ABC", "abc", "\xc9T\xc9", "zz", "\xe0\x62"};  // the last: a grave a, then b
  for (int i = 1; i <= 120; ++i) append(u, {std::to_string(i), i % 2 ? names[i / 2 % 6] : "R" + std::to_string(i)});
  dbfEndStatement(dbftest::statementOf(u));
  index(c, "U.DBF", "U.MDX", "US", "UPPER(S)");
  index(c, "U.DBF", "U.MDX", "LS", "LOWER(S)");
  const std::vector<Case> cases = {{"UPPER(S) = '\xc9T\xc9'", false}, {"UPPER(S) <= '\xca'", false},
                                   {"LOWER(S) LIKE '\xe0%'", false},    {"UPPER(S) = 'ABC'", true},
                                   {"UPPER(S) >= 'R5' AND UPPER(S) < 'R6'", true}};
  compare(c, "U", cases);
  compare(c, "U (COMPATIBILITY=DBASE)", cases);
}

}  // namespace
