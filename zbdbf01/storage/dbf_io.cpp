// File access of the driver's storage (see dbf_io.h).
#include "zbdbf01/storage/dbf_io.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/task.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zmutl01/foundation/utl_delay.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"

namespace dbf {

namespace {

// Carries out the storage's file access and turns DOS results into message ids or raised errors.
// The try functions make one attempt and return an id; readAt and readLongAt repeat them through
// retryLocked. Writes are not repeated: they pass the journal first, then go out through
// writePieces. The wait limit is shared by the whole process and read at each BoundedWait::next().
uint32_t gLockWaitLimit = 10000;

// Offsets travel as 32-bit signed values, -1 meaning "here": what lies past 2 GB is refused.
uint16_t checkedOffset(uint64_t offset, size_t length, int32_t* out) {
  // The second test catches an empty access exactly at the limit, which withinReach accepts. One
  // byte at 0x7FFFFFFE passes, two do not.
  if (!withinReach(offset, length) || offset == kFileReach) return kUtlMsgIoError;
  *out = static_cast<int32_t>(offset);
  return 0;
}

// The largest piece one DOS read or write moves.
constexpr size_t kPiece = 0xFFFF;

std::string oemName(const char* name) {
  std::string oem(name);
  // Converts in place: the mapping is byte for byte, so the copy's length stays right.
  win::AnsiToOem(oem.c_str(), oem.data());
  return oem;
}

// utlOpenFile on a copy of the name in a writable path buffer, as the call asks; tooLong when the
// name does not fit one.
uint16_t openPath(const char* name, uint16_t flags, uint16_t tooLong, dos::Handle* handle) {
  char buffer[kUtlPathSize] = {};
  std::string_view n(name);
  // A name of exactly the buffer's size is refused too, as the NUL needs a byte; the zero-filled
  // buffer supplies it.
  if (n.size() >= sizeof buffer) return tooLong;
  n.copy(buffer, n.size());
  return utlOpenFile(buffer, flags, handle);
}

}  // namespace

uint16_t openFile(const char* name, bool anyNames, OpenAccess access, OpenShare share,
                  dos::Handle* handle) {
  *handle = 0;
  if (!anyNames) {
    const uint16_t flags = (access == OpenAccess::kReadWrite ? kUtlOpenReadWrite : 0) |
                           (share == OpenShare::kExclusive ? kUtlOpenExclusive : 0);
    return openPath(name, flags, kUtlMsgCannotOpenFile, handle);
  }
  uint16_t error = utlDosOpen(oemName(name).c_str(),
                              access == OpenAccess::kReadWrite ? kUtlDosReadWrite : kUtlDosRead,
                              share == OpenShare::kExclusive ? kUtlShareExclusive
                                                             : kUtlShareDenyNone,
                              handle);
  if (error != 0) {
    *handle = 0;
    return error == dos::kErrFileNotFound || error == dos::kErrPathNotFound
               ? kUtlMsgCannotOpenFile
               : utlDosErrorToMessage(error);
  }
  return 0;
}

uint16_t createFile(const char* name, bool anyNames, dos::Handle* handle) {
  *handle = 0;
  if (!anyNames) {
    return openPath(name, kUtlOpenCreate, kUtlMsgCannotCreateFile, handle);
  }
  uint16_t error = utlDosOpen(oemName(name).c_str(), kUtlDosCreate, kUtlShareDenyNone, handle);
  if (error != 0) {
    *handle = 0;
    return kUtlMsgCannotCreateFile;
  }
  return 0;
}

// The flag changes nothing: both kinds of name take the same route.
uint16_t deleteFile(const char* name, bool /*anyNames*/) { return utlDeleteFile(name); }

void closeFile(dos::Handle handle) {
  // Handle 0 stands for no open file and is passed over.
  if (handle != 0) utlCloseFile(handle);
}

uint16_t tryReadAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes,
                   uint16_t* done) {
  *done = 0;
  int32_t at = 0;
  // The length travels as 16 bits: without this test 65536 would become a read of 0 bytes.
  if (bytes.size() > kPiece) return kUtlMsgIoError;
  if (uint16_t error = checkedOffset(offset, bytes.size(), &at)) return error;
  return utlReadAt(handle, at, bytes.data(), static_cast<uint16_t>(bytes.size()), done);
}

