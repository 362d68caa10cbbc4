// The texts of a Connect control's logon: the connection string built from its properties, and
// its logon items as they may be shown or saved. The items of pLogonInfo may hold a password:
// such items go into the connection string only; a form file and the properties a program reads
// get the items without them (the logon dialog asks for the password at run time), and traces
// and error texts get them masked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zmutl01/include/zb_mem.h"

// What a logon string is made of: "LOGN=" source [";" info] [";DLG=1"].
struct VbcLogonParts {
  const char* source;  // not null
  const char* info;    // null or empty: no logon items
  bool dialog;         // the logon dialog is allowed
};

// Bytes the logon string takes, its terminator included.
size_t vbcLogonTextSize(const VbcLogonParts& parts);
// Writes the logon string into a buffer of at least vbcLogonTextSize(parts) bytes; returns it.
char* vbcWriteLogonText(char* out, size_t size, const VbcLogonParts& parts);
// The logon string in `pool`; null when the pool has no room.
char* vbcNewLogonText(MemPool pool, const VbcLogonParts& parts);

// A copy of logon items in `pool` without their password items (";" between the items kept), or
// null when memory runs out. A null text gives an empty copy.
char* vbcLogonInfoWithoutSecrets(MemPool pool, const char* info);
