// DOS paths. Paths are assembled in std::string and copied into the caller's 80-byte buffer only
// when they fit, so no path is ever cut short silently.
#include "zmutl01/foundation/utl_path.h"

#include <string>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

bool isDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// Counts from 1 for A, whereas dos::GetCurrentDrive and dos::SetCurrentDrive count from 0;
// utlChangeDirectory subtracts 1 for that reason.
uint8_t driveNumber(char letter) { return static_cast<uint8_t>(upperLetter(letter) - 'A' + 1); }

std::string toOem(const char* ansi) {
  std::string s(ansi);
  win::AnsiToOem(s.c_str(), s.data());
  return s;
}

// The length is tested before the copy because out is the caller's fixed buffer; a path that is
// too long leaves it empty.
void storeAnsiUpper(const std::string& oem, char* out) {
  if (oem.size() > kUtlPathMax) {
    out[0] = '\0';
    return;
  }
  utlStrCpy(out, oem.c_str());
  win::OemToAnsi(out, out);
  win::AnsiUpper(out);
}

// "X:\" and the drive's current directory, for drive letter X; false when DOS cannot tell it.
bool driveDirectory(char letter, std::string& out) {
  char directory[kUtlPathSize] = {};
  if (utlDosGetDirectory(driveNumber(letter), directory) != 0) return false;
  out = std::string{upperLetter(letter), ':', '\\'} + directory;
  return true;
}

// The absolute form of a path relative to a drive: its current directory and the relative part,
// or its root when the part begins with "\"; false when it would not fit.
bool absoluteOnDrive(char letter, const std::string& relative, std::string& full) {
  if (!driveDirectory(letter, full)) return false;
  if (!relative.empty() && relative[0] == '\\') {
    // Keeps only "X:", since the relative part brings its own backslash: "\TEMP" on drive C gives
    // "C:\TEMP". Otherwise a separator is added unless the directory is the root, which already
    // ends in one.
    full.resize(2);
  } else if (full.back() != '\\') {
    full += '\\';
  }
  full += relative;
  return full.size() <= kUtlFullPathMax;
}

char currentDriveLetter() { return static_cast<char>('A' + dos::GetCurrentDrive()); }

// Removes "\dir\.." for each "\..\" that has a directory in front of it.
void reduceParentSteps(std::string& path) {
  for (;;) {
    const size_t step = path.find("\\..\\");
    if (step == std::string::npos || step == 0) return;
    const size_t previous = path.rfind('\\', step - 1);
    if (previous == std::string::npos) return;
    // Erases from the backslash before the directory through the two dots and keeps the backslash
    // behind them. In "C:\A\B\..\X", step is 6 and previous is 4, so five characters go and
    // "C:\A\X" stays. "C:\..\X" has no directory to remove and ends the loop unchanged.
    path.erase(previous, step + 3 - previous);
  }
}

}  // namespace

char* utlFullPath(char* path) {
  std::string oem = toOem(path);
  const size_t colon = oem.find(':');
  const bool hasDrive = colon == 1 && isDriveLetter(oem[0]);
  // A name with a colon anywhere but behind a leading drive letter, such as "LPT1:", is no path to
  // complete and is only upper-cased.
  if (colon == std::string::npos || hasDrive) {
    // "C:X" has a drive but is not rooted, so it is completed from the current directory of C, not
    // from its root.
    const bool rooted = hasDrive && oem.size() > 2 && oem[2] == '\\';
    if (!rooted) {
      const char letter = hasDrive ? oem[0] : currentDriveLetter();
      std::string full;
      if (!absoluteOnDrive(letter, hasDrive ? oem.substr(2) : oem, full)) {
        path[0] = '\0';  // refused: see the header
        return path;
      }
      oem = full;
    }
    reduceParentSteps(oem);
  }
  storeAnsiUpper(oem, path);
  return path;
}

// Cuts path down to its folder in place: "C:\DOS\EDIT.COM" leaves "C:\DOS\" with name "EDIT" and
// extension "COM". Name needs 9 bytes and extension 4. The split is at the first dot of the file
// part, so "A.B.C" gives "A" and "B.C".
void utlSplitPath(char* path, char* name, char* extension) {
  extension[0] = '\0';
  const std::string_view all(path);
  size_t filePart = 0;
  if (const size_t slash = all.rfind('\\'); slash != std::string_view::npos) {
    filePart = slash + 1;
  } else if (all.size() >= 2 && all[1] == ':' && isDriveLetter(all[0])) {
    filePart = 2;
  }
  std::string_view file = all.substr(filePart);
  if (const size_t dot = file.find('.'); dot != std::string_view::npos) {
    const std::string_view ext = file.substr(dot + 1, 3);
    ext.copy(extension, ext.size());
    extension[ext.size()] = '\0';
    file = file.substr(0, dot);
  }
  const std::string_view base = file.substr(0, 8);
  base.copy(name, base.size());
  name[base.size()] = '\0';
  // Has to come last: all and file are views into path, and this terminator overwrites the first
  // character of the file part.
  path[filePart] = '\0';
}

