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

#include "platform/dos/file.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/dbf_connection.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/sql/tests/sel_rows.h"
#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/dbf_test_support.h"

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
  // Joined on an outer table's value: the inner scan is narrowed for every outer row.
  const Scan join = run(c, "SELECT A.ID FROM BIG A, BIG B WHERE A.ID <= 3 AND B.ID = A.ID");
  EXPECT_EQ(join.rows.size(), 3u);
  EXPECT_EQ(join.records, 6u);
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

}  // namespace
