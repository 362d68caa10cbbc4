// Private profile files ("ZBX.INI") and WIN.INI, kept in the Windows directory ($ZB_WINDIR, or
// ~/.zbwin when unset). Windows rules: sections and keys compare
// case-blind, ";" starts a comment line, values lose surrounding blanks (and matching quotes), a
// null section or key enumerates (names separated by NULs, ended by two NULs). A file name without
// a folder lives in the Windows directory; one with a folder is a DOS path.
#pragma once

#include "platform/kernel/types.h"

namespace win {

// Returns the number of characters copied, not counting the terminator(s).
int GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, int size, const char* fileName);
UINT GetPrivateProfileInt(const char* section, const char* key, int defaultValue,
                          const char* fileName);
// A null key deletes the section, a null value deletes the key. Non-zero on success.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value,
                               const char* fileName);

int GetProfileString(const char* section, const char* key, const char* defaultValue,
                     char* buffer, int size);
UINT GetProfileInt(const char* section, const char* key, int defaultValue);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

// The Windows directory as a Linux path without trailing slash; returns its length.
UINT GetWindowsDirectory(char* buffer, UINT size);

}  // namespace win
