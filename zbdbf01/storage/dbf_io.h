// File access of the driver's storage: every open, read, write, close and delete of a table or
// memo file goes through here, on the utility library's file routines, so that results are message
// ids in one place. Reads that meet another program's region lock (1508) are repeated with a short
// back-off until a bounded time has passed; waiting never goes on forever.
//
// Offsets are computed in 64 bits by callers and checked here: DOS file offsets are signed 32-bit
// values, so nothing at or past 2 GB can be reached, and such an access raises instead of wrapping.
#pragma once

#include <cstdint>
#include <span>

#include "platform/dos/file.h"

namespace dbf {

// The last byte a DOS offset can reach, plus one.
constexpr uint64_t kFileReach = 0x7FFFFFFF;

// Whether bytes [offset, offset + length) lie within the reach of DOS offsets.
inline bool withinReach(uint64_t offset, uint64_t length) {
  return offset <= kFileReach && length <= kFileReach - offset;
}

enum class OpenAccess { kRead, kReadWrite };
enum class OpenShare { kDenyNone, kExclusive };

// Opens a file by name: with DOS name rules (utlOpenFile) or, for anyNames, by its complete path
// through the DOS primitive. Returns 0 or a message id.
uint16_t openFile(const char* name, bool anyNames, OpenAccess access, OpenShare share,
                  dos::Handle* handle);
// Creates or truncates a file; 0 or a message id (1501 for a name the rules refuse).
uint16_t createFile(const char* name, bool anyNames, dos::Handle* handle);
// Deletes a file by its complete path; 0 also when it does not exist, else 1502.
uint16_t deleteFile(const char* name, bool anyNames);
void closeFile(dos::Handle handle);

// Reads up to bytes.size() (at most 65535) bytes at offset; returns the count read. Raises on a
// failure; a read that meets another program's lock is repeated (bounded: then 1508 is raised).
uint16_t readAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes);
// One read attempt: 0 or the message id, with the count read in *done.
uint16_t tryReadAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes, uint16_t* done);
// Reads a span of any size in pieces, as readAt; returns the count read (short at the file's end).
uint32_t readLongAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes);
// One attempt at that: 0 or the message id of the first piece that failed.
uint16_t tryReadLongAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes,
                       uint32_t* done);
// Writes all bytes (a span of any size) at offset or raises (1506, 30041 or the mapped DOS error).
void writeAt(dos::Handle handle, uint64_t offset, std::span<const uint8_t> bytes);
// The same for bytes the journal needs nothing more of (journalSyncBeforeWrite): bytes captured
// ahead, or the file's own bytes between them written again unchanged.
void writeSavedAt(dos::Handle handle, uint64_t offset, std::span<const uint8_t> bytes);
// The size of an open file; raises on failure.
uint32_t fileSize(dos::Handle handle);

// How long lock waits may take before they give up, in milliseconds (tests shorten it).
uint32_t lockWaitLimit();
void setLockWaitLimitForTesting(uint32_t milliseconds);

// Tracks a bounded wait: next() waits a growing delay and answers false once the limit is past.
// The clock starts at the first next(), so a read that succeeds at once never reads it.
class BoundedWait {
 public:
  bool next();

 private:
  uint32_t start_ = 0;
  uint16_t delay_ = 0;
};

}  // namespace dbf
