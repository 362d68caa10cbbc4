// DOS paths on the Linux tree: the drive table (letter -> folder), the current drive and each
// drive's current directory, and the mapping of "C:\DATA\EMP.DBF", "..\X" or "EMP.DBF" to a Linux
// path. DOS names are case-blind and Linux names are not, so each existing component is found
// whatever its case (the folder is scanned when the exact name is missing); a missing one keeps
// the case given, so a file is created as named. A long name is also found by its DOS alias
// (dos_alias.cpp). ".." never climbs above a drive's root.
// Invariants: a mapped root is an absolute Linux folder without a trailing slash (except "/"); a
// current directory is kept in DOS form ("DATA\SUB", no drive, no leading backslash) with the
// names as they exist on disk, and shown to programs with their aliases.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/dos/internal.h"

namespace dos {
namespace {

constexpr int kDrives = 26;
constexpr int kDriveC = 2;

struct Drive {
  std::string root;       // Linux folder; empty when the letter is not mapped
  std::string directory;  // current directory in DOS form, without leading backslash
  std::optional<uint16_t> typeOverride;
};

struct DriveTable {
  std::array<Drive, kDrives> drives;
  int current = kDriveC;

  DriveTable() {
    // C: is the Linux root; its current directory is the process's at start.
    drives[kDriveC].root = "/";
    std::vector<char> buffer(4096);
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      std::string cwd = buffer.data() + (buffer[0] == '/' ? 1 : 0);
      for (char& c : cwd) {
        if (c == '/') c = '\\';
      }
      drives[kDriveC].directory = cwd;
    }
  }
};

// Kept for the life of the process, never destroyed: files may be opened, closed or deleted by
// exit handlers that run after a function's own statics are gone.
DriveTable& table() {
  static DriveTable& instance = *new DriveTable;
  return instance;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Drive index of a "X:" prefix, or -1.
int driveOfPrefix(const char* path) {
  if (isLetter(path[0]) && path[1] == ':') return detail::upperAscii(path[0]) - 'A';
  return -1;
}

std::vector<std::string> splitComponents(std::string_view text) {
  std::vector<std::string> parts;
  std::string part;
  for (char c : text) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part.push_back(c);
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

// Applies DOS path components to a stack: "." stays, ".." goes up but not above the root, and a
// name's trailing dot ("EMP." is "EMP") is dropped.
void applyComponents(const std::vector<std::string>& parts, std::vector<std::string>& stack) {
  for (const std::string& part : parts) {
    if (part == ".") continue;
    if (part == "..") {
      if (!stack.empty()) stack.pop_back();
      continue;
    }
    std::string name = part;
    while (name.size() > 1 && name.back() == '.') name.pop_back();
    stack.push_back(std::move(name));
  }
}

std::string joinLinux(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
  struct stat st;
  return fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Values kept by key while the folder they lead to is there; one gone is forgotten when asked for.
template <typename Value>
class Remembered {
 public:
  std::optional<Value> find(const std::string& key) {
    std::optional<std::pair<std::string, Value>> found;
    {
      std::lock_guard lock(mutex_);
      const auto at = values_.find(key);
      if (at == values_.end()) return std::nullopt;
      found = at->second;
    }
    if (isDirectory(found->first)) return found->second;
    std::lock_guard lock(mutex_);
    values_.erase(key);
    return std::nullopt;
  }
  void remember(const std::string& key, const std::string& folder, const Value& value) {
    std::lock_guard lock(mutex_);
    if (values_.size() >= kRemembered) values_.clear();
    values_[key] = {folder, value};
  }

 private:
  static constexpr size_t kRemembered = 256;
  std::mutex mutex_;
  std::unordered_map<std::string, std::pair<std::string, Value>> values_;  // key -> folder, value
};

// The key of names under a root (or in a folder), whatever their case.
std::string rememberedKey(const std::string& root, const std::vector<std::string>& names) {
  std::string text = root;
  for (const std::string& name : names) {
    text.push_back('\0');
    for (char c : name) text.push_back(detail::upperAscii(c));
  }
  return text;
}

// Folders found by listing their parent (a name that differs only in case from the one written,
// as DOS paths are upper case), remembered while they exist: a parent that other programs change
// all the time (a temporary folder) is never trusted for long, and listing it again for every
// file opened below it would make each open cost what those programs do there. A name that
// exists as written still wins, and a folder gone is looked for again.
Remembered<std::string>& rememberedFolders() {
  static Remembered<std::string>& folders = *new Remembered<std::string>;  // never destroyed, as the table
  return folders;
}

// A kept listing answers for one look at the folder, also for a missing name (as a table's absent
// production index is); a folder changed just now is read only when the name is not there as
// written, nor a folder remembered. `absent` tells a name the folder's listing lacks from one in
// a folder that cannot be read.
std::optional<std::string> findEntry(const std::string& folder, const std::string& component,
                                     bool* absent = nullptr) {
  std::shared_ptr<const detail::FolderListing> listing = detail::keptFolderListing(folder);
  if (listing == nullptr) {
    if (exists(joinLinux(folder, component))) return component;
    if (auto remembered = rememberedFolders().find(rememberedKey(folder, {component}))) return remembered;
    listing = detail::folderListing(folder);
    if (listing == nullptr) return std::nullopt;
  }
  std::optional<std::string> entry = detail::findListed(*listing, component);
  if (absent != nullptr) *absent = !entry.has_value();
  // An alias is not remembered: it follows the other long names of its folder.
  if (entry.has_value() && !listing->kept && *entry != component && detail::sameNameIgnoringCase(*entry, component)) {
    const std::string found = joinLinux(folder, *entry);
    if (isDirectory(found)) rememberedFolders().remember(rememberedKey(folder, {component}), found, *entry);
  }
  return entry;
}

// The folders that paths named, remembered whole while they are there: a program names the files
// of its data folder by the same DOS path statement after statement, and finding each component of
// it again (a look at every folder above, whatever other programs do there) would cost each
// statement as much again. The data folder itself is looked at by its own change time when a name
// in it is resolved. A folder gone, or moved, is found again from its components.
struct RememberedPath {
  std::string folder;               // its Linux path
  std::vector<std::string> onDisk;  // its components' names on disk
  std::vector<std::string> shown;   // as DOS shows them (aliases for long names), once asked
};

// The key of the folder of all components but the last.
std::string folderKey(const std::string& root, const std::vector<std::string>& components) {
  return rememberedKey(root, std::vector<std::string>(components.begin(), components.end() - 1));
}

Remembered<RememberedPath>& rememberedPaths() {
  static Remembered<RememberedPath>& paths = *new Remembered<RememberedPath>;  // never destroyed, as the table
  return paths;
}

// The Linux path of components under a root, resolving the case of those that exist; `lastAbsent`
// tells whether the last name is known missing from its folder, which was found.
std::string resolve(const std::string& root, const std::vector<std::string>& components,
                    std::vector<std::string>* onDisk = nullptr, bool* lastAbsent = nullptr) {
  std::string path = root;
  bool scanning = true;
  bool absent = false;
  size_t first = 0;
  std::optional<RememberedPath> remembered;
  if (components.size() >= 2) remembered = rememberedPaths().find(folderKey(root, components));
  if (remembered) {
    path = remembered->folder;
    if (onDisk) *onDisk = remembered->onDisk;
    first = components.size() - 1;
  }
  std::vector<std::string> names;
  for (size_t i = first; i < components.size(); ++i) {
    const std::string& component = components[i];
    std::string name = component;
    absent = false;
    if (scanning) {
      if (auto entry = findEntry(path, component, &absent)) {
        name = *entry;
      } else {
        scanning = false;  // nothing below a missing name can exist
        // A new file named after an aliased one takes its long base.
        const bool aliasForm = absent && i + 1 == components.size() && component.find('~') != std::string::npos;
        const auto listing = aliasForm ? detail::folderListing(path) : nullptr;
        if (listing != nullptr) name = detail::longCompanion(*listing, component).value_or(component);
      }
    }
    if (first == 0 && scanning && i + 2 == components.size()) {
      names.push_back(name);
      rememberedPaths().remember(folderKey(root, components), joinLinux(path, name), RememberedPath{joinLinux(path, name), names, {}});
    } else if (first == 0) {
      names.push_back(name);
    }
    path = joinLinux(path, name);
    if (onDisk) onDisk->push_back(name);
  }
  if (lastAbsent != nullptr) *lastAbsent = absent;
  return path;
}

// The DOS names of components under a root: existing entries as DOS shows them (long names by
// their aliases), the first missing one and those after it upper-cased as given.
std::vector<std::string> shortComponents(const std::string& root,
                                         const std::vector<std::string>& components) {
  std::vector<std::string> shown;
  std::string path = root;
  bool scanning = true;
  size_t first = 0;
  std::optional<RememberedPath> remembered;
  if (components.size() >= 2) remembered = rememberedPaths().find(folderKey(root, components));
  if (remembered && !remembered->shown.empty()) {
    path = remembered->folder;
    shown = remembered->shown;
    first = components.size() - 1;
  }
  std::vector<std::string> onDisk;
  for (size_t i = first; i < components.size(); ++i) {
    const std::string& component = components[i];
    std::optional<std::string> entry;
    if (scanning) entry = findEntry(path, component);
    scanning = entry.has_value();
    if (!scanning) {
      shown.push_back(detail::shownName(component, {}));
      continue;
    }
    shown.push_back(detail::isShortName(*entry)
                        ? detail::shownName(*entry, {})
                        : detail::shownName(*entry, detail::folderAliases(path)));
    path = joinLinux(path, *entry);
    onDisk.push_back(*entry);
    if (first == 0 && i + 2 == components.size()) {
      rememberedPaths().remember(folderKey(root, components), path, RememberedPath{path, onDisk, shown});
    }
  }
  return shown;
}

std::string joinDos(const std::vector<std::string>& components) {
  std::string text;
  for (const std::string& c : components) {
    if (!text.empty()) text.push_back('\\');
    text += c;
  }
  return text;
}

struct Parsed {
  int drive;
  std::vector<std::string> components;  // from the drive's root
};

// Splits a DOS path into its drive and its components from that drive's root.
uint16_t parseDosPath(const char* dosPath, Parsed& parsed) {
  DriveTable& t = table();
  int drive = driveOfPrefix(dosPath);
  const char* rest = dosPath;
  if (drive >= 0) {
    rest += 2;
  } else {
    drive = t.current;
  }
  if (t.drives[drive].root.empty()) return kErrInvalidDrive;
  parsed.drive = drive;
  parsed.components.clear();
  if (rest[0] != '\\' && rest[0] != '/') {
    applyComponents(splitComponents(t.drives[drive].directory), parsed.components);
  }
  applyComponents(splitComponents(rest), parsed.components);
  return 0;
}

bool copyOut(const std::string& text, char* buffer, size_t size) {
  if (buffer == nullptr || text.size() + 1 > size) return false;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return true;
}

// The drive whose root holds a Linux absolute path (the longest root wins) and the rest of the
// path below that root, or -1.
int driveHolding(std::string_view linuxPath, std::string_view& below) {
  int best = -1;
  size_t bestLength = 0;
  const DriveTable& t = table();
  for (int d = 0; d < kDrives; ++d) {
    const std::string& root = t.drives[d].root;
    if (root.empty()) continue;
    bool holds = root == "/" ? linuxPath.starts_with('/')
                             : linuxPath.starts_with(root) && (linuxPath.size() == root.size() ||
                                                               linuxPath[root.size()] == '/');
    if (holds && (best < 0 || root.size() > bestLength)) {
      best = d;
      bestLength = root.size();
    }
  }
  if (best >= 0) below = linuxPath.substr(bestLength == 1 ? 1 : bestLength);
  return best;
}

}  // namespace

namespace detail {

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool sameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upperAscii(a[i]) != upperAscii(b[i])) return false;
  }
  return true;
}

uint8_t attributesOf(std::string_view name, unsigned mode) {
  bool folder = S_ISDIR(mode);
  uint8_t attributes = folder ? kAttrDirectory : kAttrArchive;
  if (!folder && (mode & 0222) == 0) attributes |= kAttrReadOnly;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= kAttrHidden;
  return attributes;
}

uint16_t mapDosPath(const char* dosPath, std::string& linuxPath, bool* knownAbsent) {
  if (knownAbsent != nullptr) *knownAbsent = false;
  if (dosPath == nullptr) return kErrPathNotFound;
  if (dosPath[0] == '/') {
    linuxPath = dosPath;
    return 0;
  }
  Parsed parsed;
  if (uint16_t error = parseDosPath(dosPath, parsed)) return error;
  linuxPath = resolve(table().drives[parsed.drive].root, parsed.components, nullptr, knownAbsent);
  return 0;
}

uint16_t mapForFileCall(const char* dosPath, std::string& linuxPath, bool* knownAbsent) {
  if (knownAbsent != nullptr) *knownAbsent = false;
  // DOS refuses wildcards and empty names in the calls that name one file or folder; Linux would
  // make a file called "*".
  if (dosPath == nullptr || dosPath[0] == '\0') return kErrPathNotFound;
  if (dosPath[0] != '/' && std::strpbrk(dosPath, "*?") != nullptr) return kErrPathNotFound;
  uint16_t error = mapDosPath(dosPath, linuxPath, knownAbsent);
  return error == kErrInvalidDrive ? kErrPathNotFound : error;
}

uint16_t errorForPath(int error, const std::string& linuxPath) {
  if (error != ENOENT) return ErrorFromErrno(error);
  size_t slash = linuxPath.find_last_of('/');
  std::string folder = slash == std::string::npos ? "."
                       : slash == 0               ? "/"
                                                  : linuxPath.substr(0, slash);
  return isDirectory(folder) ? kErrFileNotFound : kErrPathNotFound;
}

}  // namespace detail

