// DBPREPARE of SELECT statements through the connection manager: "LOGN=dBASEFile" on a folder of
// test tables (the connection is made with that folder current). Every refusal of the compiler's
// error table comes back through DBERROR with its message id; a statement that compiles is
// checked through its record (columns, types, table uses, flags). Names outside the data folder
// are refused as a missing table is; long Linux names open by their long name or their alias.
// This binary links only libzmutl01.so: the driver is loaded by name.
#include <chrono>
#include <cstring>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/tests/cmg/dbf_tables.h"
#include "zbdbf01/tests/cmg/dbf_cmg_fixture.h"
#include "zbdbf01/tests/dos_folder.h"

namespace {

using dbftest::TestTable;
using dbftest::writeDbf;

// Holds the outcome of one prepare() call. The two pointers are borrowed from the connection, so
// they must not be used after relogon() or a logoff.
struct Prepared {
  // The tests expect 0 for a clean compile, 1 for a warning that still yields a statement, and 3
  // for a refusal, which leaves handle and statement null.
  int16_t result = 0;
  int32_t id = 0;           // the first message queued (the driver's message id)
  std::string text;
  DbfStatement* statement = nullptr;
  DrvStatement* handle = nullptr;
};

// Each test gets a fresh tree under folder_: "data" is the folder the connection is made on, and
// "outside" is its sibling, which names must not reach from there. Tests read the compiled
// DbfStatement record directly through the handle that DBPREPARE fills in.
class DbfPrepare : public DbfCmgTest {
 protected:
  void SetUp() override {
    DbfCmgTest::SetUp();
    std::filesystem::create_directories(data() / "sub");
    std::filesystem::create_directories(data() / "long folder name");
    std::filesystem::create_directories(folder_ / "outside");
    // The order from here on matters: the tables are written first, then their folder is made
    // current, and only then comes the logon, because the connection takes the folder current at
    // that moment as its data folder.
    writeTables();
    ASSERT_EQ(inFolder_.emplace(data().c_str()).error(), 0);
    context();
    logon();
  }

  // The connection ends while its folder is still current, and the folder is left before the base
  // class cleans up. conn_ is null when a logon failed, so that case is skipped. Drive Q is
  // unmapped for every test, though just one of them maps it.
  void TearDown() override {
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    inFolder_.reset();
    dos::SetDriveRoot('Q', nullptr);
    DbfCmgTest::TearDown();
  }

  std::filesystem::path data() const { return folder_ / "data"; }

  // The tables overlap on purpose. EMP and DEPT share ID and NAME, which gives ambiguous bare
  // names. T and U share B at widths 10 and 20, and T.A and U.C are numbers of widths 5 and 3, so
  // a UNION of them has to reconcile lengths.
  void writeTables() const {
    const TestTable emp{{{"ID", 'N', 5},
                         {"NAME", 'C', 10},
                         {"DEPT", 'C', 4},
                         {"SALARY", 'N', 10, 2},
                         {"HIRED", 'D', 8},
                         {"ACTIVE", 'L', 1},
                         {"NOTES", 'M', 10}},
                        {{"1", "ADAMS", "SALE", "1200.50", "19990101", "T", ""}}};
    writeDbf(data() / "EMP.DBF", emp);
    writeDbf(data() / "dept.dbf", {{{"ID", 'N', 4}, {"NAME", 'C', 20}, {"CITY", 'C', 15}}, {}});
    writeDbf(data() / "T.DBF", {{{"A", 'N', 5}, {"B", 'C', 10}}, {{"1", "X"}}});
    writeDbf(data() / "U.DBF", {{{"B", 'C', 20}, {"C", 'N', 3}}, {}});
    // The third member sets the header's production index marker, yet no MARKED.MDX is written,
    // which is the state the warning test needs.
    writeDbf(data() / "MARKED.DBF", {{{"A", 'N', 5}}, {}, true});
    writeDbf(data() / "sub" / "INNER.DBF", {{{"A", 'N', 5}}, {}});
    // These two names agree in their first six characters, so their DOS aliases differ only in the
    // number. The tests expect CUSTOM~1 for 2023 and CUSTOM~2 for 2024, although 2024 is written
    // first.
    writeDbf(data() / "customers_2024.dbf", {{{"NAME", 'C', 30}, {"NOTES", 'M', 10}}, {}});
    writeDbf(data() / "customers_2023.dbf", {{{"NAME", 'C', 30}}, {}});
    writeDbf(data() / "long folder name" / "inner_table.dbf", {{{"A", 'N', 5}}, {}});
    writeDbf(folder_ / "outside" / "OUT.DBF", {{{"A", 'N', 5}}, {}});
    // X0 to X7 have the same structure. The nesting test cycles through them with i % 8, so that
    // its many table uses are spread over eight tables.
    for (int i = 0; i < 8; ++i) {
      writeDbf(data() / ("X" + std::to_string(i) + ".DBF"), {{{"A", 'N', 5}}, {}});
    }
    writeNameIndex(data() / "EMPNAME.NDX", "NAME", 10);
    std::ofstream(folder_ / "outside" / "X.NDX") << "index";
  }

