// Names of the disk files of temporary paged files. A file is made without a name (its buffer
// keeps a temporary name that no file takes, marked): it then goes with its handle, its pool or
// its process, whatever ends first. Only TMPLOSEFOCUS, which closes the handles and reopens by
// name later, needs a name: the file's bytes then move to a named file in the process's own
// folder beside it (the platform's, locked by the process while it lives), which the close and
// the process's end delete. The folders of processes that are gone are deleted by the next
// process that opens a temporary paged file.
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/file.h"
#include "zmutl01/foundation/tmp_file.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"

namespace {

std::string folderOf(const std::string& name) { return name.substr(0, name.find_last_of('\\')); }

// The named files of this process, each with the folder whose own folder holds it: the own
// folder is held once per file.
class NamedTmpFiles {
 public:
  void add(const std::string& name, const std::string& folder) {
    own();
    names_.emplace_back(name, folder);
  }
  // The owner deleted the file: the own folder is released once for it.
  void forget(const char* name) {
    own();
    const auto at = std::find_if(names_.begin(), names_.end(), [&](const auto& n) { return n.first == name; });
    if (at == names_.end()) return;
    dos::ReleaseOwnFolder(at->second.c_str());
    names_.erase(at);
  }
  static NamedTmpFiles& instance() {
    static NamedTmpFiles files;
    return files;
  }

 private:
  // A forked child owns none of its parent's files, nor its folders.
  void own() {
    if (owner_ == getpid()) return;
    owner_ = getpid();
    names_.clear();
  }
  pid_t owner_ = 0;
  std::vector<std::pair<std::string, std::string>> names_;
};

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
  dos::SweepOwnFolders(folderOf(made).c_str());
}

bool tmpUnnamed(const char* name) { return name[kTmpNameSize - 1] != 0; }

void tmpMarkUnnamed(char* name) { name[kTmpNameSize - 1] = 1; }

uint16_t tmpGiveName(char* name, dos::Handle& handle) {
  const std::string folder = folderOf(name);
  char own[kTmpNameSize] = {};
  if (dos::HoldOwnFolder(folder.c_str(), own, sizeof own) != 0) return kUtlMsgCannotCreateFile;
  const std::string named = own + std::string(name + folder.size());
  dos::Handle out = 0;
  if (named.size() >= kTmpNameSize - 1 || dos::CreateNew(named.c_str(), dos::kAttrNormal, &out) != 0) {
    dos::ReleaseOwnFolder(folder.c_str());
    return kUtlMsgCannotCreateFile;
  }
  uint16_t copied = dos::RestrictToOwner(out) == 0 ? copyTmpFile(handle, out) : kUtlMsgCannotCreateFile;
  const uint16_t closed = utlCloseFile(out);
  if (copied != 0 || closed != 0) {
    utlDeleteFile(named.c_str());
    dos::ReleaseOwnFolder(folder.c_str());
    return copied != 0 ? copied : closed;
  }
  utlCloseFile(handle);
  handle = 0;
  std::fill(name, name + kTmpNameSize, '\0');
  std::copy(named.begin(), named.end(), name);
  NamedTmpFiles::instance().add(named, folder);
  return 0;
}

void tmpForgetName(const char* name) { NamedTmpFiles::instance().forget(name); }
