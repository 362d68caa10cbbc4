// What the targets that work through the dBASE driver's entries share: a data folder on drive T:
// that is the current folder (tables are found there by their names), a connection made and
// closed through DBCONNECT and DBCLOSE, statements run whole, and a snapshot of the folder's files
// so that an input that changed them can be undone before the next.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "zmutl01/include/zb_driver.h"

namespace zbfuzz {

// The data folder (T:\, the current folder), made on first use with the driver started.
const std::string& dataFolder();

using FolderFiles = std::map<std::string, std::vector<uint8_t>>;
// The files of the data folder by name, with their bytes.
FolderFiles dataFiles();
// Makes the data folder hold exactly these files again (only what differs is written).
void restoreDataFiles(const FolderFiles& files);

// A connection of the driver, closed when destroyed (0 when DBCONNECT failed).
class DriverConnection {
 public:
  DriverConnection();
  ~DriverConnection();
  DriverConnection(const DriverConnection&) = delete;
  DriverConnection& operator=(const DriverConnection&) = delete;
  DrvConnHandle handle() const { return handle_; }

 private:
  DrvConnHandle handle_ = 0;
};

// A result of the driver's entries that means success (with or without warnings).
inline bool succeeded(int16_t result) { return result == kDrvOk || result == kDrvWarning; }

// Prepares, executes and ends one statement; fails the process when it does not succeed (for the
// statements a target sets its tables up with).
void runSetup(DrvConnHandle connection, const char* sql);

// Makes the task's error slot, which the first error of the process creates and keeps: made
// inside an input, it would count as a leaked global block.
void makeErrorSlot();

}  // namespace zbfuzz
