// DOS file handles on Linux descriptors: open and create with the share modes, read, write, seek,
// commit, duplicate, close, delete, rename and attributes.
//
// Handles are small numbers from 5 (0 to 4 are DOS's standard devices, and callers take 0 for "no
// file"). Each handle owns one descriptor; a duplicate gets a dup() of it and shares the open file
// description, so it shares the file position and the region locks, as DOS's duplicate shares its
// file table entry.
//
// Share modes are kept as open-file-description locks on four bytes far past any DOS offset:
// every open takes a read lock on the bytes that say what it does (reads, writes) and what it
// denies (read, write), then tests the opposite bytes for another open's lock. Two racing opens
// may then both fail, never both succeed. Exclusive denies read and write; compatibility mode acts
// as deny-none.
//
// Trap: a write lock (a region lock) needs a descriptor open for writing, and DOS lets a read-only
// handle lock. So the descriptor is opened read-write whenever the file allows it, and the access
// the caller asked for is enforced here instead.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>

#include "platform/dos/internal.h"

namespace dos {
namespace {

constexpr Handle kFirstHandle = 5;
constexpr size_t kMaxHandles = 2048;

// The share bytes: far above any 32-bit DOS offset, inside the 63-bit range of off_t.
constexpr off_t kShareBase = off_t{1} << 62;
constexpr off_t kShareReads = kShareBase + 0;
constexpr off_t kShareWrites = kShareBase + 1;
constexpr off_t kShareDeniesRead = kShareBase + 2;
constexpr off_t kShareDeniesWrite = kShareBase + 3;

std::vector<std::optional<detail::OpenFile>> gHandles;

struct flock byteLock(short type, off_t offset) { return detail::lockRecord(type, offset, 1); }

// True when another open file description holds a lock on the byte.
bool othersHold(int fd, off_t offset) {
  struct flock probe = byteLock(F_WRLCK, offset);
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  return probe.l_type != F_UNLCK;
}

struct Sharing {
  bool reads, writes, deniesRead, deniesWrite;
};

Sharing sharingOf(bool reads, bool writes, uint16_t shareMode) {
  bool exclusive = shareMode == kShareExclusive;
  return Sharing{reads, writes, exclusive || shareMode == kShareDenyRead,
                 exclusive || shareMode == kShareDenyWrite};
}

// Takes the share locks of an open; kErrSharingViolation when another open conflicts.
uint16_t takeShareLocks(int fd, const Sharing& s) {
  const std::pair<bool, off_t> own[] = {{s.reads, kShareReads},
                                        {s.writes, kShareWrites},
                                        {s.deniesRead, kShareDeniesRead},
                                        {s.deniesWrite, kShareDeniesWrite}};
  for (const auto& [wanted, offset] : own) {
    if (!wanted) continue;
    struct flock lock = byteLock(F_RDLCK, offset);
    if (fcntl(fd, F_OFD_SETLK, &lock) == 0) continue;
    if (errno == EBADF) return 0;  // a write-only descriptor cannot take read locks: no sharing
    return errno == EAGAIN || errno == EACCES ? kErrSharingViolation : ErrorFromErrno(errno);
  }
  const std::pair<bool, off_t> opposite[] = {{s.reads, kShareDeniesRead},
                                             {s.writes, kShareDeniesWrite},
                                             {s.deniesRead, kShareReads},
                                             {s.deniesWrite, kShareWrites}};
  for (const auto& [wanted, offset] : opposite) {
    if (wanted && othersHold(fd, offset)) return kErrSharingViolation;
  }
  return 0;
}

// Folders whose entries this process changed since the last ResetDisk: a new, removed or moved
// name is on disk only once its folder is flushed.
std::set<std::string> gChangedFolders;

void folderChanged(const std::string& linuxPath) {
  detail::noteFolderEdit();
  const size_t slash = linuxPath.rfind('/');
  gChangedFolders.insert(slash == std::string::npos ? "." : slash == 0 ? "/" : linuxPath.substr(0, slash));
}

// Flushes a file's written data unless nobody can reach it again (its last name is gone).
int flushDescriptor(int fd) {
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_nlink == 0) return 0;
  return fdatasync(fd) != 0 && errno != EINVAL ? -1 : 0;
}

std::optional<Handle> freeHandle() {
  for (size_t i = kFirstHandle; i < gHandles.size(); ++i) {
    if (!gHandles[i]) return static_cast<Handle>(i);
  }
  if (gHandles.size() >= kMaxHandles) return std::nullopt;
  if (gHandles.size() < static_cast<size_t>(kFirstHandle)) gHandles.resize(kFirstHandle);
  gHandles.emplace_back();
  return static_cast<Handle>(gHandles.size() - 1);
}

bool deniedFallback(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
}

// Opens the descriptor read-write when possible (see the trap above), else with the access asked.
int openDescriptor(const std::string& path, bool reads, bool writes, int createFlags, mode_t perm) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | createFlags, perm);
  if (fd >= 0 || !deniedFallback(errno) || (reads && writes) || createFlags != 0) return fd;
  return open(path.c_str(), (reads ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
}

struct OpenRequest {
  const char* path;
  bool reads, writes;
  uint16_t shareMode;
  int createFlags;  // 0, O_CREAT or O_CREAT | O_EXCL
  mode_t perm;
  bool truncate;
};

uint16_t openFile(const OpenRequest& request, Handle* handle) {
  if (handle == nullptr) return kErrInvalidFunction;
  if (uint16_t error = detail::injectedFailure(FailPoint::kOpen)) return error;
  std::string path;
  if (uint16_t error = detail::mapForFileCall(request.path, path)) return error;
  std::optional<Handle> slot = freeHandle();
  if (!slot) return kErrTooManyOpenFiles;
  struct stat st;
  bool existed = stat(path.c_str(), &st) == 0;
  int fd = openDescriptor(path, request.reads, request.writes, request.createFlags, request.perm);
  if (fd < 0) return detail::errorForPath(errno, path);
  if (!existed) folderChanged(path);
  uint16_t error = fstat(fd, &st) != 0 ? ErrorFromErrno(errno) : 0;
  if (error == 0 && S_ISDIR(st.st_mode)) error = kErrAccessDenied;
  // The read-only attribute refuses writers even where the kernel would let them in (root).
  if (error == 0 && existed && request.writes && (st.st_mode & 0222) == 0) error = kErrAccessDenied;
  if (error == 0)
    error = takeShareLocks(fd, sharingOf(request.reads, request.writes, request.shareMode));
  // Truncation waits for the share check, so a refused create never empties another's file.
  if (error == 0 && request.truncate && ftruncate(fd, 0) != 0) error = ErrorFromErrno(errno);
  if (error != 0) {
    close(fd);
    return error;
  }
  auto description = std::make_shared<detail::OpenDescription>();
  description->position = 0;
  gHandles[*slot] = detail::OpenFile{fd, request.reads, request.writes, std::move(description)};
  *handle = *slot;
  return 0;
}

mode_t permissionsFor(uint8_t attributes) { return (attributes & kAttrReadOnly) ? 0444 : 0666; }

bool isDiskFull(int error) { return error == ENOSPC || error == EFBIG || error == EDQUOT; }

}  // namespace

