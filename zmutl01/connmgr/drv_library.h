// Library files of drivers and of the query builder: a base name ("ZBDBF"), its first two letters
// replaced by the context's DLL prefix, then "01" and ".DLL", loaded from the folder of ZMUTL01
// only. A base name must be a plain name of 2 to 6 letters and digits (with "01" it is a DOS file
// name of at most 8 characters): a name from a connection string or "ZBX.INI" never names a path.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"
#include "zmutl01/include/zb_cmg.h"

constexpr uint16_t kCmgBaseNameMax = 6;
constexpr uint16_t kCmgBaseNameSize = 80;  // buffers that hold a base name or a token

// True for 2 to 6 ASCII letters and digits.
bool cmgValidBaseName(const char* base);
// Upper-cases the base name and applies the context's DLL prefix, in place.
void cmgPrefixBaseName(const CmgContext* ctx, char* base);
// Loads <folder of ZMUTL01>\<base>01.DLL (base already prefixed). A valid instance, or null when
// the name is not valid or the file is missing or cannot be loaded.
win::HINSTANCE cmgLoadLibrary(const char* base);
// The base name with "01" (for example ZBQRY01), for messages.
void cmgVersionedName(const char* base, char* buffer, uint16_t size);
