// MS-DOS file primitives of the utility library. Paths are OEM DOS paths; every routine returns
// 0 or the raw DOS error code unless its comment says otherwise (utl_file.h maps codes to
// messages).
#pragma once

#include <cstdint>

#include "platform/dos/file.h"

constexpr uint16_t kUtlDosRead = 0;
constexpr uint16_t kUtlDosReadWrite = 2;
constexpr uint16_t kUtlDosCreate = 0x100;  // mode flag: create or truncate, normal attributes
constexpr uint16_t kUtlShareDenyNone = 0x40;
constexpr uint16_t kUtlShareExclusive = 0x10;

// Opens with mode 0 (read) or 2 (read-write) and share 0x40 (deny none) or 0x10 (exclusive); the
// mode flag 0x100 creates (or truncates) the file instead.
uint16_t utlDosOpen(const char* path, uint16_t mode, uint16_t share, dos::Handle* handle);
uint16_t utlDosClose(dos::Handle handle);
// Read or write at the current position; the count done is stored.
uint16_t utlDosRead(dos::Handle handle, void* buffer, uint16_t count, uint16_t* done);
uint16_t utlDosWrite(dos::Handle handle, const void* buffer, uint16_t count, uint16_t* done);
// Origin 0 start, 1 current, 2 end. Returns the new position, or -1 on failure.
int32_t utlDosSeek(dos::Handle handle, int32_t offset, uint16_t origin);
int32_t utlSeek(dos::Handle handle, int32_t offset, uint16_t origin);
// Operation 0 locks, 1 unlocks the region.
uint16_t utlDosLock(dos::Handle handle, uint16_t operation, uint32_t offset, uint32_t length);
// 0 with the attributes stored, or -1.
int16_t utlDosGetAttributes(const char* path, uint16_t* attributes);
// Forces the file's data and directory entry to disk.
uint16_t utlDosCommit(dos::Handle handle);
// Flushes all file buffers.
void utlDosResetDisk();
// The current directory of a drive (0 current, 1 A, ...) without drive and leading backslash,
// into a buffer of kUtlPathSize bytes.
uint16_t utlDosGetDirectory(uint8_t drive, char* buffer);
