// What the driver's benchmarks share: a folder in $TMPDIR mapped as drive Y: with the Windows
// directory inside it, connections made through DBCONNECT, and tables of the peers' shape.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "platform/win_memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/storage/dbf_table.h"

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

}  // namespace dbfbench
