// DOS paths of the utility library: absolute forms, splitting, current directories and what a
// path names. A DOS path has at most 79 characters and lives in an 80-byte buffer; every routine
// here writes at most kUtlPathSize bytes into such a buffer.
#pragma once

#include <cstdint>

constexpr uint16_t kUtlPathSize = 80;  // buffer size: 79 characters and the terminator
constexpr uint16_t kUtlPathMax = 79;
constexpr uint16_t kUtlFullPathMax = 78;  // the longest absolute path utlFullPath makes

// Makes an ANSI path absolute ("C:\DIR\NAME.EXT") and upper case, in place, and returns it. "\..\"
// steps are reduced; a single-dot component and a trailing "\.." are not. A relative path whose
// absolute form would pass 78 characters, or whose drive has no current directory (not mapped),
// is refused: the buffer comes back empty, a name that every file routine refuses, so that no
// other file is ever opened under a shortened name.
char* utlFullPath(char* path);
// Copies out the base name (at most 8 characters, buffer of 9) and the extension (at most 3,
// buffer of 4) and cuts the path back to its directory part (keeping its trailing "\", or only
// "X:", or nothing).
void utlSplitPath(char* path, char* name, char* extension);
// "X:\" and the drive's current directory (OEM) for drive 0 (current), 1 (A), ...; returns 0 or a
// DOS error code (the buffer then holds the drive root).
uint16_t utlGetDriveDirectory(uint8_t drive, char* buffer);
// The current directory of the current drive in ANSI ("C:\DIR"); with flag non-zero it ends in
// "\". Returns the buffer.
char* utlGetCurrentDirectory(char* buffer, uint16_t withBackslash);
constexpr uint16_t kUtlChangeDrive = 1;
constexpr uint16_t kUtlChangeDir = 2;
// 0 or 1504.
uint16_t utlChangeDirectory(const char* path, uint16_t flags);
constexpr uint16_t kUtlPathMissing = 0;
constexpr uint16_t kUtlPathFile = 1;
constexpr uint16_t kUtlPathDirectory = 2;
constexpr uint16_t kUtlPathReadOnlyFile = 5;
uint16_t utlPathKind(const char* path);
// 1 for a file or read-only file, else 0.
uint16_t utlFileExists(const char* path);
// Appends "01".
void utlAppendVersionSuffix(char* name);
