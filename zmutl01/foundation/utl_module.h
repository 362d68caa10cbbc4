// Loading the system's other libraries from the folder of the library this copy is linked into.
#pragma once

#include "platform/kernel/types.h"

// Loads "<base>01.DLL" from the folder of this library's own module file. The base name must be 1
// to 6 letters or digits (so the file name stays an 8.3 name in that folder, never elsewhere).
// Returns the instance handle, or null when the name is refused, no such file exists or loading
// fails.
win::HINSTANCE utlLoadSiblingDll(const char* baseName);