  // An empty dBASE III index on a character field of EMP: its header and an empty root leaf.
  static void writeNameIndex(const std::filesystem::path& path, const char* key, uint16_t keyLength) {
    // Two pages of 512 bytes: the header and the root leaf. The second page stays all zero, which
    // is a leaf holding no keys.
    std::string file(1024, '\0');
    // Stores the low byte first whatever the host's byte order, as the file format requires: a key
    // length of 10 becomes the bytes 0A 00.
    const auto put16 = [&](size_t at, uint16_t v) {
      file[at] = static_cast<char>(v & 0xFF);
      file[at + 1] = static_cast<char>(v >> 8);
    };
    // An entry is the key plus two 4-byte numbers, rounded up to a multiple of 4. For a key of 10
    // that is 18, rounded to 20: (10 + 11) & ~3 = 21 & ~3 = 20. The count of entries per page
    // below is then 504 / 20 = 25.
    const auto entry = static_cast<uint16_t>((keyLength + 11) & ~3);
    file[0] = 1;  // root page
    file[4] = 2;  // pages in the file
    put16(12, keyLength);
    put16(14, static_cast<uint16_t>(504 / entry));
    put16(18, entry);
    file[9] = 'C';
    // Overwrites exactly as many bytes as the key has, so the file keeps its 1024 bytes and the
    // zeros behind the key end the string.
    file.replace(24, std::strlen(key), key);
    std::ofstream(path, std::ios::binary) << file;
  }

  void logon() {
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId << " " << error(ctx_);
  }

  // Ends the connection together with all its statements and makes a new one on whatever folder is
  // current now. conn_ is cleared in between so that it does not go on naming a connection that
  // has ended. Any Prepared obtained earlier is dead afterwards.
  void relogon() {
    CMGLOGOFF(conn_);
    conn_ = nullptr;
    logon();
  }

  // Compiles one text and collects its outcome. The statement is not ended here: it stays with the
  // connection, so a test that prepares many texts must call DBENDSTMT or relogon() itself.
  Prepared prepare(const std::string& sql) {
    Prepared p;
    p.result = DBPREPARE(conn_->driver, sql.c_str(), -1, &p.handle);
    if (p.handle != nullptr) {
      p.statement = reinterpret_cast<DbfStatement*>(p.handle->driverStatement);
    }
    int16_t kind = 0;
    int32_t native = 0;
    char text[512];
    // On the way in this is the room in the buffer less one byte for the terminator; on the way
    // out it is the length of the message.
    uint16_t length = sizeof text - 1;
    // Asked after every prepare and not just after a refusal, since a warning also queues a
    // message. A refused text has no handle, so its message is read with a null statement. When
    // nothing is queued the call does not return 0, and id and text keep their empty defaults.
    if (DBERROR(conn_->driver, p.handle, &kind, &native, text, &length) == 0) {
      p.id = native;
      p.text.assign(text, length);
    }
    return p;
  }

  // The DOS form of a folder of the test (C:\TMP\ZBC12345\...).
  std::string dosPath(const std::filesystem::path& path) const {
    char dos[256];
    EXPECT_TRUE(dos::UnmapPath(path.c_str(), dos, sizeof dos));
    return dos;
  }