namespace detail {

OpenFile* findHandle(Handle handle) {
  if (handle < kFirstHandle || static_cast<size_t>(handle) >= gHandles.size()) return nullptr;
  auto& slot = gHandles[static_cast<size_t>(handle)];
  return slot ? &*slot : nullptr;
}

}  // namespace detail

uint16_t Open(const char* path, uint16_t mode, Handle* handle) {
  uint16_t access = mode & 0x07;
  uint16_t share = mode & 0x70;
  if (access > kOpenReadWrite || share > kShareDenyNone) return kErrInvalidFunction;
  bool reads = access != kOpenWrite;
  bool writes = access != kOpenRead;
  return openFile(OpenRequest{path, reads, writes, share, 0, 0, false}, handle);
}

uint16_t Create(const char* path, uint8_t attributes, Handle* handle) {
  if (attributes & (kAttrDirectory | kAttrVolume)) return kErrAccessDenied;
  return openFile(
      OpenRequest{path, true, true, kShareDenyNone, O_CREAT, permissionsFor(attributes), true},
      handle);
}

uint16_t CreateNew(const char* path, uint8_t attributes, Handle* handle) {
  if (attributes & (kAttrDirectory | kAttrVolume)) return kErrAccessDenied;
  return openFile(OpenRequest{path, true, true, kShareDenyNone, O_CREAT | O_EXCL,
                              permissionsFor(attributes), false},
                  handle);
}

