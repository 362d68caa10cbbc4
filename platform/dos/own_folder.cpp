// The process's own temporary folders and the files without a name.
//
// A temporary folder is shared with every user and program of the machine, so nothing found in it
// is trusted: a process keeps what must be named in a folder of its own (~ZB and five base-36
// digits, 0700, its files 0600), and holds a lock (flock) on that folder while it lives. The lock,
// not the process id, says whether the owner is still there: a process of another pid namespace
// may have any number. A sweep takes only real folders (never a symbolic link) owned by the same
// user whose lock it can take, and deletes their entries through a descriptor of the folder.
//
// A process made by fork owns none of its parent's folders: it closes its copies of their
// descriptors, so the parent's lock alone keeps them.
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/internal.h"

namespace dos {
namespace {

constexpr char kPrefix[] = "~ZB";
constexpr size_t kPrefixSize = 3;
constexpr int kDigits = 5;  // base 36: any Linux process id
constexpr char kDigitChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr unsigned kNumbers = 36u * 36u * 36u * 36u * 36u;

struct OwnFolder {
  std::string dosParent;  // as the caller gave it
  std::string linuxParent;
  std::string name;
  int fd = -1;  // the folder, locked
  int holds = 0;
};

std::vector<OwnFolder> gOwn;
bool gKernelUnnamed = true;

std::string nameOf(unsigned number) {
  std::string name(kPrefix);
  name.resize(kPrefixSize + kDigits, '0');
  for (int i = kDigits - 1; i >= 0; --i, number /= 36) name[kPrefixSize + static_cast<size_t>(i)] = kDigitChars[number % 36];
  return name;
}

bool isOwnFolderName(const char* name) {
  if (std::strncmp(name, kPrefix, kPrefixSize) != 0 || std::strlen(name) != kPrefixSize + kDigits) return false;
  for (const char* p = name + kPrefixSize; *p != '\0'; ++p) {
    if (std::strchr(kDigitChars, *p) == nullptr) return false;
  }
  return true;
}

// Deletes every entry of an open folder without following any of them: names (a symbolic link
// is removed itself), then empty folders. Nothing deeper is ever reached.
void emptyFolder(int fd) {
  const int listFd = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (listFd < 0) return;
  DIR* dir = fdopendir(listFd);
  if (dir == nullptr) {
    close(listFd);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
  }
  closedir(dir);
  for (const std::string& name : names) {
    if (unlinkat(fd, name.c_str(), 0) != 0 && errno == EISDIR) unlinkat(fd, name.c_str(), AT_REMOVEDIR);
  }
}

// Opens an entry of the parent as a folder of this user, never through a symbolic link; -1 when
// it is anything else.
int openOwnedFolder(int parentFd, const char* name) {
  struct stat named;
  if (fstatat(parentFd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(named.st_mode) || named.st_uid != geteuid()) return -1;
  const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat opened;
  if (fstat(fd, &opened) != 0 || opened.st_uid != geteuid() || opened.st_ino != named.st_ino || opened.st_dev != named.st_dev) {
    close(fd);
    return -1;
  }
  return fd;
}

// Whether the descriptor is still the folder of that name in the parent.
bool stillNamed(int parentFd, const char* name, int fd) {
  struct stat named, opened;
  return fstatat(parentFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &opened) == 0 &&
         named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

// Deletes a process folder whose owner is gone: true when it did.
bool sweepOne(int parentFd, const char* name) {
  const int fd = openOwnedFolder(parentFd, name);
  if (fd < 0) return false;
  // The owner holds the lock as long as it lives; a sweeper holds it while it deletes.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(parentFd, name, fd)) {
    close(fd);
    return false;
  }
  emptyFolder(fd);
  const bool removed = unlinkat(parentFd, name, AT_REMOVEDIR) == 0;
  close(fd);
  return removed;
}

void removeOwn(OwnFolder& own) {
  const int parentFd = open(own.linuxParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd >= 0 && stillNamed(parentFd, own.name.c_str(), own.fd)) {
    emptyFolder(own.fd);
    unlinkat(parentFd, own.name.c_str(), AT_REMOVEDIR);
  }
  if (parentFd >= 0) close(parentFd);
  close(own.fd);
  own.fd = -1;
}

void removeAllOwn() {
  for (OwnFolder& own : gOwn) removeOwn(own);
  gOwn.clear();
}

void forgetInChild() {
  for (OwnFolder& own : gOwn) close(own.fd);
  gOwn.clear();
}

void registerHandlers() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(removeAllOwn);
  pthread_atfork(nullptr, nullptr, forgetInChild);
}

unsigned randomNumber() {
  unsigned value = 0;
  if (getrandom(&value, sizeof value, GRND_NONBLOCK) != sizeof value) value = static_cast<unsigned>(getpid()) * 2654435761u + static_cast<unsigned>(clock());
  return value % kNumbers;
}

// Makes and locks a folder of this process in the parent: its pid's name first, then others
// while a live process (of another pid namespace, say) holds the name.
int makeOwnFolder(int parentFd, std::string& name) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    name = nameOf(attempt == 0 ? static_cast<unsigned>(getpid()) % kNumbers : randomNumber());
    if (mkdirat(parentFd, name.c_str(), 0700) != 0) {
      if (errno != EEXIST) return -1;
      if (!sweepOne(parentFd, name.c_str()) || mkdirat(parentFd, name.c_str(), 0700) != 0) continue;
    }
    const int fd = openOwnedFolder(parentFd, name.c_str());
    if (fd < 0) continue;
    // A sweeper may have taken the new folder before the lock: then it is not ours.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(parentFd, name.c_str(), fd)) {
      close(fd);
      continue;
    }
    fchmod(fd, 0700);  // whatever the umask left
    return fd;
  }
  return -1;
}