// Drive 0 is the current drive and 1 is A. The buffer gets at least "X:\" even when DOS fails, so
// only the result tells a real root from an error.
uint16_t utlGetDriveDirectory(uint8_t drive, char* buffer) {
  const char letter = drive == 0 ? currentDriveLetter() : static_cast<char>('A' + drive - 1);
  char directory[kUtlPathSize] = {};
  const uint16_t error = utlDosGetDirectory(drive, directory);
  std::string s{letter, ':', '\\'};
  if (error == 0) s += directory;
  if (s.size() > kUtlPathMax) s.resize(3);
  utlStrCpy(buffer, s.c_str());
  return error;
}

char* utlGetCurrentDirectory(char* buffer, uint16_t withBackslash) {
  utlGetDriveDirectory(0, buffer);
  win::OemToAnsi(buffer, buffer);
  const size_t n = utlStrLen(buffer);
  // The buffer holds at least "X:\", so n - 1 is a valid index. The length test keeps room for the
  // added backslash.
  if (withBackslash != 0 && buffer[n - 1] != '\\' && n < kUtlPathMax) utlStrCat(buffer, "\\");
  return buffer;
}

uint16_t utlChangeDirectory(const char* path, uint16_t flags) {
  std::string p(path);
  if (p.empty()) return 0;
  if (p.size() > kUtlFullPathMax) return kUtlMsgCannotChangeDirectory;
  // Noted before any switch, so that a failed directory change can put the caller's drive back.
  const uint8_t noted = dos::GetCurrentDrive();
  const bool drivePrefix = p.size() >= 2 && p[1] == ':' && isDriveLetter(p[0]);
  if ((flags & kUtlChangeDrive) != 0 && drivePrefix) {
    const auto wanted = static_cast<uint8_t>(driveNumber(p[0]) - 1);
    dos::SetCurrentDrive(wanted);
    // The drive is read back to learn whether the switch took effect.
    if (dos::GetCurrentDrive() != wanted) return kUtlMsgCannotChangeDirectory;
  }
  if ((flags & kUtlChangeDir) == 0) return 0;
  if (drivePrefix && p.size() == 2) return 0;
  // A root keeps its backslash: without it, "C:\" would become "C:", which names the current
  // directory of C.
  const bool root = p == "\\" || (drivePrefix && p.size() == 3 && p[2] == '\\');
  if (!root && p.back() == '\\') p.pop_back();
  win::AnsiToOem(p.c_str(), p.data());
  if (dos::ChangeDirectory(p.c_str()) != 0) {
    dos::SetCurrentDrive(noted);
    return kUtlMsgCannotChangeDirectory;
  }
  return 0;
}

uint16_t utlPathKind(const char* path) {
  if (std::string_view(path) == "..") return kUtlPathDirectory;
  std::string oem(path);
  win::AnsiUpper(oem.data());
  win::AnsiToOem(oem.c_str(), oem.data());
  // A root has no directory entry to read attributes from, so roots from C upward are answered
  // here. "A:\" and "B:\" still go to DOS.
  if (oem.size() == 3 && oem[1] == ':' && oem[2] == '\\' && isDriveLetter(oem[0]) &&
      oem[0] != 'A' && oem[0] != 'B') {
    return kUtlPathDirectory;
  }
  uint16_t attributes = 0;
  if (utlDosGetAttributes(oem.c_str(), &attributes) != 0) return kUtlPathMissing;
  // Tested before the read-only bit, so a read-only directory still counts as a directory.
  if ((attributes & dos::kAttrDirectory) != 0) return kUtlPathDirectory;
  if ((attributes & dos::kAttrReadOnly) != 0) return kUtlPathReadOnlyFile;
  return kUtlPathFile;
}

uint16_t utlFileExists(const char* path) {
  const uint16_t kind = utlPathKind(path);
  return kind == kUtlPathFile || kind == kUtlPathReadOnlyFile ? 1 : 0;
}

// The buffer needs room for two more characters; the suffix goes to the very end, so name must not
// carry an extension yet.
void utlAppendVersionSuffix(char* name) { utlStrCat(name, "01"); }