uint16_t CreateUnnamed(const char* folder, Handle* handle) {
  if (handle == nullptr) return kErrInvalidFunction;
  if (uint16_t error = detail::injectedFailure(FailPoint::kOpen)) return error;
  std::optional<Handle> slot = freeHandle();
  if (!slot) return kErrTooManyOpenFiles;
  uint16_t error = 0;
  const int fd = detail::openUnnamed(folder, error);
  if (fd < 0) return error;
  gHandles[*slot] = detail::OpenFile{fd, true, true, std::make_shared<detail::OpenDescription>()};
  *handle = *slot;
  return 0;
}

namespace {

// Closes a descriptor, an interrupted close counting as done (the descriptor is gone then).
uint16_t closeDescriptor(int fd) {
  return close(fd) == 0 || errno == EINTR ? 0 : ErrorFromErrno(errno);
}

}  // namespace

uint16_t Close(Handle handle) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  // The kernel drops the description's locks when its last descriptor closes; the duplicates
  // of this handle keep them until then. The last one takes the written data to disk, as DOS's
  // close writes its buffers: a ResetDisk after it reaches only what is still open.
  if (file->description->unflushed && file->description.use_count() == 1) flushDescriptor(file->fd);
  const int fd = file->fd;
  gHandles[static_cast<size_t>(handle)].reset();
  return closeDescriptor(fd);
}

uint16_t CloseDiscarded(Handle handle) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  const int fd = file->fd;
  gHandles[static_cast<size_t>(handle)].reset();
  // Released here, never on a thread: a thread still releasing a large file when the process
  // ends holds up its exit by as long, which the caller's own time never shows.
  return closeDescriptor(fd);
}

namespace {

// A read or write of `count` bytes moved the position on by as much.
void advance(detail::OpenFile& file, uint32_t count) { file.description->position += count; }

}  // namespace

uint16_t Read(Handle handle, void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (!file->canRead) return kErrAccessDenied;
  if (uint16_t error = detail::injectedFailure(FailPoint::kRead)) return error;
  auto* bytes = static_cast<char*>(buffer);
  uint32_t total = 0;
  const int64_t at = file->description->position;
  while (total < count) {
    ssize_t n = pread(file->fd, bytes + total, count - total, at + total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return ErrorFromErrno(errno);
    if (n == 0) break;  // end of file: a short read is no error
    total += static_cast<uint32_t>(n);
  }
  advance(*file, total);
  if (done) *done = total;
  return 0;
}

uint16_t Write(Handle handle, const void* buffer, uint32_t count, uint32_t* done) {
  if (done) *done = 0;
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (!file->canWrite) return kErrAccessDenied;
  if (uint16_t error = detail::injectedFailure(FailPoint::kWrite)) {
    return error == kErrDiskFull ? 0 : error;  // a full disk shows in DOS as a short write
  }
  const int64_t at = file->description->position;
  if (detail::countChangingCall() && count != 0) {
    struct stat st;
    if (fstat(file->fd, &st) == 0 && at + int64_t{count} > st.st_size) return 0;
  }
  file->description->unflushed = true;
  if (count == 0) {
    if (ftruncate(file->fd, at) != 0) return ErrorFromErrno(errno);
    return 0;
  }
  const auto* bytes = static_cast<const char*>(buffer);
  uint32_t total = 0;
  while (total < count) {
    ssize_t n = pwrite(file->fd, bytes + total, count - total, at + total);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && isDiskFull(errno)) break;  // DOS reports a full disk by the count alone
    if (n < 0) return ErrorFromErrno(errno);
    total += static_cast<uint32_t>(n);
  }
  advance(*file, total);
  if (done) *done = total;
  return 0;
}