bool MapPath(const char* dosPath, char* linuxPath, size_t size) {
  std::string path;
  if (detail::mapDosPath(dosPath, path) != 0) return false;
  return copyOut(path, linuxPath, size);
}

bool UnmapPath(const char* linuxPath, char* dosPath, size_t size) {
  if (linuxPath == nullptr || linuxPath[0] != '/') return false;
  std::string_view below;
  int drive = driveHolding(linuxPath, below);
  if (drive < 0) return false;
  std::vector<std::string> components;
  applyComponents(splitComponents(below), components);
  std::string text = std::string(1, static_cast<char>('A' + drive)) + ":\\" + joinDos(components);
  return copyOut(text, dosPath, size);
}

uint16_t GetShortPathName(const char* path, char* buffer, size_t size) {
  if (path == nullptr || path[0] == '\0') return kErrPathNotFound;
  std::string dosPath = path;
  if (path[0] == '/') {
    std::vector<char> dos(std::strlen(path) + 4);
    if (!UnmapPath(path, dos.data(), dos.size())) return kErrPathNotFound;
    dosPath = dos.data();
  }
  Parsed parsed;
  if (uint16_t error = parseDosPath(dosPath.c_str(), parsed)) return error;
  const std::vector<std::string> shown =
      shortComponents(table().drives[parsed.drive].root, parsed.components);
  const std::string text =
      std::string(1, static_cast<char>('A' + parsed.drive)) + ":\\" + joinDos(shown);
  return copyOut(text, buffer, size) ? 0 : kErrInvalidFunction;
}