  CmgConnection* conn_ = nullptr;
  std::optional<dbftest::InFolder> inFolder_;
};

// Renders the columns as one string, so that a single comparison checks their count, order, types
// and lengths. A star marks a column with expression code of its own: a C10 field followed by a
// computed N5 gives "C10 N5*".
std::string columnsOf(const DbfStatement* s) {
  std::string out;
  for (uint16_t c = 0; c < s->columnCount; ++c) {
    const DbfColumn& column = s->columns[c];
    if (!out.empty()) out += " ";
    out += column.typeLetter;
    out += std::to_string(column.length);
    if (column.code != nullptr) out += "*";
  }
  return out;
}

// The compiler's error table, each case refused with its message id.
TEST_F(DbfPrepare, RefusesEveryCaseOfTheErrorTableWithItsMessage) {
  struct Case {
    const char* sql;
    int32_t id;
    const char* detail;  // the end of the text, or null
  };
  // One key plus 63 added by the loop makes 64, which the table below expects to be refused with
  // 30100. The string must outlive kCases, which keeps only a pointer to its characters.
  const std::string keys64 = [] {
    std::string s = "SELECT A FROM T ORDER BY A";
    for (int i = 1; i < 64; ++i) s += ", A";
    return s;
  }();
  // With 3900 the detail is the token the compiler expected and did not find, such as "BY" after
  // GROUP. With most other ids that carry a detail it is the piece of the text that was refused,
  // such as the second alias "Y" for 3902.
  const Case kCases[] = {
      {"SELECT X.* FROM EMP", 3903, "X.*"},
      {"SELECT NAME FROM EMP, DEPT", 3904, "NAME"},
      {"SELECT NAME N FROM EMP", 3925, "N"},
      {"SELECT * FROM EMP (SPEED=FAST)", 1224, "SPEED"},
      {"SELECT * FROM EMP (CHARSET=ANSI", 3900, ")"},
      {"SELECT * FROM EMP (EMPNAME/SORT)", 3900, "USE"},
      {"SELECT * FROM EMP (EMPNAME", 3900, ")"},
      {"SELECT A FROM T WHERE A = 1 WHERE B = 'X'", 3804, "WHERE"},
      {"SELECT A FROM T WHERE ORDER BY A", 3905, nullptr},
      {"SELECT A FROM T WHERE", 3905, nullptr},
      {"SELECT A FROM T GROUP A", 3900, "BY"},
      {"SELECT A FROM T FOR A", 3900, "UPDATE"},
      {"SELECT A", 3900, "FROM"},
      {"SELECT A FROM T X Y", 3902, "Y"},
      {"SELECT A FROM T WHERE A", 3901, nullptr},
      {"SELECT B FROM T GROUP BY B HAVING COUNT(*)", 3901, nullptr},
      {"SELECT A FROM T ORDER BY A UNION SELECT C FROM U", 3981, nullptr},
      {"SELECT A FROM T UNION SELECT C FROM U ORDER BY A", 3982, nullptr},
      {"SELECT A FROM T UNION SELECT B, C FROM U", 3980, nullptr},
      {"SELECT A FROM T UNION SELECT B FROM U", 3980, nullptr},
      {"SELECT A FROM T UNION SELECT C FROM U WHERE A > 0", 3923, "A"},
      {"SELECT A FROM T UNION (SELECT C FROM U", 3922, nullptr},
      {"SELECT A FROM T UNION DELETE FROM U", 3800, nullptr},
      {"GRANT SELECT ON T", 3800, nullptr},
      {"SELECT * FROM T, U FOR UPDATE OF A", 3953, nullptr},
      {"SELECT A FROM T GROUP BY A FOR UPDATE OF A", 3957, nullptr},
      {"SELECT A FROM T UNION SELECT C FROM U FOR UPDATE OF C", 3956, nullptr},
      {"SELECT DISTINCT A FROM T FOR UPDATE OF A", 3958, nullptr},
      {"SELECT A FROM T FOR UPDATE OF ,", 3858, nullptr},
      {"SELECT A FROM T FOR UPDATE OF A, Z", 3903, "Z"},
      {"SELECT A FROM T HAVING A > 1", 3975, nullptr},
      {"SELECT B, COUNT(*) FROM T GROUP BY B HAVING A > 1", 3974, nullptr},
      {"SELECT A, COUNT(*) FROM T GROUP BY B", 3971, nullptr},
      {"SELECT DISTINCT A FROM T ORDER BY B", 3990, nullptr},
      {"SELECT A FROM T ORDER BY A B", 3906, "B"},
      {keys64.c_str(), 30100, nullptr},
      {"SELECT * FROM NOSUCH", 30040, "\\DATA\\NOSUCH.DBF"},
      {"SELECT * FROM EMP WHERE HIRED > [d '1992-13-05 00:00:00.000000']", 3941, nullptr},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    const Prepared p = prepare(c.sql);
    EXPECT_EQ(p.result, 3);
    // A refusal hands out no statement, so there is nothing for the caller to end.
    EXPECT_EQ(p.handle, nullptr);
    EXPECT_EQ(p.id, c.id) << p.text;
    if (c.detail != nullptr) {
      EXPECT_TRUE(p.text.ends_with(c.detail)) << p.text;
    }
  }
  // Nothing was left open by the refusals: the statement list is empty.
  const Prepared ok = prepare("SELECT * FROM T");
  ASSERT_EQ(ok.result, 0);
  // The one statement is ok's own. If any refused text had left its record in the list, the count
  // would be higher.
  EXPECT_EQ(ok.statement->connection->statementCount, 1);
}

TEST_F(DbfPrepare, SelectListColumnsComeFromFieldsInFromOrder) {
  struct Case {
    const char* sql;
    const char* columns;  // type letter and length per column; "*" marks computed
    uint16_t itemFlags;   // of the first column
  };
  // A star expands to the fields of its table in file order, and plain columns keep the field's
  // width: SALARY shows as N10, its two decimals not being part of the length. Joining NAME (10)
  // and DEPT (4) gives a computed C14. A constant such as 1.5 is computed too, although it reads
  // no field.
  constexpr Case kCases[] = {
      {"SELECT * FROM EMP", "N5 C10 C4 N10 D8 L1 M10", kItemStar},
      {"SELECT E.* FROM EMP E, DEPT", "N5 C10 C4 N10 D8 L1 M10", kItemStar | kItemQualified},
      {"SELECT EMP.NAME, DEPT.NAME FROM EMP, DEPT", "C10 C20", kItemQualified},
      {"SELECT `NAME`, CITY FROM DEPT", "C20 C15", 0},
      {"SELECT 1.5 FROM EMP", "N8*", kItemExpression},
      {"SELECT NAME + DEPT, ID FROM EMP", "C14* N5", kItemExpression},
      {"SELECT T.*, U.* FROM T, U", "N5 C10 C20 N3", kItemStar | kItemQualified},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    const Prepared p = prepare(c.sql);
    ASSERT_EQ(p.result, 0) << p.id << " " << p.text;
    EXPECT_EQ(columnsOf(p.statement), c.columns);
    EXPECT_EQ(p.statement->columns[0].itemFlags, c.itemFlags);
    EXPECT_EQ(p.statement->kind, kStmtSelect);
    // Preparing only compiles. No row has been fetched, so the row count is still -1 and the
    // execution is marked as pending.
    EXPECT_EQ(p.statement->rowCount, -1);
    EXPECT_NE(p.statement->flags & kStmtExecutePending, 0);
  }
  const Prepared p = prepare("SELECT E.*, NAME FROM EMP E, DEPT D WHERE E.ID = D.ID");
  ASSERT_EQ(p.result, 3);  // NAME is in both tables
  const Prepared q = prepare("SELECT E.NAME, D.CITY FROM EMP E, DEPT D WHERE E.ID = D.ID");
  ASSERT_EQ(q.result, 0) << q.text;
  EXPECT_EQ(q.statement->tableCount, 2);
  EXPECT_STREQ(q.statement->tableUses->alias, "E");
  // The list of table uses follows the FROM clause, so D, named second, is the next use after E.
  EXPECT_EQ(q.statement->columns[1].tableUse, q.statement->tableUses->next);
  // Field indexes start at 0 and CITY comes after ID and NAME in DEPT, hence 2.
  EXPECT_EQ(q.statement->columns[1].fieldIndex, 2);
  EXPECT_NE(q.statement->clauseFlags & kClauseWhere, 0);
}

// Each option overrides for one table use what the connection would give it. The fixture's ini
// sets record locking, so both NONE and FILE below show a change from that default.
TEST_F(DbfPrepare, TableOptionsSetTheUseAndTheStatement) {
  const Prepared a = prepare("SELECT * FROM EMP (CHARSET=ANSI, LOCKING=NONE)");
  ASSERT_EQ(a.result, 0) << a.text;
  const DbfTableUse* u = a.statement->tableUses;
  // The select flags are compared whole, which also proves that the OEM and deleted-record bits
  // are off. The state flags are masked to the locking bits, as other state may be set.
  EXPECT_EQ(u->selectFlags, kUseWantLive);
  EXPECT_EQ(u->stateFlags & (kStateRecordLocking | kStateFileLocking), 0);

  const Prepared b =
      prepare("SELECT * FROM T (CHARSET=IBMPC, LOCKING=FILE, RECORDS=ALL, COMPATIBILITY=DBASE) X");
  ASSERT_EQ(b.result, 0) << b.text;
  u = b.statement->tableUses;
  // RECORDS=ALL asks for live and deleted records alike, so both bits are set. RECORDS=DELETED
  // further down leaves the live bit out.
  EXPECT_EQ(u->selectFlags, kUseOem | kUseWantLive | kUseWantDeleted);
  EXPECT_EQ(u->stateFlags & (kStateRecordLocking | kStateFileLocking), kStateFileLocking);
  // File locking opens the table exclusively. The statement therefore uses T, which no other
  // statement of this test has open; the others, still open on the same connection, all use EMP.
  EXPECT_NE(u->table->openFlags & kOpenExclusive, 0);
  EXPECT_EQ(b.statement->flags & kStmtAnsiSql, 0);
  EXPECT_STREQ(u->alias, "X");

  // Options and an index list in one pair of parentheses, or in two.
  for (const char* sql : {"SELECT * FROM EMP (RECORDS=DELETED, EMPNAME, /EMPNAME) E",
                          "SELECT * FROM EMP (RECORDS=DELETED) (EMPNAME/USE) E"}) {
    SCOPED_TRACE(sql);
    const Prepared c = prepare(sql);
    ASSERT_EQ(c.result, 0) << c.text;
    EXPECT_EQ(c.statement->tableUses->selectFlags, kUseWantDeleted);
    EXPECT_STREQ(c.statement->tableUses->alias, "E");
  }
}

// A UNION is a chain of statements linked by nextPart, with the first SELECT as its head and each
// later member pointing back through outer. ORDER BY belongs to the whole union and is kept on the
// head. It names a column by position here; the error table refuses a name in that place with
// 3982.
TEST_F(DbfPrepare, UnionMembersReconcileTheirColumns) {
  const Prepared p = prepare("SELECT B, A FROM T UNION ALL SELECT B, C FROM U ORDER BY 1");
  ASSERT_EQ(p.result, 0) << p.text;
  const DbfStatement* member = p.statement->nextPart;
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->outer, p.statement);
  // The narrower text is padded to the wider one; the numbers of different widths both become
  // computed at the larger width.
  EXPECT_EQ(columnsOf(p.statement), "C20* N5*");
  EXPECT_EQ(columnsOf(member), "C20 N5*");
  const DbfColumn& padded = p.statement->columns[0];
  // The code runs operands first: a field instruction of 5 bytes, the string instruction (1), ten
  // blanks (10), their terminating zero (1), the concatenation (1) and the end mark (1), 19 bytes
  // in all. The string therefore starts at 6, its zero is at 16, and the concatenation is at 17.
  ASSERT_EQ(padded.codeLength, 5u + 1 + 10 + 1 + 1 + 1);
  EXPECT_EQ(padded.code[0], EXOP_FIELD);
  EXPECT_EQ(padded.code[5], EXOP_STRING);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(padded.code + 6)), std::string(10, ' '));
  EXPECT_EQ(padded.code[17], EXOP_CONCAT);
  EXPECT_EQ(padded.code[18], EXOP_END);
  EXPECT_NE(p.statement->flags & kStmtUnionAll, 0);
  EXPECT_NE(member->flags & kStmtUnionAll, 0);
  EXPECT_STREQ(p.statement->orderText, "1");

  // The parentheses around the middle member do not make a tree: all three SELECTs hang in one
  // flat chain from the head.
  const Prepared q = prepare("SELECT A FROM T UNION (SELECT C FROM U) UNION SELECT A FROM T");
  ASSERT_EQ(q.result, 0) << q.text;
  ASSERT_NE(q.statement->nextPart->nextPart, nullptr);
  EXPECT_NE(q.statement->flags & kStmtUnionMerge, 0);
}

