// Region locks on open files. Each lock is an open-file-description lock (F_OFD_SETLK): it
// excludes other processes and other handles of this process, and it fails at once instead of
// waiting, as a DOS lock does.
//
// POSIX traps handled here:
// - Classic fcntl locks belong to the process: a second handle of the same process would be
//   granted the region, and closing any descriptor of the file (a duplicate closed to commit, say)
//   would drop every lock. Locks of an open file description have neither fault.
// - The kernel merges a lock with an overlapping one of the same description and succeeds; DOS
//   refuses it. So the description's registry refuses an overlap before the kernel is asked.
// - Unlocking a range that was never locked succeeds in POSIX and may split a held lock; DOS
//   refuses anything but a region locked exactly so, and so does the registry.
// - Length 0 means "to the end of the file and beyond" to POSIX; no lock ever has length 0.
// - The kernel keeps a file's locks in one list that each request walks, so N locks cost time
//   quadratic in N. Regions of one description that touch are merged there into one entry: a
//   program that locks runs of adjacent regions (the driver's record locks) keeps that list short.
// Invariant: the regions of a description never overlap, and each one is locked in the kernel.
#include <fcntl.h>

#include <cerrno>
#include <iterator>

#include "platform/dos/internal.h"

namespace dos {
namespace {

// Whether a held region overlaps [offset, offset + length): only the region starting at or after
// offset and the one before it can.
bool overlapsHeld(const detail::RegionMap& regions, uint32_t offset, uint32_t length) {
  const uint64_t end = uint64_t{offset} + length;
  auto after = regions.lower_bound(offset);
  if (after != regions.end() && after->first < end) return true;
  if (after == regions.begin()) return false;
  const auto before = std::prev(after);
  return uint64_t{before->first} + before->second > offset;
}

int setLock(int fd, short type, uint32_t offset, uint32_t length) {
  struct flock lock = detail::lockRecord(type, offset, length);
  return fcntl(fd, F_OFD_SETLK, &lock);
}

uint16_t lockError(int error) {
  switch (error) {
    case EAGAIN:
    case EACCES:
      return kErrLockViolation;
    case ENOLCK:
      return kErrSharingBufferExceeded;
    default:
      return ErrorFromErrno(error);  // EINVAL: the kernel has no such locks
  }
}

// A descriptor that could only be opened read-only cannot hold a write lock. It takes a read
// lock, which keeps every write lock out, and then gives it up again if any other description
// holds a lock there too, so that two read-only handles never share a region. Two racing lockers
// may both be refused, never both granted. The registry made sure that this description held
// nothing in the range, so the unlock drops only what was just taken.
uint16_t lockReadOnly(int fd, uint32_t offset, uint32_t length) {
  if (setLock(fd, F_RDLCK, offset, length) != 0) return lockError(errno);
  struct flock probe = detail::lockRecord(F_WRLCK, offset, length);
  if (fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_UNLCK) return 0;
  setLock(fd, F_UNLCK, offset, length);
  return kErrLockViolation;
}

}  // namespace

namespace detail {

struct flock lockRecord(short type, off_t offset, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  lock.l_pid = 0;  // must be 0 for open-file-description locks
  return lock;
}

}  // namespace detail

uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (length == 0) return kErrInvalidFunction;
  if (uint16_t error = detail::injectedFailure(FailPoint::kLock)) return error;
  detail::RegionMap& regions = file->description->regions;
  if (overlapsHeld(regions, offset, length)) return kErrLockViolation;
  if (setLock(file->fd, F_WRLCK, offset, length) != 0) {
    if (errno != EBADF) return lockError(errno);
    if (uint16_t error = lockReadOnly(file->fd, offset, length)) return error;
  }
  regions.emplace(offset, length);
  return 0;
}

uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (length == 0) return kErrInvalidFunction;
  detail::RegionMap& regions = file->description->regions;
  const auto held = regions.find(offset);
  if (held == regions.end() || held->second != length) return kErrLockViolation;
  if (setLock(file->fd, F_UNLCK, offset, length) != 0) return lockError(errno);
  regions.erase(held);
  return 0;
}

}  // namespace dos
