// Temporary work files of the SELECT executor (see sel_run_file.h).
#include "zbdbf01/sql/select/sel_run_file.h"

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

// The highest position a signed 32-bit file offset can hold.
constexpr uint64_t kDosOffsetLimit = 0x7FFFFFFF;

void seek(dos::Handle handle, const char* name, uint64_t offset, uint32_t count,
          uint16_t limitMessage) {
  // The sum is taken in 64 bits and tested before the offset is narrowed: 0x7FFFFFF0 with 15 bytes
  // passes, with 16 it is refused. The caller picks the message, as running past the limit means a
  // full disk to a writer but an I/O error to a reader.
  if (offset + count > kDosOffsetLimit) utlRaiseError(limitMessage, name);
  uint32_t position = 0;
  const uint16_t error = dos::Seek(handle, static_cast<int32_t>(offset), dos::kSeekSet, &position);
  if (error != 0) utlRaiseError(utlDosErrorToMessage(error), name);
}

}  // namespace

dos::Handle selCreateWorkFile(char* name) {
  dos::Handle handle = 0;
  if (const uint16_t id = utlOpenWorkFile(name, &handle)) utlRaiseError(id, name);
  return handle;
}

void selWriteWorkFile(dos::Handle handle, const char* name, uint64_t offset, const void* data,
                      uint32_t count) {
  seek(handle, name, offset, count, kUtlMsgDiskFull);
  uint32_t done = 0;
  const uint16_t error = dos::Write(handle, data, count, &done);
  if (error == dos::kErrDiskFull) utlRaiseError(kUtlMsgDiskFull, name);
  if (error != 0) utlRaiseError(utlDosErrorToMessage(error), name);
  // A full disk may also show as a successful write of no bytes; a write that stops partway is
  // reported as an I/O error instead.
  if (done == 0 && count != 0) utlRaiseError(kUtlMsgDiskFull, name);
  if (done != count) utlRaiseError(kUtlMsgIoError, name);
}

void selReadWorkFile(dos::Handle handle, const char* name, uint64_t offset, void* data,
                     uint32_t count) {
  seek(handle, name, offset, count, kUtlMsgIoError);
  uint32_t done = 0;
  const uint16_t error = dos::Read(handle, data, count, &done);
  if (error != 0) utlRaiseError(utlDosErrorToMessage(error), name);
  // Callers must ask only for bytes already written, since the end of the file counts as an error
  // here.
  if (done != count) utlRaiseError(kUtlMsgIoError, name);
}

void selDeleteWorkFile(dos::Handle handle, const char* /*name*/) {
  // The file has no name (utlOpenWorkFile): closing it removes it.
  utlCloseWorkFile(handle);
}

void selOpenWorkFile(DbfWorkFile& file, MemPool pool, uint16_t recordSize) {
  selCloseWorkFile(file, pool);
  char name[80];
  const dos::Handle handle = selCreateWorkFile(name);
  char* kept = MEMALLOCSTR(pool, name);
  if (kept == nullptr) {
    // The handle is not yet in file, so nothing else would close it. The fields are set only once
    // the name is kept, and a failure leaves file closed.
    selDeleteWorkFile(handle, name);
    utlRaise(kUtlMsgNotEnoughMemory);
  }
  file.handle = handle;
  file.name = kept;
  file.recordSize = recordSize;
}

void selCloseWorkFile(DbfWorkFile& file, MemPool pool) {
  if (file.handle == 0) return;
  selDeleteWorkFile(file.handle, file.name);
  MEMFREE(pool, file.name);
  // Resetting the whole struct drops the handle and the freed name together, so a repeated close
  // finds nothing to do.
  file = DbfWorkFile{};
}
