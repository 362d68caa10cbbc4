// Files with message results. Every name is checked against the DOS rules before DOS sees it, and
// paths built here (temporary names, PATH candidates) are assembled in strings and refused when
// they do not fit a DOS path, never cut.
#include "zmutl01/foundation/utl_file.h"

#include <string>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

constexpr win::UINT kSemFailCriticalErrors = 0x0001;

struct DosErrorMessage {
  uint16_t dosError;
  uint16_t message;
};
constexpr DosErrorMessage kDosErrorMessages[] = {
    {dos::kErrInvalidFunction, kUtlMsgNoSharing},
    {dos::kErrFileNotFound, kUtlMsgFileNotFound},
    {dos::kErrPathNotFound, kUtlMsgPathNotFound},
    {dos::kErrTooManyOpenFiles, kUtlMsgTooManyFiles},
    {dos::kErrAccessDenied, kUtlMsgAccessDenied},
    {dos::kErrInvalidHandle, kUtlMsgInvalidHandle},
    {dos::kErrNotEnoughMemory, kUtlMsgNotEnoughMemory},
    {dos::kErrLockViolation, kUtlMsgRegionLocked},
    {dos::kErrSharingBufferExceeded, kUtlMsgShareBuffers},
};

constexpr std::string_view kDeviceNames[] = {"CON",  "AUX",  "COM1", "COM2", "COM3", "COM4",
                                             "PRN",  "LPT1", "LPT2", "LPT3", "LPT4"};

// Critical-error boxes stay off while DOS opens or creates.
class CriticalErrorsOff {
 public:
  CriticalErrorsOff() : previous_(win::SetErrorMode(kSemFailCriticalErrors)) {}
  ~CriticalErrorsOff() { win::SetErrorMode(previous_); }
  CriticalErrorsOff(const CriticalErrorsOff&) = delete;
  CriticalErrorsOff& operator=(const CriticalErrorsOff&) = delete;

 private:
  win::UINT previous_;
};

enum class NameCheck { kGood, kBad, kReserved };

// Checks an upper-case OEM name from its last character to its first: no blanks, extensions of at
// most 3 and other components of at most 8 characters, and a base name that is no DOS device.
NameCheck checkName(std::string_view name) {
  if (name.empty() || name.size() > kUtlPathMax) return NameCheck::kBad;
  bool baseSeen = false;
  size_t count = 0;
  for (size_t i = name.size(); i-- > 0;) {
    const char c = name[i];
    if (utlIsBlank(c)) return NameCheck::kBad;
    if (c == '.' || c == '\\' || c == ':') {
      if (c == '.' && count > 3) return NameCheck::kBad;
      count = 0;
      continue;
    }
    ++count;
    const bool componentStart = i == 0 || name[i - 1] == '\\' || name[i - 1] == ':';
    if (!componentStart) continue;
    if (count > 8) return NameCheck::kBad;
    if (!baseSeen) {
      baseSeen = true;
      const std::string_view base = name.substr(i, count);
      for (const std::string_view device : kDeviceNames) {
        if (base == device) return NameCheck::kReserved;
      }
    }
  }
  return NameCheck::kGood;
}

// Writes a new temporary name with the prefix "zb" into name, absolute. With claim, the platform
// makes the file empty to claim the name; without, the name is this process's next number (for a
// file that never has it on disk). False when the platform made no name or it does not fit a DOS
// path.
bool makeTempName(char driveLetter, char* name, bool claim = true) {
  static win::UINT sequence = 0;
  char made[260] = {};
  const win::UINT unique = claim ? 0 : static_cast<win::UINT>(sequence++ % 0xFFFF + 1);
  if (win::GetTempFileName(driveLetter, "zb", unique, made) == 0) return false;
  if (utlStrLen(made) > kUtlFullPathMax) {
    if (claim) {
      std::string oem(made);
      win::AnsiToOem(oem.c_str(), oem.data());
      dos::Delete(oem.c_str());
    }
    return false;
  }
  utlStrCpy(name, made);
  utlFullPath(name);
  return name[0] != '\0';
}

// Moves the temporary name to the first other fixed drive among C to H, when there is one.
bool moveTempNameToOtherFixedDrive(char* name, bool claim = true) {
  const char current = win::AnsiUpperChar(name[0]);
  for (char letter = 'C'; letter <= 'H'; ++letter) {
    if (letter == current || win::GetDriveType(letter - 'A') != 3) continue;
    if (claim) utlDeleteFile(name);
    return makeTempName(static_cast<char>(letter | win::TF_FORCEDRIVE), name, claim);
  }
  return true;
}

uint16_t openWithPathSearch(const char* name, const std::string& oem, uint16_t mode,
                            uint16_t share, bool searchPath, dos::Handle* handle) {
  CriticalErrorsOff quiet;
  if (utlDosOpen(oem.c_str(), mode, share, handle) == 0) return 0;
  const char* path = searchPath ? utlGetEnv("PATH") : nullptr;
  if (path == nullptr) return kUtlMsgCannotOpenFile;
  std::string tail(name);
  win::AnsiToOem(tail.c_str(), tail.data());
  for (std::string_view entries(path); !entries.empty();) {
    const size_t end = entries.find(';');
    std::string candidate(entries.substr(0, end));
    entries = end == std::string_view::npos ? std::string_view{} : entries.substr(end + 1);
    if (candidate.empty() || candidate.back() != '\\') candidate += '\\';
    candidate += tail;
    if (candidate.size() > kUtlPathMax) continue;  // no DOS path: not a candidate
    if (utlDosOpen(candidate.c_str(), mode, share, handle) == 0) return 0;
  }
  return kUtlMsgCannotOpenFile;
}

}  // namespace