TEST_F(DbfPrepare, ClausesAreCompiledAndKept) {
  const Prepared p = prepare(
      "SELECT B, COUNT(*) FROM T WHERE A > 0 GROUP BY B HAVING COUNT(*) > 1 AND B > 'A' "
      "ORDER BY 2 DESC");
  ASSERT_EQ(p.result, 0) << p.text;
  const DbfStatement* s = p.statement;
  EXPECT_EQ(s->clauseFlags & (kClauseWhere | kClauseHaving), kClauseWhere | kClauseHaving);
  EXPECT_STREQ(s->groupText, "B");
  EXPECT_STREQ(s->orderText, "2 DESC");
  EXPECT_EQ(s->flags & kStmtGroupKeys, 0);

  // No cursor of this name has been opened, and the text still compiles: preparing keeps the name
  // without needing the cursor to exist.
  const Prepared c = prepare("SELECT * FROM T WHERE CURRENT OF Cursor1");
  ASSERT_EQ(c.result, 0) << c.text;
  EXPECT_NE(c.statement->clauseFlags & kClauseCurrentOf, 0);
  EXPECT_STREQ(c.statement->cursorName, "Cursor1");

  // With *= the table on the left keeps all its rows, so the right one, U, is the optional side
  // and carries the flag, while T does not.
  const Prepared o = prepare("SELECT * FROM T, U WHERE T.B *= U.B");
  ASSERT_EQ(o.result, 0) << o.text;
  EXPECT_EQ(o.statement->tableUses->selectFlags & kUseOuterOptional, 0);
  EXPECT_NE(o.statement->tableUses->next->selectFlags & kUseOuterOptional, 0);

  // T has no field XXX, and "A B" lacks a comma, yet both texts are accepted. The error table does
  // refuse an unknown name that follows a comma in this list ("A, Z" gives 3903), so the two tests
  // together fix how far the check goes.
  for (const char* sql :
       {"SELECT * FROM T FOR UPDATE OF XXX", "SELECT * FROM T FOR UPDATE OF A B"}) {
    const Prepared f = prepare(sql);
    ASSERT_EQ(f.result, 0) << sql << " " << f.text;
    EXPECT_NE(f.statement->flags & kStmtForUpdate, 0);
  }
  // The counterpart of the refused date in the error table: month 3 compiles where month 13 gives
  // 3941.
  const Prepared d = prepare("SELECT * FROM EMP WHERE HIRED > [d '1992-03-05 00:00:00.000000']");
  EXPECT_EQ(d.result, 0) << d.text;
}

