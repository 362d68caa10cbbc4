// Working in a folder for the length of a test: the process's DOS state (the current drive and
// that drive's directory) is remembered, the folder's drive becomes current with the folder as
// its directory, and both are put back when the holder goes. A fixture keeps one in a
// std::optional and resets it in TearDown where the state must come back.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/file.h"

namespace dbftest {

class InFolder {
 public:
  // folder: a Linux folder (the drive that maps it is used) or a DOS path; one without a drive
  // letter stays on the current drive.
  explicit InFolder(const char* folder) {
    const uint8_t drive = dos::GetCurrentDrive();
    char directory[4096];
    error_ = dos::GetCurrentDirectory(0, directory, sizeof directory);
    if (error_ != 0) return;
    saved_ = std::string(1, static_cast<char>('A' + drive)) + ":\\" + directory;
    savedDrive_ = drive;
    error_ = enter(folder);
  }
  ~InFolder() {
    if (saved_.empty()) return;
    dos::SetCurrentDrive(savedDrive_);
    dos::ChangeDirectory(saved_.c_str());
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

  // 0 when the process now works in the folder, else the DOS error of the step that failed.
  uint16_t error() const { return error_; }

 private:
  static uint16_t enter(const char* folder) {
    if (folder == nullptr) return dos::kErrPathNotFound;
    char mapped[4096];
    if (folder[0] == '/' && !dos::UnmapPath(folder, mapped, sizeof mapped)) return dos::kErrPathNotFound;
    const char* path = folder[0] == '/' ? mapped : folder;
    if (const uint16_t error = dos::ChangeDirectory(path)) return error;
    if (path[0] == '\0' || path[1] != ':') return 0;
    const char letter = static_cast<char>(path[0] & ~0x20);  // the upper case of an ASCII letter
    return dos::SetCurrentDrive(static_cast<uint8_t>(letter - 'A'));
  }

  std::string saved_;  // "X:\dir" of the drive current at the start; empty when it was not read
  uint8_t savedDrive_ = 0;
  uint16_t error_ = 0;
};

}  // namespace dbftest