uint16_t utlDosErrorToMessage(uint16_t dosError) {
  for (const DosErrorMessage& row : kDosErrorMessages) {
    if (row.dosError == dosError) return row.message;
  }
  return kUtlMsgIoError;
}

uint16_t utlOpenFile(char* name, uint16_t flags, dos::Handle* handle) {
  const bool create = (flags & kUtlOpenCreate) != 0;
  const uint16_t failure = create ? kUtlMsgCannotCreateFile : kUtlMsgCannotOpenFile;
  if ((flags & (kUtlOpenTempName | kUtlOpenTempOtherDrive)) != 0) {
    if (!makeTempName(0, name)) return failure;
    if ((flags & kUtlOpenTempOtherDrive) != 0 && !moveTempNameToOtherFixedDrive(name)) {
      return failure;
    }
  }
  std::string oem(name);
  win::AnsiUpper(oem.data());
  win::AnsiToOem(oem.c_str(), oem.data());
  switch (checkName(oem)) {
    case NameCheck::kBad: return failure;
    case NameCheck::kReserved: return kUtlMsgReservedName;
    case NameCheck::kGood: break;
  }
  if (create) {
    CriticalErrorsOff quiet;
    return utlDosOpen(oem.c_str(), kUtlDosCreate, 0, handle) == 0 ? 0 : kUtlMsgCannotCreateFile;
  }
  const uint16_t mode = (flags & kUtlOpenReadWrite) != 0 ? kUtlDosReadWrite : kUtlDosRead;
  const uint16_t share = (flags & kUtlOpenExclusive) != 0 ? kUtlShareExclusive : kUtlShareDenyNone;
  return openWithPathSearch(name, oem, mode, share, (flags & kUtlOpenSearchPath) != 0, handle);
}

namespace {

// Moves to offset unless it is -1 (the current position); 0 or a DOS error code.
uint16_t seekUnlessCurrent(dos::Handle handle, int32_t offset) {
  if (offset == -1) return 0;
  uint32_t position = 0;
  return dos::Seek(handle, offset, dos::kSeekSet, &position);
}

}  // namespace

uint16_t utlWriteAt(dos::Handle handle, int32_t offset, const void* buffer, uint16_t count) {
  if (const uint16_t error = seekUnlessCurrent(handle, offset); error != 0) {
    return utlDosErrorToMessage(error);
  }
  uint16_t done = 0;
  if (const uint16_t error = utlDosWrite(handle, buffer, count, &done); error != 0) {
    // A full disk shows as a short write in DOS; the platform may report it as an error.
    return error == dos::kErrDiskFull ? kUtlMsgDiskFull : utlDosErrorToMessage(error);
  }
  if (done == count) return 0;
  return done == 0 ? kUtlMsgDiskFull : kUtlMsgIoError;
}

uint16_t utlReadAt(dos::Handle handle, int32_t offset, void* buffer, uint16_t count,
                   uint16_t* done) {
  *done = 0;
  if (const uint16_t error = seekUnlessCurrent(handle, offset); error != 0) {
    return utlDosErrorToMessage(error);
  }
  const uint16_t error = utlDosRead(handle, buffer, count, done);
  return error == 0 ? 0 : utlDosErrorToMessage(error);
}

uint16_t utlCloseFile(dos::Handle handle) {
  if (handle == 0) return 0;
  const uint16_t error = utlDosClose(handle);
  return error == 0 ? 0 : utlDosErrorToMessage(error);
}

uint16_t utlOpenUnnamedFile(char* name, uint16_t flags, dos::Handle* handle) {
  *handle = 0;
  name[0] = '\0';
  if (!makeTempName(0, name, false)) return kUtlMsgCannotCreateFile;
  if ((flags & kUtlOpenTempOtherDrive) != 0 && !moveTempNameToOtherFixedDrive(name, false)) return kUtlMsgCannotCreateFile;
  std::string folder(name, std::string_view(name).find_last_of('\\') + 1);
  win::AnsiToOem(folder.c_str(), folder.data());
  CriticalErrorsOff quiet;
  if (dos::CreateUnnamed(folder.c_str(), handle) != 0) {
    *handle = 0;
    return kUtlMsgCannotCreateFile;
  }
  return 0;
}

uint16_t utlOpenWorkFile(char* name, dos::Handle* handle) { return utlOpenUnnamedFile(name, kUtlOpenTempName, handle); }

uint16_t utlCloseWorkFile(dos::Handle handle) {
  if (handle == 0) return 0;
  const uint16_t error = dos::CloseDiscarded(handle);
  return error == 0 ? 0 : utlDosErrorToMessage(error);
}

uint16_t utlDeleteFile(const char* name) {
  std::string oem(name);
  win::AnsiUpper(oem.data());
  win::AnsiToOem(oem.c_str(), oem.data());
  const uint16_t error = dos::Delete(oem.c_str());
  return error == 0 || error == dos::kErrFileNotFound ? 0 : kUtlMsgCannotDeleteFile;
}