// "?" markers are numbered in the order the text writes them, across UNION members too.
TEST_F(DbfPrepare, ParametersAreNumberedInTextOrder) {
  const Prepared p = prepare("SELECT A FROM T WHERE A = ? UNION SELECT C FROM U WHERE B = ?");
  ASSERT_EQ(p.result, 0) << p.text;
  ASSERT_EQ(p.statement->paramCount, 2);
  EXPECT_EQ(p.statement->params[0].type, 'N');
  EXPECT_EQ(p.statement->params[1].type, 'C');
  // A marker takes its type and length from the field it is compared with, looked up in its own
  // member: 20 is the width of B in U, whereas B in T has 10.
  EXPECT_EQ(p.statement->params[1].length, 20);
}

TEST_F(DbfPrepare, AMarkedProductionIndexThatIsMissingIsAWarning) {
  const Prepared p = prepare("SELECT * FROM MARKED");
  EXPECT_EQ(p.result, 1);
  ASSERT_NE(p.statement, nullptr);
  EXPECT_EQ(p.id, 30040);
  // The id is the same as for a missing table, so only the file name at the end of the message
  // tells the two apart.
  EXPECT_TRUE(p.text.ends_with("MARKED.MDX")) << p.text;
  EXPECT_EQ(prepare("SELECT * FROM T").result, 0);  // no marker, no MDX: no warning
}

