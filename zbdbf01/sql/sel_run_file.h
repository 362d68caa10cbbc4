// A temporary work file of the SELECT executor (sort runs, group and row work files): created
// with a temporary name, read and written at 32-bit offsets in pieces of any size, and closed and
// deleted when its owner goes, on the error path too.
#pragma once

#include <cstdint>

#include "platform/dos_file.h"

class SelRunFile {
 public:
  // Creates the file; raises the creation message with the file's name.
  SelRunFile();
  ~SelRunFile();
  SelRunFile(const SelRunFile&) = delete;
  SelRunFile& operator=(const SelRunFile&) = delete;

  // Writes count bytes at offset; raises 1506 (disk full), 30041 (short write) or the mapped DOS
  // error. Data that would reach past the 2 GB DOS offset limit is refused with 1506.
  void write(uint64_t offset, const void* data, uint32_t count);
  // Reads count bytes at offset; a short read raises 30041.
  void read(uint64_t offset, void* data, uint32_t count);

  const char* name() const { return name_; }

 private:
  void seek(uint64_t offset, uint32_t count, uint16_t limitMessage);

  dos::Handle handle_ = 0;
  char name_[80] = {};
};
