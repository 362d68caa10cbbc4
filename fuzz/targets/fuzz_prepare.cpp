// Fuzz target: SQL text through DBPREPARE on a connection to a folder of three small tables (EMP
// with character, numeric, date, logical and memo fields and an index; DEPT; PROJ), made once.
// When the text prepares, the statement is executed, up to kMaxRows rows are fetched and every
// column of each is read with DBGETDATA (twice, so that a long value goes on in a second piece),
// then the statement ends. An input is
//
//   byte   the size of the DBGETDATA buffer, less one (1 to 256 bytes)
//   rest   the SQL text (NUL bytes included: it is passed with its length)
//
// Besides crashes and leaks, a statement must leave no work file in the temporary folder. A
// statement that changed the tables (INSERT, UPDATE, DELETE, CREATE, DROP) is undone by writing
// the folder's files back, so that each input starts from the same tables.
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "fuzz/support/fuzz_driver.h"
#include "fuzz/support/fuzz_table.h"
#include "platform/dos/file.h"
#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_library.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"

namespace {

constexpr int kMaxRows = 40;
constexpr int16_t kMaxText = 32767;

constexpr const char* kTables[] = {
    ("CREATE TABLE EMP (ID NUMERIC(4), NAME CHAR(12), BIRTH DATE, SALARY NUMERIC(9,2), "
     "ACTIVE LOGICAL, NOTES MEMO, DNO NUMERIC(2))"),
    "CREATE TABLE DEPT (DNO NUMERIC(2), DNAME CHAR(10), BOSS NUMERIC(4))",
    "CREATE TABLE PROJ (PNO CHAR(3), DNO NUMERIC(2), BUDGET NUMERIC(8,1), DUE DATE)",
    "INSERT INTO EMP VALUES (1, 'ANN', {01/02/1990}, 10.5, .T., 'first memo', 1)",
    ("INSERT INTO EMP VALUES (2, 'BOB', {12/31/1985}, 2200, .F., 'a longer memo that needs more than one "
     "piece when it is read through a small buffer', 2)"),
    "INSERT INTO EMP (ID, NAME, DNO) VALUES (3, 'CY', 1)",
    "INSERT INTO EMP VALUES (4, 'DEE', {07/04/2000}, -3.25, .T., '', 3)",
    "INSERT INTO EMP (ID, NAME, SALARY) VALUES (5, 'ANN', 99999.99)",
    "INSERT INTO DEPT VALUES (1, 'SALES', 1)",
    "INSERT INTO DEPT VALUES (2, 'TECH', 2)",
    "INSERT INTO DEPT VALUES (4, 'EMPTY', 0)",
    "INSERT INTO PROJ VALUES ('P1', 1, 1000.5, {03/01/2021})",
    "INSERT INTO PROJ VALUES ('P2', 2, 250, {11/30/2019})",
    "INSERT INTO PROJ VALUES ('P3', 1, 0, {02/29/2024})",
    "DELETE FROM PROJ WHERE PNO = 'P3'",
};

// The indexes: tags of EMP's production MDX (opened with the table, so changes maintain them),
// and an NDX of DEPT.
struct Index {
  const char* table;
  const char* file;
  const char* tag;
  const char* expression;
  uint16_t flags;
};
constexpr Index kIndexes[] = {
    {"T:\\EMP.DBF", "T:\\EMP.MDX", "BYNAME", "NAME", 0},
    {"T:\\EMP.DBF", "T:\\EMP.MDX", "BYID", "ID", kIdxCreateUnique},
    {"T:\\EMP.DBF", "T:\\EMP.MDX", "BYBIRTH", "BIRTH", kIdxCreateDescending},
    {"T:\\DEPT.DBF", "T:\\DEPTNO.NDX", "", "DNAME", 0},
};

void createIndexes(DrvConnHandle handle) {
  auto* c = reinterpret_cast<DbfConnection*>(handle);
  const IdxConnectionInfo info{&c->tables, false, false, false, false};
  for (const Index& k : kIndexes) {
    if (zbfuzz::raised([&] { idxCreate(info, nullptr, k.table, k.file, k.tag, k.expression, k.flags); }) != 0) {
      zbfuzz::fail("cannot make an index", k.file);
    }
  }
}

const std::string& tempFolder() {
  static const std::string path = [] {
    const std::string p = zbfuzz::windowsDirectory() + "/tmp";
    std::filesystem::create_directories(p);
    setenv("TMPDIR", p.c_str(), 1);
    // Work files are named in DOS form, through a drive of their own (the folder above has a
    // name of mixed case, which a DOS path does not keep).
    dos::SetDriveRoot('W', p.c_str());
    return p;
  }();
  return path;
}

// The tables as they were made, which every input starts from.
const zbfuzz::FolderFiles& tables() {
  static const zbfuzz::FolderFiles files = [] {
    tempFolder();
    idxLibraryStart();
    {
      const zbfuzz::DriverConnection c;
      if (c.handle() == 0) zbfuzz::fail("cannot connect");
      for (const char* sql : kTables) zbfuzz::runSetup(c.handle(), sql);
      createIndexes(c.handle());
    }
    return zbfuzz::dataFiles();
  }();
  return files;
}

// Reads every column of the current row, each twice.
void readRow(DrvStmtHandle s, int16_t columns, size_t bufferSize) {
  std::vector<uint8_t> buffer(bufferSize);
  for (int16_t column = 1; column <= columns; ++column) {
    for (int piece = 0; piece < 2; ++piece) {
      int32_t length = static_cast<int32_t>(bufferSize);
      if (!zbfuzz::succeeded(DBGETDATA(s, static_cast<uint16_t>(column), buffer.data(), &length))) break;
    }
  }
}

void runStatement(DrvConnHandle connection, const std::vector<char>& sql, size_t length, size_t bufferSize) {
  DrvStmtHandle s = 0;
  if (!zbfuzz::succeeded(DBPREPARE(connection, sql.data(), static_cast<int16_t>(length), &s)) || s == 0) {
    if (s != 0) DBENDSTMT(s, kEndStmtDrop);
    return;
  }
  if (zbfuzz::succeeded(DBEXECUTE(s))) {
    const int16_t columns = DBNUMCOLS(s);
    int32_t fetched = 0;
    for (int row = 0; columns > 0 && row < kMaxRows && zbfuzz::succeeded(DBFETCH(s, kFetchNext, 1, 0, &fetched)); ++row) {
      readRow(s, columns, bufferSize);
    }
  }
  DBENDSTMT(s, kEndStmtDrop);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zbfuzz::FolderFiles& start = tables();
  {
    const zbfuzz::LeakCheck leaks;
    zbfuzz::InputReader in(data, size);
    const size_t bufferSize = size_t{in.byte()} + 1;
    const std::span<const uint8_t> text = in.rest();
    const size_t length = std::min<size_t>(text.size(), kMaxText);
    const std::vector<char> sql = zbfuzz::terminated({reinterpret_cast<const char*>(text.data()), length});
    const zbfuzz::DriverConnection c;
    if (c.handle() != 0) runStatement(c.handle(), sql, length, bufferSize);
  }
  if (!std::filesystem::is_empty(tempFolder())) zbfuzz::fail("a work file left behind");
  zbfuzz::restoreDataFiles(start);
  return 0;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zbfuzz::makeErrorSlot();
  tables();
  return 0;
}