uint8_t GetCurrentDrive() { return static_cast<uint8_t>(table().current); }

uint16_t SetCurrentDrive(uint8_t drive) {
  DriveTable& t = table();
  if (drive >= kDrives || t.drives[drive].root.empty()) return kErrInvalidDrive;
  t.current = drive;
  detail::noteDriveChange();
  return 0;
}

uint16_t GetCurrentDirectory(uint8_t drive, char* buffer, size_t size) {
  DriveTable& t = table();
  int index = drive == 0 ? t.current : drive - 1;
  if (index >= kDrives || t.drives[index].root.empty()) return kErrInvalidDrive;
  // A program sees the directory as DOS shows it, long names by their aliases, so that a path it
  // builds from it keeps the 8.3 rules and reaches the same folder.
  std::vector<std::string> components;
  applyComponents(splitComponents(t.drives[index].directory), components);
  const std::string shown = joinDos(shortComponents(t.drives[index].root, components));
  return copyOut(shown, buffer, size) ? 0 : kErrInvalidFunction;
}

uint16_t ChangeDirectory(const char* path) {
  if (path == nullptr || path[0] == '\0') return kErrPathNotFound;
  if (path[0] == '/') {
    // A Linux folder: the drive that holds it changes its directory.
    std::vector<char> dos(std::strlen(path) + 4);
    if (!UnmapPath(path, dos.data(), dos.size())) return kErrPathNotFound;
    return ChangeDirectory(dos.data());
  }
  Parsed parsed;
  if (parseDosPath(path, parsed) != 0) return kErrPathNotFound;
  Drive& drive = table().drives[parsed.drive];
  std::vector<std::string> onDisk;
  std::string target = resolve(drive.root, parsed.components, &onDisk);
  if (!isDirectory(target)) return kErrPathNotFound;
  drive.directory = joinDos(onDisk);
  detail::noteDriveChange();
  return 0;
}

