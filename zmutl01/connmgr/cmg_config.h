// "ZBX.INI" as the connection manager reads and repairs it, and the table of known drivers.
#pragma once

#include <cstdint>

struct CmgKnownDriver {
  const char* base;          // "ZBDBF"
  uint16_t sourceNameId;     // string id of the source name ("dBASEFile")
  const char* extension;     // default table extension, or null
  uint16_t flags;            // kKnown...
};

constexpr uint16_t kKnownFileSource = 0x01;  // registered as NoLogon by CMGVERIFYINI
constexpr uint16_t kKnownItem12 = 0x08;      // without it a registered record gets flag 1.0
constexpr uint16_t kKnownFlag10 = 0x10;      // flags 3.6 and 3.7

constexpr int kKnownDriverCount = 16;
extern const CmgKnownDriver kCmgKnownDrivers[kKnownDriverCount];

// The known driver whose base equals name without case, or null.
const CmgKnownDriver* cmgFindKnownDriver(const char* name);
