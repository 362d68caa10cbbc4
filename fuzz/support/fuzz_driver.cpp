// The driver-level support of the fuzz targets (see fuzz_driver.h).
#include "fuzz/support/fuzz_driver.h"

#include <filesystem>
#include <fstream>

#include "platform/dos/file.h"
#include "platform/kernel/memory.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace zbfuzz {

// Gives fuzz targets a data folder on drive T:, snapshots of its files and a driver connection.
// The folder, the drive and the driver library are set up once, on the first call of dataFolder(),
// and the other helpers that need them go through it. A snapshot from dataFiles() can later be
// passed to restoreDataFiles() to undo what a run changed. Setup steps that do not work are passed
// to fail().
const std::string& dataFolder() {
  static const std::string path = [] {
    const std::string p = windowsDirectory() + "/data";
    std::filesystem::create_directories(p);
    dos::SetDriveRoot('T', p.c_str());
    if (dos::SetCurrentDrive('T' - 'A') != 0 || dos::ChangeDirectory("T:\\") != 0) fail("cannot enter T:");
    dbfLibraryStart();
    return p;
  }();
  return path;
}

FolderFiles dataFiles() {
  FolderFiles files;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(dataFolder(), ignored)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t>& bytes = files[entry.path().filename().string()];
    bytes.resize(static_cast<size_t>(entry.file_size(ignored)));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  return files;
}

void restoreDataFiles(const FolderFiles& files) {
  const FolderFiles now = dataFiles();
  std::error_code ignored;
  // Names not in the snapshot are removed first; then only missing or changed files are written,
  // so an untouched folder costs no writes.
  for (const auto& [name, bytes] : now) {
    if (!files.contains(name)) std::filesystem::remove_all(dataFolder() + "/" + name, ignored);
  }
  for (const auto& [name, bytes] : files) {
    const auto found = now.find(name);
    if (found == now.end() || found->second != bytes) writeFile(dataFolder() + "/" + name, bytes);
  }
}

DriverConnection::DriverConnection() {
  dataFolder();
  const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
  if (block == 0) fail("no global block for a connection");
  const int16_t result = DBCONNECT(block, 1, "", -1, 0, 0, 0, 0);
  auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block));
  // Results up to 1 count as connected. The handle and the error text have to be taken from the
  // block before it is unlocked and freed.
  if (result <= 1) handle_ = b->driverConnection;
  if (b->errorText != 0) win::GlobalFree(b->errorText);
  win::GlobalUnlock(block);
  win::GlobalFree(block);
}

DriverConnection::~DriverConnection() {
  if (handle_ != 0) DBCLOSE(handle_);
}

void runSetup(DrvConnHandle connection, const char* sql) {
  DrvStmtHandle s = 0;
  const bool prepared = succeeded(DBPREPARE(connection, sql, -1, &s)) && s != 0;
  const bool executed = prepared && succeeded(DBEXECUTE(s));
  std::string error = sql;
  if (!executed) {
    int16_t kind = 0;
    int32_t native = 0;
    char text[300] = {};
    // One byte is held back from the length, so the zeroed buffer keeps its terminator.
    uint16_t length = sizeof text - 1;
    // The error is fetched while the statement still exists, because DBERROR takes its handle; the
    // statement is dropped only afterwards, and before fail().
    if (DBERROR(connection, s, &kind, &native, text, &length) == 0) error += std::string(": ") + text;
  }
  if (s != 0) DBENDSTMT(s, kEndStmtDrop);
  if (!executed) fail("a setup statement failed", error);
}

void makeErrorSlot() {
  // A mask that does not compile stores its error in the slot.
  BcvMask mask;
  BCVMSKCP(&mask, "\"", kValueDouble, 0, 0, 0, 0);
}

}  // namespace zbfuzz