uint16_t MakeDirectory(const char* path) {
  const detail::FolderEditOnExit edited;
  std::string target;
  if (uint16_t error = detail::mapForFileCall(path, target)) return error;
  if (mkdir(target.c_str(), 0777) != 0) {
    // DOS answers "access denied" when the name exists.
    return errno == EEXIST ? kErrAccessDenied : detail::errorForPath(errno, target);
  }
  return 0;
}

uint16_t RemoveDirectory(const char* path) {
  const detail::FolderEditOnExit edited;
  std::string target;
  if (uint16_t error = detail::mapForFileCall(path, target)) return error;
  if (rmdir(target.c_str()) != 0) {
    if (errno == ENOENT) return kErrPathNotFound;
    return errno == ENOTEMPTY || errno == EEXIST ? kErrAccessDenied
                                                 : detail::errorForPath(errno, target);
  }
  return 0;
}

void SetDriveRoot(char letter, const char* linuxFolder) {
  if (!isLetter(letter)) return;
  Drive& drive = table().drives[detail::upperAscii(letter) - 'A'];
  drive.directory.clear();
  detail::noteDriveChange();
  if (linuxFolder == nullptr || linuxFolder[0] == '\0') {
    drive.root.clear();
    return;
  }
  std::string root = linuxFolder;
  if (root[0] != '/') {
    std::vector<char> cwd(4096);
    if (getcwd(cwd.data(), cwd.size()) == nullptr) return;
    root = joinLinux(cwd.data(), root);
  }
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  drive.root = root;
}

uint16_t GetDriveType(uint8_t drive) {
  if (drive >= kDrives) return 0;
  const Drive& d = table().drives[drive];
  if (d.typeOverride) return *d.typeOverride;
  if (d.root.empty()) return 0;
  return drive < kDriveC ? 2 : 3;
}

void SetDriveTypeForTesting(uint8_t drive, uint16_t type) {
  if (drive >= kDrives) return;
  Drive& d = table().drives[drive];
  if (type == kDriveTypeDefault) {
    d.typeOverride.reset();
  } else {
    d.typeOverride = type;
  }
}

}  // namespace dos
