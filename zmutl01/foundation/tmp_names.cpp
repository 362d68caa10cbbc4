// Names of the disk files of temporary paged files. A file is made with a temporary name and loses
// it at once (the name stays in its buffer, marked): it then goes with its handle, its pool or its
// process, whatever ends first. Only TMPLOSEFOCUS, which closes the handles and reopens by name
// later, needs a name: the file's bytes then move to a named file in a folder of the process's
// own beside it (~ZB and the process id in base 36), which the close, the process's exit and the
// library's unload delete. The folders of processes that are gone are deleted by the next process
// that opens a temporary paged file.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

constexpr char kTmpFolderPrefix[] = "~ZB";
constexpr int kTmpPidDigits = 5;  // base 36: any Linux process id
constexpr char kTmpDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string folderOf(const std::string& name) { return name.substr(0, name.find_last_of('\\')); }

// Deletes the files of a folder, then the folder.
void removeTmpFolder(const std::string& folder) {
  dos::FindData found{};
  std::vector<std::string> names;
  for (uint16_t e = dos::FindFirst((folder + "\\*.*").c_str(), dos::kAttrNormal, &found); e == 0; e = dos::FindNext(&found)) {
    names.emplace_back(found.name);
  }
  for (const std::string& name : names) dos::Delete((folder + "\\" + name).c_str());
  dos::RemoveDirectory(folder.c_str());
}

// The named files of this process, deleted at its end.
class NamedTmpFiles {
 public:
  ~NamedTmpFiles() { removeAll(); }
  // The folder of the process beside a temporary name; empty when it cannot be made.
  std::string folderBeside(const std::string& name) {
    own();
    std::string folder = folderOf(name) + "\\" + kTmpFolderPrefix + pidText(getpid());
    if (std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) return folder;
    // A folder of this number left by a process that is gone holds nothing of ours.
    removeTmpFolder(folder);
    if (dos::MakeDirectory(folder.c_str()) != 0) return {};
    folders_.push_back(folder);
    return folder;
  }
  void add(const std::string& name) { names_.push_back(name); }
  // The owner deleted the file; its folder goes with the last of its files.
  void forget(const char* name) {
    names_.erase(std::remove(names_.begin(), names_.end(), std::string(name)), names_.end());
    const std::string folder = folderOf(name);
    const bool more = std::any_of(names_.begin(), names_.end(), [&](const std::string& n) { return folderOf(n) == folder; });
    if (!more && owner_ == getpid() && std::find(folders_.begin(), folders_.end(), folder) != folders_.end()) {
      dos::RemoveDirectory(folder.c_str());
      folders_.erase(std::remove(folders_.begin(), folders_.end(), folder), folders_.end());
    }
  }
  void removeAll() {
    if (owner_ != getpid()) return;
    for (const std::string& name : names_) utlDeleteFile(name.c_str());
    for (const std::string& folder : folders_) dos::RemoveDirectory(folder.c_str());
    names_.clear();
    folders_.clear();
  }
  static NamedTmpFiles& instance() {
    static NamedTmpFiles files;
    return files;
  }

 private:
  // A forked child owns none of its parent's files, nor its folders.
  void own() {
    if (owner_ != getpid()) {
      owner_ = getpid();
      names_.clear();
      folders_.clear();
    }
    if (!exitHandler_) {
      exitHandler_ = true;
      std::atexit([] { instance().removeAll(); });
    }
  }
  static std::string pidText(long pid) {
    std::string digits(kTmpPidDigits, '0');
    for (int i = kTmpPidDigits - 1; i >= 0 && pid > 0; --i, pid /= 36) digits[static_cast<size_t>(i)] = kTmpDigits[pid % 36];
    return digits;
  }
  pid_t owner_ = 0;
  bool exitHandler_ = false;
  std::vector<std::string> folders_;  // DOS paths of the process's folders
  std::vector<std::string> names_;
};

// The process id of a process's folder name, 0 when it is not one.
long pidOf(const char* folderName) {
  if (std::strncmp(folderName, kTmpFolderPrefix, 3) != 0 || std::strlen(folderName) != 3 + kTmpPidDigits) return 0;
  long pid = 0;
  for (const char* p = folderName + 3; *p != '\0'; ++p) {
    const char* at = std::strchr(kTmpDigits, *p);
    if (at == nullptr) return 0;
    pid = pid * 36 + (at - kTmpDigits);
  }
  return pid;
}

bool processGone(long pid) { return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

// Copies the bytes of one file into another.
uint16_t copyTmpFile(dos::Handle from, dos::Handle to) {
  uint8_t page[kTmpPageSize];
  for (int32_t at = 0;; at += kTmpPageSize) {
    uint16_t done = 0;
    if (const uint16_t rc = utlReadAt(from, at, page, kTmpPageSize, &done)) return rc;
    if (done == 0) return 0;
    if (const uint16_t rc = utlWriteAt(to, at, page, done)) return rc;
    if (done < kTmpPageSize) return 0;
  }
}

}  // namespace

void tmpSweepDeadOwners() {
  static pid_t sweptBy = 0;
  if (sweptBy == getpid()) return;
  sweptBy = getpid();
  char made[260] = {};
  // A name with a number of its own is made without creating a file: its folder is the one.
  if (win::GetTempFileName(0, "zb", 1, made) == 0) return;
  const std::string folder = folderOf(made);
  dos::FindData found{};
  std::vector<std::string> gone;
  const std::string pattern = folder + "\\" + kTmpFolderPrefix + "*.*";
  for (uint16_t e = dos::FindFirst(pattern.c_str(), dos::kAttrDirectory, &found); e == 0; e = dos::FindNext(&found)) {
    if ((found.attributes & dos::kAttrDirectory) != 0 && processGone(pidOf(found.name))) gone.emplace_back(found.name);
  }
  for (const std::string& name : gone) removeTmpFolder(folder + "\\" + name);
}

bool tmpUnnamed(const char* name) { return name[kTmpNameSize - 1] != 0; }

void tmpDropName(char* name) {
  utlDeleteFile(name);
  name[kTmpNameSize - 1] = 1;
}

uint16_t tmpGiveName(char* name, dos::Handle& handle) {
  NamedTmpFiles& files = NamedTmpFiles::instance();
  const std::string folder = files.folderBeside(name);
  if (folder.empty()) return kUtlMsgCannotCreateFile;
  const std::string named = folder + std::string(name + folderOf(name).size());
  if (named.size() >= kTmpNameSize - 1) return kUtlMsgCannotCreateFile;
  dos::Handle out = 0;
  if (dos::CreateNew(named.c_str(), dos::kAttrNormal, &out) != 0) return kUtlMsgCannotCreateFile;
  const uint16_t copied = copyTmpFile(handle, out);
  const uint16_t closed = utlCloseFile(out);
  if (copied != 0 || closed != 0) {
    utlDeleteFile(named.c_str());
    files.forget(named.c_str());
    return copied != 0 ? copied : closed;
  }
  utlCloseFile(handle);
  handle = 0;
  std::memset(name, 0, kTmpNameSize);
  std::memcpy(name, named.c_str(), named.size());
  files.add(named);
  return 0;
}

void tmpForgetName(const char* name) { NamedTmpFiles::instance().forget(name); }
