// KERNEL's temporary file names and its drive and error-mode services. Temporary files live
// in $TMPDIR (or /tmp), named in DOS short form under the mapped drive that holds that folder; a forced
// drive puts them in that drive's root. A name is claimed by creating the file with create-new,
// so two processes never get the same one.
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/dos/internal.h"

namespace {

// Callers keep temporary names in 80-byte buffers (a DOS path of at most 79 characters).
constexpr size_t kTempNameSize = 80;

win::UINT gErrorMode = 0;
unsigned gTempSequence = 0;

// The DOS form of the temporary folder, ending with a backslash.
std::string tempFolder(char letter, bool forced) {
  char dos[kTempNameSize];
  char root = static_cast<char>(dos::detail::upperAscii(letter));
  if (forced && root >= 'A' && root <= 'Z' &&
      dos::GetDriveType(static_cast<uint8_t>(root - 'A')) != 0) {
    return std::string(1, root) + ":\\";
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp";
  // Long folder names go by their aliases, so that the names made here pass the DOS rules of
  // the callers, which check every name before opening it.
  if (dos::GetShortPathName(folder.c_str(), dos, sizeof dos) != 0) {
    return std::string(1, static_cast<char>('A' + dos::GetCurrentDrive())) + ":\\";
  }
  std::string text = dos;
  if (text.back() != '\\') text.push_back('\\');
  return text;
}

std::string tempName(const std::string& folder, const char* prefix, win::UINT unique) {
  std::string name = folder + "~";
  if (prefix != nullptr) name += std::string(prefix).substr(0, 3);
  char hex[4];
  for (int i = 3; i >= 0; --i) {
    hex[i] = "0123456789ABCDEF"[unique & 0xF];
    unique = static_cast<win::UINT>(unique >> 4);
  }
  name.append(hex, 4);
  return name + ".TMP";
}

}  // namespace

namespace win {

UINT GetTempFileName(char driveLetter, const char* prefix, UINT unique, char* buffer) {
  if (buffer == nullptr) return 0;
  buffer[0] = '\0';
  bool forced = (static_cast<unsigned char>(driveLetter) & TF_FORCEDRIVE) != 0;
  std::string folder = tempFolder(static_cast<char>(driveLetter & 0x7F), forced);
  auto fits = [](const std::string& name) { return name.size() < kTempNameSize; };
  if (unique != 0) {
    std::string name = tempName(folder, prefix, unique);
    if (!fits(name)) return 0;
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return unique;
  }
  // Try the numbers in turn from a start that differs per process and per call; the first name
  // that create-new accepts is ours.
  unsigned start = static_cast<unsigned>(getpid()) * 40503u + gTempSequence++ * 97u;
  for (unsigned step = 0; step < 0xFFFF; ++step) {
    UINT number = static_cast<UINT>((start + step) % 0xFFFF + 1);
    std::string name = tempName(folder, prefix, number);
    if (!fits(name)) return 0;
    dos::Handle handle = 0;
    uint16_t error = dos::CreateNew(name.c_str(), dos::kAttrNormal, &handle);
    if (error == dos::kErrFileExists) continue;
    if (error != 0) return 0;
    dos::Close(handle);
    std::memcpy(buffer, name.c_str(), name.size() + 1);
    return number;
  }
  return 0;
}

char GetTempDrive(char /*driveLetter*/) { return tempFolder('\0', false)[0]; }

UINT GetDriveType(int drive) {
  return drive < 0 || drive > 25 ? 0 : dos::GetDriveType(static_cast<uint8_t>(drive));
}

UINT SetErrorMode(UINT mode) {
  UINT previous = gErrorMode;
  gErrorMode = mode;
  return previous;
}

}  // namespace win