uint16_t tryReadLongAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes,
                       uint32_t* done) {
  *done = 0;
  while (*done < bytes.size()) {
    // A span of 100000 bytes is read as 65535 and then 34465.
    const std::span<uint8_t> piece = bytes.subspan(*done, std::min(kPiece, bytes.size() - *done));
    uint16_t got = 0;
    if (uint16_t error = tryReadAt(handle, offset + *done, piece, &got)) return error;
    *done += got;
    if (got < piece.size()) break;  // the end of the file
  }
  return 0;
}

namespace {

// Repeats an attempt while it meets another program's lock, for a bounded time.
template <class Attempt>
void retryLocked(Attempt&& attempt) {
  BoundedWait wait;
  for (;;) {
    const uint16_t error = attempt();
    if (error == 0) return;
    // Only access denied is worth waiting for. Once the wait is used up, that same id is raised.
    if (error != kUtlMsgAccessDenied || !wait.next()) utlRaise(error);
  }
}

}  // namespace

uint16_t readAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes) {
  uint16_t done = 0;
  retryLocked([&] { return tryReadAt(handle, offset, bytes, &done); });
  return done;
}

uint32_t readLongAt(dos::Handle handle, uint64_t offset, std::span<uint8_t> bytes) {
  uint32_t done = 0;
  // Each attempt starts the whole span again, since tryReadLongAt resets the count; pieces read
  // before the lock was met are read anew.
  retryLocked([&] { return tryReadLongAt(handle, offset, bytes, &done); });
  return done;
}

namespace {

void writePieces(dos::Handle handle, uint64_t offset, std::span<const uint8_t> bytes) {
  // An empty span makes no call at all, which matters because a DOS write of zero bytes cuts the
  // file at its position. Each piece is checked as its turn comes, so when a later one fails the
  // earlier ones are already written.
  for (size_t done = 0; done < bytes.size();) {
    const size_t piece = std::min(kPiece, bytes.size() - done);
    int32_t at = 0;
    uint16_t error = checkedOffset(offset + done, piece, &at);
    if (error == 0) error = utlWriteAt(handle, at, bytes.data() + done, static_cast<uint16_t>(piece));
    if (error != 0) utlRaise(error);
    done += piece;
  }
}

}  // namespace

void writeAt(dos::Handle handle, uint64_t offset, std::span<const uint8_t> bytes) {
  // Must come first: the journal saves and syncs the old bytes while the file still holds them, or
  // a rollback would have nothing to put back.
  journalBeforeWrite(handle, offset, bytes.size());
  writePieces(handle, offset, bytes);
}

void writeSavedAt(dos::Handle handle, uint64_t offset, std::span<const uint8_t> bytes) {
  // Saves no bytes, only syncs what was captured, so callers must have captured the range
  // beforehand.
  journalSyncBeforeWrite(handle);
  writePieces(handle, offset, bytes);
}

uint32_t fileSize(dos::Handle handle) {
  uint32_t size = 0;
  uint16_t error = dos::FileSize(handle, &size);
  if (error != 0) utlRaise(utlDosErrorToMessage(error));
  return size;
}

uint32_t lockWaitLimit() { return gLockWaitLimit; }
void setLockWaitLimitForTesting(uint32_t milliseconds) { gLockWaitLimit = milliseconds; }

// The delays run 1, 2, 4, 8, 16, 32, then 50 each time. An object keeps its clock, so every new
// wait needs a fresh one.
bool BoundedWait::next() {
  const uint32_t now = win::GetTickCount();
  if (delay_ == 0) start_ = now;
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32.
  const uint32_t elapsed = now - start_;
  // Tested before sleeping, so the total can pass the limit by about one delay; a limit of 0 gives
  // up at once.
  if (elapsed >= gLockWaitLimit) return false;
  // At once a few times, then a delay that grows to 50 ms.
  delay_ = delay_ == 0 ? 1 : static_cast<uint16_t>(delay_ < 25 ? delay_ * 2 : 50);
  utlDelay(delay_);
  return true;
}

}  // namespace dbf
