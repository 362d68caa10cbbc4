// Temporary work files of the SELECT executor (sort runs, the group and row work files of a
// statement): created with a temporary name, read and written at 32-bit offsets in pieces of any
// size, and closed and deleted by their owner on every exit, the error path too.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"
#include "zmutl01/include/zb_mem.h"

struct DbfWorkFile;

// Creates a temporary file, its name written into name (80 bytes); raises the creation message
// with the name.
dos::Handle selCreateWorkFile(char* name);
// Writes count bytes at offset; raises 1506 (disk full, or past the 2 GB DOS offset limit), 30041
// (short write) or the mapped DOS error, with the file's name.
void selWriteWorkFile(dos::Handle handle, const char* name, uint64_t offset, const void* data,
                      uint32_t count);
// Reads count bytes at offset; a short read raises 30041.
void selReadWorkFile(dos::Handle handle, const char* name, uint64_t offset, void* data,
                     uint32_t count);
// Closes and deletes; never raises (handle 0 does nothing).
void selDeleteWorkFile(dos::Handle handle, const char* name);

// A statement's work file: created with its name kept in the pool (1503 when it cannot be), and
// closed, deleted and forgotten by selCloseWorkFile, which may be called on a closed one.
void selOpenWorkFile(DbfWorkFile& file, MemPool pool, uint16_t recordSize);
void selCloseWorkFile(DbfWorkFile& file, MemPool pool);

// A sort's run file, owned: it goes with the object.
class SelRunFile {
 public:
  SelRunFile() : handle_(selCreateWorkFile(name_)) {}
  ~SelRunFile() { selDeleteWorkFile(handle_, name_); }
  SelRunFile(const SelRunFile&) = delete;
  SelRunFile& operator=(const SelRunFile&) = delete;

  void write(uint64_t offset, const void* data, uint32_t count) {
    selWriteWorkFile(handle_, name_, offset, data, count);
  }
  void read(uint64_t offset, void* data, uint32_t count) {
    selReadWorkFile(handle_, name_, offset, data, count);
  }

 private:
  char name_[80] = {};
  dos::Handle handle_;
};
