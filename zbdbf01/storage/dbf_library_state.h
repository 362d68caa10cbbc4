// State of the driver library shared by every connection of every task: the default settings
// last read and the logical letters that field texts are written with.
#pragma once

#include <cstdint>

// Bits of the library-wide default-settings byte (with the connection's locking bits).
constexpr uint8_t kDefaultOem = 0x01;
constexpr uint8_t kDefaultAnsiSql = 0x02;
constexpr uint8_t kDefaultEscRunning = 0x80;

struct DbfLibraryState {
  uint8_t defaults;          // kDefault... and the locking bits last read
  char logicalLetters[5];    // "FTNY": false, true, no, yes
};
DbfLibraryState& dbfLibrary();