OwnFolder* findOwn(const std::string& linuxParent) {
  for (OwnFolder& own : gOwn) {
    if (own.linuxParent == linuxParent) return &own;
  }
  return nullptr;
}

OwnFolder* holdOwn(const char* folder, uint16_t& error) {
  std::string linuxParent;
  if ((error = detail::mapDosPath(folder, linuxParent)) != 0) return nullptr;
  if (OwnFolder* own = findOwn(linuxParent)) {
    ++own->holds;
    return own;
  }
  const int parentFd = open(linuxParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) {
    error = detail::errorForPath(errno, linuxParent + "/x");
    return nullptr;
  }
  registerHandlers();
  std::string name;
  const int fd = makeOwnFolder(parentFd, name);
  const int made = errno;
  close(parentFd);
  if (fd < 0) {
    error = made == 0 ? kErrAccessDenied : ErrorFromErrno(made);
    return nullptr;
  }
  detail::noteFolderEdit();
  std::string dosParent(folder);
  while (!dosParent.empty() && (dosParent.back() == '\\' || dosParent.back() == '/')) dosParent.pop_back();
  gOwn.push_back(OwnFolder{dosParent, linuxParent, name, fd, 1});
  return &gOwn.back();
}

}  // namespace

uint16_t HoldOwnFolder(const char* folder, char* buffer, size_t size) {
  if (folder == nullptr || buffer == nullptr || size == 0) return kErrInvalidFunction;
  uint16_t error = 0;
  OwnFolder* own = holdOwn(folder, error);
  if (own == nullptr) return error;
  const std::string path = own->dosParent + (own->dosParent.find('/') != std::string::npos ? "/" : "\\") + own->name;
  if (path.size() >= size) {
    ReleaseOwnFolder(folder);
    return kErrInvalidFunction;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

void ReleaseOwnFolder(const char* folder) {
  std::string linuxParent;
  if (folder == nullptr || detail::mapDosPath(folder, linuxParent) != 0) return;
  for (size_t i = 0; i < gOwn.size(); ++i) {
    if (gOwn[i].linuxParent != linuxParent || --gOwn[i].holds > 0) continue;
    removeOwn(gOwn[i]);
    gOwn.erase(gOwn.begin() + static_cast<std::ptrdiff_t>(i));
    detail::noteFolderEdit();
    return;
  }
}

void SweepOwnFolders(const char* folder) {
  std::string linuxParent;
  if (folder == nullptr || detail::mapDosPath(folder, linuxParent) != 0) return;
  const int parentFd = open(linuxParent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parentFd < 0) return;
  const int listFd = fcntl(parentFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
  std::vector<std::string> names;
  while (dir != nullptr) {
    const dirent* e = readdir(dir);
    if (e == nullptr) break;
    if (isOwnFolderName(e->d_name)) names.emplace_back(e->d_name);
  }
  if (dir != nullptr) closedir(dir);
  else if (listFd >= 0) close(listFd);
  const OwnFolder* own = findOwn(linuxParent);
  bool swept = false;
  for (const std::string& name : names) {
    if (own == nullptr || own->name != name) swept = sweepOne(parentFd, name.c_str()) || swept;
  }
  close(parentFd);
  if (swept) detail::noteFolderEdit();
}

void SetUnnamedFilesForTesting(bool kernelUnnamed) { gKernelUnnamed = kernelUnnamed; }

namespace detail {

int openUnnamed(const char* folder, uint16_t& error) {
  std::string linuxFolder;
  if ((error = mapDosPath(folder, linuxFolder)) != 0) return -1;
  if (gKernelUnnamed) {
    const int fd = open(linuxFolder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    // Only a file system without unnamed files goes on to the named way.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = errorForPath(errno, linuxFolder + "/x");
      return -1;
    }
  }
  OwnFolder* own = holdOwn(folder, error);
  if (own == nullptr) return -1;
  // The name lives only inside the locked folder, which a sweep deletes once the process is gone.
  int fd = -1;
  for (int attempt = 0; attempt < 64 && fd < 0; ++attempt) {
    const std::string name = "~U" + nameOf(randomNumber()).substr(kPrefixSize) + ".TMP";
    fd = openat(own->fd, name.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) unlinkat(own->fd, name.c_str(), 0);
    else if (errno != EEXIST) break;
  }
  if (fd < 0) error = ErrorFromErrno(errno);
  ReleaseOwnFolder(folder);
  return fd;
}

}  // namespace detail
}  // namespace dos
