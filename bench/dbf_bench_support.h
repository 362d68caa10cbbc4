// What the driver's benchmarks share: a folder in $TMPDIR mapped as drive Y: with the Windows
// directory inside it, and connections made through DBCONNECT.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/dos_file.h"
#include "platform/win_memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"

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

}  // namespace dbfbench
