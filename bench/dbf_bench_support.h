// What the driver's benchmarks share: a folder in $TMPDIR mapped as drive Y: with the Windows
// directory inside it, connections made through DBCONNECT, and tables of the peers' shape.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "platform/dos/file.h"
#include "platform/kernel/memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"

namespace dbfbench {

// The folder of a benchmark, made and mapped once per program.
inline std::filesystem::path benchFolder(const std::string& name) {
  static const std::filesystem::path folder = [&] {
    auto f = std::filesystem::temp_directory_path() / name;
    std::filesystem::create_directories(f / "win");
    setenv("ZB_WINDIR", (f / "win").c_str(), 1);
    dos::SetDriveRoot('Y', f.c_str());
    dbfLibraryStart();
    return f;
  }();
  return folder;
}

inline DbfConnection* connectDriver(const char* connectString) {
  const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
  DBCONNECT(block, 1, connectString, -1, 0, 0, 0, 0);
  auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block));
  auto* c = reinterpret_cast<DbfConnection*>(b->driverConnection);
  win::GlobalUnlock(block);
  win::GlobalFree(block);
  return c;
}

// Prepares and runs one statement and answers the rows it affected, or -1 with the driver's
// message on stderr.
inline int32_t runStatement(DbfConnection* connection, const std::string& sql) {
  const auto c = reinterpret_cast<DrvConnHandle>(connection);
  DrvStmtHandle s = 0;
  int16_t result = DBPREPARE(c, sql.c_str(), -1, &s);
  if (result <= 1 && s != 0) result = DBEXECUTE(s);
  const int32_t count = result > 1 ? -1 : DBCOUNT(s);
  if (result > 1) {
    int16_t kind = 0;
    int32_t native = 0;
    char text[300];
    uint16_t length = sizeof text - 1;
    if (DBERROR(c, s, &kind, &native, text, &length) == 0) {
      std::fprintf(stderr, "%d %.*s\n", native, static_cast<int>(length), text);
    }
  }
  if (s != 0) DBENDSTMT(s, 4);
  return count;
}

// An empty dBASE III table of the shape of the peers' people.dbf: ID N9, NAME C20, CITY C15,
// AMOUNT N12.2, BDATE D8, FLAG C1 (66-byte records).
inline void createPeopleShape(const char* name) {
  const struct {
    const char* name;
    char type;
    uint8_t width, decimals;
  } shape[] = {{"ID", 'N', 9, 0}, {"NAME", 'C', 20, 0}, {"CITY", 'C', 15, 0},
               {"AMOUNT", 'N', 12, 2}, {"BDATE", 'D', 8, 0}, {"FLAG", 'C', 1, 0}};
  DbfNewField fields[6] = {};
  for (int i = 0; i < 6; ++i) {
    std::strcpy(fields[i].name, shape[i].name);
    fields[i].type = shape[i].type;
    fields[i].width = shape[i].width;
    fields[i].decimals = shape[i].decimals;
  }
  dbfCreateTable(kFormatDbase3, name, false, fields);
}

// Fills an empty table of the people shape with rows generated from seed 1 (the cities include
// DENVER, which the filter benchmarks look for), then writes the count and the end mark.
inline void writePeopleRecords(DbfTableUse* u, uint32_t rows, const char* const (&cities)[6]) {
  const char* names[] = {"SMITH", "JONES", "GARCIA", "MILLER", "NGUYEN", "TAYLOR"};
  std::mt19937 random(1);
  // The count first: records are written only inside it.
  u->table->recordCount = rows;
  for (uint32_t n = 1; n <= rows; ++n) {
    char record[67];
    std::snprintf(record, sizeof record, " %9u%-20s%-15s%9u.%02u%04u%02u%02u%c", n,
                  names[random() % 6], cities[random() % 6], static_cast<unsigned>(random() % 1000000),
                  static_cast<unsigned>(random() % 100), 1950 + static_cast<unsigned>(random() % 50),
                  1 + static_cast<unsigned>(random() % 12), 1 + static_cast<unsigned>(random() % 28),
                  random() % 2 ? 'T' : 'F');
    std::memcpy(u->recordBuffer, record, 66);
    u->currentRecord = static_cast<int32_t>(n);
    u->stateFlags |= kStateChanged;
    dbfWriteRecord(u, n == rows ? 1 : 0);
  }
  dbfWriteCount(u->table);
}

}  // namespace dbfbench
