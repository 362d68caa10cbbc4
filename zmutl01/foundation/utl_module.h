// Loading the system's other libraries from the folder of the library this copy is linked into.
#pragma once

#include <string>

#include "platform/kernel/types.h"

// The DOS folder of this library's own module file, ending in "\"; empty when its name is longer
// than a DOS path, so that no file is ever looked for under a shortened name.
std::string utlOwnFolder();

// Loads "<base>01.DLL" from the folder of this library's own module file. The base name must be 1
// to 6 letters or digits (so the file name stays an 8.3 name in that folder, never elsewhere).
// Returns the instance handle, or null when the name is refused, no such file exists or loading
// fails.
win::HINSTANCE utlLoadSiblingDll(const char* baseName);