uint16_t Seek(Handle handle, int32_t offset, uint8_t origin, uint32_t* position) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (origin > kSeekEnd) return kErrInvalidFunction;
  if (uint16_t error = detail::injectedFailure(FailPoint::kSeek)) return error;
  // From the start the offset is unsigned, as DOS takes it, so positions up to 4 GB are reached.
  int64_t base = 0;
  int64_t move = origin == kSeekSet ? int64_t{static_cast<uint32_t>(offset)} : int64_t{offset};
  if (origin == kSeekCur) {
    base = file->description->position;
  } else if (origin == kSeekEnd) {
    struct stat st;
    base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) return ErrorFromErrno(errno);
  int64_t target = base + move;
  if (target < 0 || target > int64_t{UINT32_MAX}) return kErrInvalidFunction;
  file->description->position = target;
  if (position) *position = static_cast<uint32_t>(target);
  return 0;
}

uint16_t Commit(Handle handle) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (uint16_t error = detail::injectedFailure(FailPoint::kCommit)) return error;
  detail::countChangingCall();
  if (fdatasync(file->fd) != 0 && errno != EINVAL) return ErrorFromErrno(errno);
  file->description->unflushed = false;
  return 0;
}

uint16_t RestrictToOwner(Handle handle) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (fchmod(file->fd, 0600) != 0) return ErrorFromErrno(errno);
  return 0;
}

void ResetDisk() {
  // DOS writes the buffers of its one program; here the files this process wrote and the folders
  // whose names it changed, not every file system of the machine.
  for (auto& slot : gHandles) {
    if (!slot || !slot->description->unflushed) continue;
    if (flushDescriptor(slot->fd) == 0) slot->description->unflushed = false;
  }
  for (const std::string& folder : gChangedFolders) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    fsync(fd);
    close(fd);
  }
  gChangedFolders.clear();
}

uint16_t Duplicate(Handle handle, Handle* copy) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  if (copy == nullptr) return kErrInvalidFunction;
  std::optional<Handle> slot = freeHandle();
  if (!slot) return kErrTooManyOpenFiles;
  file = detail::findHandle(handle);  // the table may have grown
  int fd = fcntl(file->fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return ErrorFromErrno(errno);
  gHandles[*slot] = detail::OpenFile{fd, file->canRead, file->canWrite, file->description};
  *copy = *slot;
  return 0;
}

uint16_t Delete(const char* path) {
  if (uint16_t error = detail::injectedFailure(FailPoint::kDelete)) return error;
  detail::countChangingCall();
  std::string target;
  if (uint16_t error = detail::mapForFileCall(path, target)) return error;
  struct stat st;
  if (lstat(target.c_str(), &st) != 0) return detail::errorForPath(errno, target);
  // DOS deletes neither folders nor read-only files.
  if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && (st.st_mode & 0222) == 0)) {
    return kErrAccessDenied;
  }
  if (unlink(target.c_str()) != 0) return detail::errorForPath(errno, target);
  folderChanged(target);
  return 0;
}

uint16_t Rename(const char* from, const char* to) {
  if (uint16_t error = detail::injectedFailure(FailPoint::kRename)) return error;
  if (from == nullptr || to == nullptr) return kErrPathNotFound;
  const detail::FolderEditOnExit edited;
  detail::countChangingCall();
  auto driveOf = [](const char* p) {
    return p[0] != '\0' && p[1] == ':' ? detail::upperAscii(p[0]) : char('A' + GetCurrentDrive());
  };
  if (from[0] != '/' && to[0] != '/' && driveOf(from) != driveOf(to)) return kErrNotSameDevice;
  std::string source, target;
  if (uint16_t error = detail::mapForFileCall(from, source)) return error;
  if (uint16_t error = detail::mapForFileCall(to, target)) return error;
  folderChanged(source);
  folderChanged(target);
  // DOS never replaces an existing name; renameat2 refuses it without a window between test and
  // move, and the test stands in on file systems without it.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
    return 0;
  if (errno == EINVAL || errno == ENOSYS) {
    struct stat st;
    if (lstat(target.c_str(), &st) == 0) return kErrAccessDenied;
    if (rename(source.c_str(), target.c_str()) == 0) return 0;
  }
  if (errno == EEXIST) return kErrAccessDenied;
  if (errno == ENOENT && access(source.c_str(), F_OK) == 0)
    return detail::errorForPath(ENOENT, target);
  return detail::errorForPath(errno, source);
}

