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
//   quadratic in N. Regions of one description that touch are merged there into one entry, but
//   scattered ones (every tenth record of a table, say) are not. So the kernel is asked for spans
//   rather than regions: when the caller allows it (SetLockGapBridging) and the description holds
//   kExactSpans spans, a new region within kBridgeLimit bytes of a span is locked together with
//   the gap between them, and the kernel merges it into that span. The registry still holds the regions exactly (DOS refuses and
//   unlocks by them); a region inside a gap costs no system call; an unlock gives back the region
//   and the gaps beside it, splitting the span, so a region unlocked is free to others at once.
//   Other programs see every held region locked, and some gaps between them for as long as the
//   regions on both sides are held; a gap another holder has locked is never bridged.
// Invariants: the regions of a description never overlap; every span starts where a region
// starts and ends where one ends; the kernel holds exactly the spans.
#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>

#include "platform/dos/internal.h"

namespace dos {
namespace {

// Below this many spans each region is its own kernel lock (merged with touching ones only): the
// kernel's list is short anyway, and other programs see exactly the regions.
constexpr size_t kExactSpans = 16;
// The largest gap locked to join a region to a span: it bounds the bytes other programs see
// locked that nobody asked for, and with them the spans at kExactSpans + file size / limit.
constexpr uint32_t kBridgeLimit = 64 * 1024;

using SpanMap = std::map<uint32_t, uint64_t>;

// The span holding `offset`, or end().
SpanMap::iterator spanHolding(SpanMap& spans, uint32_t offset) {
  auto after = spans.upper_bound(offset);
  if (after == spans.begin()) return spans.end();
  const auto span = std::prev(after);
  return span->second > offset ? span : spans.end();
}

// What to ask the kernel for to hold [offset, end), outside every span: the region, widened to
// the spans it touches and, once bridging is on, to those within the limit. No span starts inside
// the region, since spans start at held regions and the region overlaps none.
struct Reach {
  uint64_t low, high;
};
Reach reachOf(const detail::OpenDescription& d, uint32_t offset, uint64_t end) {
  const bool bridging = d.bridgeGaps && !d.readOnlyLocks && d.spans.size() >= kExactSpans;
  const uint64_t gap = bridging ? kBridgeLimit : 0;
  Reach reach{offset, end};
  const auto after = d.spans.lower_bound(offset);
  if (after != d.spans.end() && after->first >= end && after->first - end <= gap) reach.high = after->first;
  if (after == d.spans.begin()) return reach;
  const uint64_t beforeEnd = std::prev(after)->second;
  if (beforeEnd <= offset && offset - beforeEnd <= gap) reach.low = beforeEnd;
  return reach;
}

// Records that the kernel now holds [low, high), merging the spans it overlaps or touches.
void joinSpans(SpanMap& spans, uint64_t low, uint64_t high) {
  auto first = spans.lower_bound(static_cast<uint32_t>(low));
  if (first != spans.begin() && std::prev(first)->second >= low) --first;
  auto last = first;
  while (last != spans.end() && last->first <= high) {
    low = std::min<uint64_t>(low, last->first);
    high = std::max(high, last->second);
    ++last;
  }
  spans.erase(first, last);
  spans.emplace(static_cast<uint32_t>(low), high);
}

// Whether a held region overlaps [offset, end): only the region starting at or after offset and
// the one before it can.
bool overlapsHeld(const detail::RegionMap& regions, uint32_t offset, uint64_t end) {
  auto after = regions.lower_bound(offset);
  if (after != regions.end() && after->first < end) return true;
  if (after == regions.begin()) return false;
  const auto before = std::prev(after);
  return uint64_t{before->first} + before->second > offset;
}

int setLock(int fd, short type, off_t offset, off_t length) {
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
uint16_t lockReadOnly(int fd, uint32_t offset, uint64_t end) {
  const auto length = static_cast<off_t>(end - offset);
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

namespace {

// The lengths of regions laid end to end from an offset; at most two.
struct Regions {
  uint32_t lengths[2];
  int count;
  uint64_t total() const { return uint64_t{lengths[0]} + (count > 1 ? lengths[1] : 0); }
  bool valid() const { return lengths[0] != 0 && (count < 2 || lengths[1] != 0); }
};

// Locks the regions with one request to the kernel (they touch: it holds them as one lock).
uint16_t lockRegions(Handle handle, uint32_t offset, const Regions& r) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (!r.valid()) return kErrInvalidFunction;
  if (uint16_t error = detail::injectedFailure(FailPoint::kLock)) return error;
  detail::OpenDescription& d = *file->description;
  const uint64_t end = offset + r.total();
  if (overlapsHeld(d.regions, offset, end)) return kErrLockViolation;
  if (spanHolding(d.spans, offset) == d.spans.end()) {
    const auto length = static_cast<off_t>(end - offset);
    const Reach reach = reachOf(d, offset, end);
    const bool bridged = (reach.low != offset || reach.high != end) &&
                         setLock(file->fd, F_WRLCK, reach.low, reach.high - reach.low) == 0;
    if (!bridged && setLock(file->fd, F_WRLCK, offset, length) != 0) {
      if (errno != EBADF) return lockError(errno);
      if (uint16_t error = lockReadOnly(file->fd, offset, end)) return error;
      d.readOnlyLocks = true;
    }
    joinSpans(d.spans, bridged ? reach.low : offset, bridged ? reach.high : end);
  }
  d.regions.emplace(offset, r.lengths[0]);
  if (r.count > 1) d.regions.emplace(offset + r.lengths[0], r.lengths[1]);
  return 0;
}

// Unlocks the held regions [first, last] (next to each other in the registry, all inside span)
// with the gaps beside them up to their neighbours in the span: one request to the system.
uint16_t unlockHeld(detail::OpenFile* file, SpanMap::iterator span, detail::RegionMap::iterator first,
                    detail::RegionMap::iterator last) {
  detail::OpenDescription& d = *file->description;
  const uint32_t spanStart = span->first;
  const uint64_t spanEnd = span->second;
  const auto before = first == d.regions.begin() ? d.regions.end() : std::prev(first);
  const auto after = std::next(last);
  const bool keepsBefore = before != d.regions.end() && before->first >= spanStart;
  const bool keepsAfter = after != d.regions.end() && after->first < spanEnd;
  const uint64_t low = keepsBefore ? uint64_t{before->first} + before->second : first->first;
  const uint64_t high = keepsAfter ? after->first : spanEnd;
  if (setLock(file->fd, F_UNLCK, static_cast<off_t>(low), static_cast<off_t>(high - low)) != 0) return lockError(errno);
  d.spans.erase(span);
  if (keepsBefore) d.spans.emplace(spanStart, low);
  if (keepsAfter) d.spans.emplace(static_cast<uint32_t>(high), spanEnd);
  d.regions.erase(first, after);
  return 0;
}

// Unlocks regions held exactly so, with the gaps beside them up to their neighbours in the span.
uint16_t unlockRegions(Handle handle, uint32_t offset, const Regions& r) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (!r.valid()) return kErrInvalidFunction;
  detail::OpenDescription& d = *file->description;
  const auto first = d.regions.find(offset);
  if (first == d.regions.end() || first->second != r.lengths[0]) return kErrLockViolation;
  auto last = first;
  if (r.count > 1) {
    last = std::next(first);
    if (last == d.regions.end() || last->first != offset + r.lengths[0] || last->second != r.lengths[1]) {
      return kErrLockViolation;
    }
  }
  const auto span = spanHolding(d.spans, offset);
  if (span == d.spans.end()) return kErrLockViolation;  // never: every region lies in a span
  return unlockHeld(file, span, first, last);
}

}  // namespace

uint16_t LockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return lockRegions(handle, offset, {{length, 0}, 1});
}

uint16_t UnlockRegion(Handle handle, uint32_t offset, uint32_t length) {
  return unlockRegions(handle, offset, {{length, 0}, 1});
}

uint16_t LockRegionPair(Handle handle, uint32_t offset, uint32_t firstLength, uint32_t secondLength) {
  return lockRegions(handle, offset, {{firstLength, secondLength}, 2});
}

uint16_t UnlockRegionPair(Handle handle, uint32_t offset, uint32_t firstLength, uint32_t secondLength) {
  return unlockRegions(handle, offset, {{firstLength, secondLength}, 2});
}

uint16_t UnlockRegionsInOrder(Handle handle, std::span<const LockedRegion> regions) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  detail::OpenDescription& d = *file->description;
  uint16_t firstError = 0;
  for (size_t i = 0; i < regions.size();) {
    const auto first = d.regions.find(regions[i].offset);
    const auto span = spanHolding(d.spans, regions[i].offset);
    if (regions[i].length == 0 || first == d.regions.end() || first->second != regions[i].length || span == d.spans.end()) {
      if (firstError == 0) firstError = regions[i].length == 0 ? kErrInvalidFunction : kErrLockViolation;
      ++i;
      continue;
    }
    // The regions that follow it in the registry and in the request, in its span, go with it:
    // nothing held lies between them, so one request frees what unlocking each in turn would.
    auto last = first;
    size_t j = i + 1;
    for (; j < regions.size(); ++j) {
      const auto next = std::next(last);
      if (next == d.regions.end() || next->first != regions[j].offset || next->second != regions[j].length ||
          next->first >= span->second) {
        break;
      }
      last = next;
    }
    if (const uint16_t error = unlockHeld(file, span, first, last); error != 0 && firstError == 0) firstError = error;
    i = j;
  }
  return firstError;
}

bool HoldsLockedRange(Handle handle, uint32_t offset, uint32_t length) {
  const detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr || length == 0 || file->description->readOnlyLocks) return false;
  SpanMap& spans = file->description->spans;
  const auto span = spanHolding(spans, offset);
  return span != spans.end() && span->second >= uint64_t{offset} + length;
}

uint16_t SetLockGapBridging(Handle handle, bool on) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  file->description->bridgeGaps = on;
  return 0;
}

}  // namespace dos