// The same message as for a missing table means that the answer does not reveal whether a file
// exists outside the folder. The cases get there by climbing with "..", by a full path, and
// through another drive; an index name in parentheses is held to the same rule as a table name.
TEST_F(DbfPrepare, NamesOutsideTheDataFolderAreRefusedAsMissingTables) {
  const std::string outside = dosPath(folder_ / "outside");
  const std::string inside = dosPath(data());
  dos::SetDriveRoot('Q', (folder_ / "outside").c_str());
  struct Case {
    std::string sql;
    int32_t id;
  };
  // What counts is where a path ends up and not how it is written: SUB\..\T climbs but lands back
  // inside and opens, while SUB\..\..\OUTSIDE\OUT lands beside the folder and is refused. An id of
  // 0 marks a text that must compile without any message.
  const Case kCases[] = {
      {"SELECT * FROM ..\\OUTSIDE\\OUT", 30040},
      {"SELECT * FROM SUB\\..\\..\\OUTSIDE\\OUT", 30040},
      {"SELECT * FROM SUB\\.\\..\\..\\OUTSIDE\\OUT", 30040},
      {"SELECT * FROM " + outside + "\\OUT", 30040},
      {"SELECT * FROM Q:OUT", 30040},
      {"SELECT * FROM Q:\\OUT.DBF", 30040},
      {"SELECT * FROM T (..\\OUTSIDE\\X)", 30040},
      {"SELECT * FROM T (" + outside + "\\X.NDX)", 30040},
      {"SELECT * FROM SUB\\INNER", 0},
      {"SELECT * FROM SUB\\..\\T", 0},
      {"SELECT * FROM " + inside + "\\SUB\\INNER.DBF", 0},
      {"SELECT * FROM .\\T.", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    const Prepared p = prepare(c.sql);
    EXPECT_EQ(p.id, c.id) << p.text;
    EXPECT_EQ(p.result, c.id == 0 ? 0 : 3);
  }
  // A connection made on a folder that holds the other one reaches it.
  ASSERT_EQ(dos::ChangeDirectory(folder_.c_str()), 0);
  // Changing the directory alone does not move the boundary. The new logon does, by taking folder_
  // as the data folder, and that holds both "outside" and "data".
  relogon();
  EXPECT_EQ(prepare("SELECT * FROM OUTSIDE\\OUT").result, 0);
  EXPECT_EQ(prepare("SELECT * FROM DATA\\T").result, 0);
}

// The connection remembers what a table name led to, and sees whatever could make it lead
// elsewhere: another program's change of the table's folder (a production index made beside it)
// and this process's change of the current directory.
TEST_F(DbfPrepare, ARememberedTableNameFollowsItsFolderAndTheCurrentDirectory) {
  // Gives the message text when there is no statement, so a failed expectation shows why the text
  // was refused instead of following a null pointer.
  auto fileOf = [&](const Prepared& p) {
    return p.statement != nullptr ? std::string(p.statement->tableUses->table->fileName) : p.text;
  };
  std::this_thread::sleep_for(std::chrono::milliseconds(60));  // the folder old enough to be trusted
  // The first round looks the name up and the second may be answered from memory; both must lead
  // to the same file.
  for (int i = 0; i < 2; ++i) {
    const Prepared p = prepare("SELECT * FROM T");
    ASSERT_EQ(p.result, 0) << p.text;
    EXPECT_TRUE(fileOf(p).ends_with("DATA\\T.DBF")) << fileOf(p);
  }
  std::ofstream(data() / "T.MDX") << "not an index";  // another program's
  // T carries no index marker, but an MDX lying beside the table is taken up all the same, and
  // this one is no index, hence the warning. An answer from memory would have given 0, so the
  // result shows that the folder's change was noticed.
  const Prepared withIndex = prepare("SELECT * FROM T");
  EXPECT_EQ(withIndex.result, 1);
  EXPECT_TRUE(withIndex.text.ends_with("T.MDX")) << withIndex.text;
  std::filesystem::remove(data() / "T.MDX");
  // From here on a T.DBF exists in two folders. The name must still lead to the one in DATA until
  // the current directory changes.
  writeDbf(data() / "sub" / "T.DBF", {{{"A", 'N', 5}}, {}});
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  EXPECT_TRUE(fileOf(prepare("SELECT * FROM T")).ends_with("DATA\\T.DBF"));
  ASSERT_EQ(dos::ChangeDirectory((data() / "sub").c_str()), 0);
  // The connection is the same one as before: a bare name is resolved against the directory
  // current at the time of the prepare, not the one current at logon.
  EXPECT_TRUE(fileOf(prepare("SELECT * FROM T")).ends_with("DATA\\SUB\\T.DBF"));
}

TEST_F(DbfPrepare, LongNamesOpenByTheirNameOrTheirAlias) {
  struct Case {
    const char* sql;
    const char* file;  // the DOS name the table was opened under
  };
  // A long name matches without regard to case and with or without its extension. The table is
  // then opened under its DOS alias, yet its long name still works as a qualifier for columns.
  constexpr Case kCases[] = {
      {"SELECT * FROM customers_2024", "CUSTOM~2.DBF"},
      {"SELECT * FROM CUSTOMERS_2024.DBF", "CUSTOM~2.DBF"},
      {"SELECT * FROM CUSTOM~2", "CUSTOM~2.DBF"},
      {"SELECT * FROM customers_2023", "CUSTOM~1.DBF"},
      {"SELECT CUSTOMERS_2024.NAME FROM customers_2024", "CUSTOM~2.DBF"},
      {"SELECT C.NAME FROM customers_2024 C WHERE C.NAME > 'A'", "CUSTOM~2.DBF"},
      {"SELECT A FROM long folder name\\inner_table", nullptr},
      {"SELECT A FROM LONGFO~1\\INNER_~1", "INNER_~1.DBF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.sql);
    const Prepared p = prepare(c.sql);
    if (c.file == nullptr) {  // the file-name token ends at the blank
      EXPECT_EQ(p.result, 3);
      continue;
    }
    ASSERT_EQ(p.result, 0) << p.id << " " << p.text;
    EXPECT_TRUE(std::string(p.statement->tableUses->table->fileName).ends_with(c.file))
        << p.statement->tableUses->table->fileName;
  }
}

// Subqueries and UNION members nest as far as the compiler allows, and no further: deeper texts
// are refused before they can exhaust the stack.
TEST_F(DbfPrepare, NestingIsBounded) {
  // Builds a union of exactly the given number of SELECTs: unionOf(3) reads X0, X1 and X2, and the
  // ninth member comes back to X0.
  const auto unionOf = [](int members) {
    std::string sql = "SELECT A FROM X0";
    for (int i = 1; i < members; ++i) sql += " UNION SELECT A FROM X" + std::to_string(i % 8);
    return sql;
  };
  // Builds from the inside out, wrapping the text so far in a new SELECT each time, so nested(3)
  // is two subqueries deep with X0 innermost.
  const auto nested = [](int levels) {
    std::string sql = "SELECT A FROM X0";
    for (int i = 1; i < levels; ++i) {
      sql = "SELECT A FROM X" + std::to_string(i % 8) + " WHERE A IN (" + sql + ")";
    }
    return sql;
  };
  // For unions the limit is pinned exactly, 99 members passing and 100 being refused below. For
  // subqueries it is only known to lie between 20 and 30 levels. The relogon() calls in between
  // free the tables used by the text before.
  EXPECT_EQ(prepare(unionOf(99)).result, 0);
  relogon();
  const Prepared deep = prepare(nested(20));
  EXPECT_EQ(deep.result, 0) << deep.id << " " << deep.text;
  relogon();
  for (const std::string& sql : {unionOf(100), unionOf(5000), nested(30), nested(5000)}) {
    const Prepared p = prepare(sql);
    EXPECT_EQ(p.result, 3);
    EXPECT_EQ(p.id, 3935) << p.text;
    relogon();
  }
}

// Mutated texts never crash the compiler and every refusal names its message.
TEST_F(DbfPrepare, MutatedTextsArePreparedOrRefusedWithAMessage) {
  const std::vector<std::string> seeds = {
      "SELECT A, B FROM T WHERE A > 1 AND B LIKE 'X%' ORDER BY 2 DESC",
      "SELECT E.NAME, D.CITY FROM EMP E, DEPT D WHERE E.ID = D.ID",
      "SELECT B, COUNT(*), SUM(A) FROM T GROUP BY B HAVING COUNT(*) > 1",
      "SELECT A FROM T UNION ALL (SELECT C FROM U WHERE B IN (SELECT B FROM T)) ORDER BY 1",
      "SELECT * FROM EMP (CHARSET=ANSI, EMPNAME, /EMPNAME) E FOR UPDATE OF NAME",
      "SELECT DISTINCT NAME FROM EMP WHERE HIRED > [d '1992-03-05 00:00:00.000000']",
      "SELECT * FROM T WHERE A BETWEEN ? AND 5 AND EXISTS (SELECT * FROM U WHERE U.C = T.A)",
  };
  // Besides keywords and punctuation that unbalance a text, the pieces include path parts, a name
  // of 90 characters, and bytes above 0x7F, which are negative where char is signed.
  const std::vector<std::string> pieces = {
      " ", "(", ")", ",", "'", "`", "\"", "*", ".", "..\\", "\\", "/", "=", "?", "[d '", "]",
      "SELECT", "FROM", "WHERE", "UNION", "ORDER BY", "GROUP BY", "HAVING", "FOR UPDATE OF",
      "DISTINCT", "ALL", "AND", "NOT", "IN", "NULL", "1", "1.5", "{12/31/99}", "COUNT(", "A", "B",
      "T", "U", "EMP", std::string(90, 'Z'), "C:\\", "~", "\x80\xFF"};
  // The seed is fixed, so a failing round comes back when the same build runs again, and the trace
  // below prints its full text.
  std::mt19937 random(20240917);
  constexpr int kRounds = 1500;
  int prepared = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::string sql = seeds[random() % seeds.size()];
    // Zero to two edits, so about a third of the rounds prepare a seed unchanged.
    for (int edits = static_cast<int>(random() % 3); edits > 0; --edits) {
      // The position may equal the length: inserting there appends, and erasing there removes
      // nothing without throwing.
      const size_t at = random() % (sql.size() + 1);
      switch (random() % 3) {
        case 0: sql.erase(at, random() % 8); break;
        case 1: sql.insert(at, pieces[random() % pieces.size()]); break;
        // Repeats up to 11 characters of the text elsewhere in it. The modulus needs a text that
        // is not empty, which holds because the seeds are over fifty characters long and two edits
        // can erase at most 14.
        default: sql.insert(at, sql.substr(random() % sql.size(), random() % 12)); break;
      }
    }
    SCOPED_TRACE("round " + std::to_string(round) + ": " + sql);
    const Prepared p = prepare(sql);
    // Stops at the first result outside the three known ones, since the checks below would have no
    // meaning for it.
    ASSERT_TRUE(p.result == 0 || p.result == 1 || p.result == 3) << p.result;
    if (p.result == 3) {
      EXPECT_NE(p.id, 0);
      EXPECT_FALSE(p.text.empty());
      EXPECT_EQ(p.handle, nullptr);
    } else {
      ++prepared;
      EXPECT_NE(p.statement, nullptr);
      DBENDSTMT(p.handle, 4);
    }
    // Statements stay until the connection ends (and hold use bits of their tables).
    if (round % 10 == 9) relogon();
  }
  // 1500 / 10 = 150, well below the roughly 500 rounds expected to draw no edit. Without this
  // bound a compiler that refused every text with a message would pass.
  EXPECT_GT(prepared, kRounds / 10);  // the texts left whole at least
}

}  // namespace