uint16_t ReplaceFile(const char* from, const char* to, const char* keepOldAs) {
  if (uint16_t error = detail::injectedFailure(FailPoint::kRename)) return error;
  if (from == nullptr || to == nullptr) return kErrPathNotFound;
  const detail::FolderEditOnExit edited;
  std::string source, target, kept;
  if (uint16_t error = detail::mapForFileCall(from, source)) return error;
  if (uint16_t error = detail::mapForFileCall(to, target)) return error;
  if (keepOldAs != nullptr) {
    if (uint16_t error = detail::mapForFileCall(keepOldAs, kept)) return error;
    detail::countChangingCall();
    // A second name for the old file: it stays whole whatever happens to `to`.
    if (link(target.c_str(), kept.c_str()) != 0 && errno != ENOENT) {
      return errno == EEXIST ? kErrAccessDenied : detail::errorForPath(errno, kept);
    }
  }
  detail::countChangingCall();
  folderChanged(source);
  folderChanged(target);
  if (rename(source.c_str(), target.c_str()) == 0) return 0;
  const int error = errno;
  if (!kept.empty()) unlink(kept.c_str());
  return error == EXDEV ? kErrNotSameDevice : detail::errorForPath(error, source);
}

bool SameFile(Handle handle, const char* path) {
  detail::OpenFile* file = detail::findHandle(handle);
  std::string target;
  if (file == nullptr || detail::mapForFileCall(path, target) != 0) return false;
  struct stat open, named;
  if (fstat(file->fd, &open) != 0 || stat(target.c_str(), &named) != 0) return false;
  return open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

uint16_t GetAttributes(const char* path, uint8_t* attributes) {
  std::string target;
  bool absent = false;
  if (uint16_t error = detail::mapForFileCall(path, target, &absent)) return error;
  if (absent) return kErrFileNotFound;  // its folder's listing lacks the name
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return detail::errorForPath(errno, target);
  size_t slash = target.find_last_of('/');
  std::string_view name =
      slash == std::string::npos ? target : std::string_view(target).substr(slash + 1);
  if (attributes) *attributes = detail::attributesOf(name, st.st_mode);
  return 0;
}

uint16_t SetAttributes(const char* path, uint8_t attributes) {
  if (attributes & (kAttrDirectory | kAttrVolume)) return kErrAccessDenied;
  std::string target;
  if (uint16_t error = detail::mapForFileCall(path, target)) return error;
  struct stat st;
  if (stat(target.c_str(), &st) != 0) return detail::errorForPath(errno, target);
  if (S_ISDIR(st.st_mode)) return 0;  // a read-only folder means nothing to DOS
  // Read-only is the absence of every write permission; hidden, system and archive have no
  // Linux counterpart and are accepted without effect.
  mode_t mode = st.st_mode & 07777;
  mode_t wanted = (attributes & kAttrReadOnly) ? (mode & ~mode_t{0222})
                                               : ((mode & 0222) ? mode : (mode | S_IWUSR));
  if (wanted != mode && chmod(target.c_str(), wanted) != 0) return ErrorFromErrno(errno);
  return 0;
}

uint16_t FileSize(Handle handle, uint32_t* size) {
  detail::OpenFile* file = detail::findHandle(handle);
  if (file == nullptr) return kErrInvalidHandle;
  struct stat st;
  if (fstat(file->fd, &st) != 0) return ErrorFromErrno(errno);
  if (size) *size = st.st_size > off_t{UINT32_MAX} ? UINT32_MAX : static_cast<uint32_t>(st.st_size);
  return 0;
}

}  // namespace dos
