// Directory listings in dialogs: a list box filled with the files, folders and drives a path
// names, and the selection read back. A path with a folder part makes that folder (and its drive)
// the current one, as DOS programs expect of a file dialog; the caller's text keeps only the
// pattern afterwards. Names are shown in lower case, folders as "[name]" and drives as "[-c-]".
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "platform/user/dialog.h"
#include "platform/user/queue.h"

namespace win {

namespace {

constexpr size_t kDirPathBytes = 260;

std::string lowered(const char* text) {
  std::string s(text);
  for (char& c : s) c = AnsiLowerChar(c);
  return s;
}

// Splits "C:\DIR\*.BMP" into the folder part ("C:\DIR\", may be empty) and the pattern ("*.BMP").
size_t patternStart(const char* path) {
  size_t start = 0;
  for (size_t i = 0; path[i] != '\0'; ++i)
    if (path[i] == '\\' || path[i] == '/' || path[i] == ':') start = i + 1;
  return start;
}

// Makes the folder part current; false when its drive or folder does not exist.
bool enterFolder(const std::string& folder) {
  std::string rest = folder;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char letter = AnsiUpperChar(rest[0]);
    if (letter < 'A' || letter > 'Z' || dos::SetCurrentDrive(static_cast<uint8_t>(letter - 'A')) != 0) return false;
    rest.erase(0, 2);
  }
  if (rest.size() > 1 && (rest.back() == '\\' || rest.back() == '/')) rest.pop_back();
  return rest.empty() || dos::ChangeDirectory(rest.c_str()) == 0;
}

std::string currentFolderText() {
  char dir[kDirPathBytes] = "";
  dos::GetCurrentDirectory(0, dir, sizeof dir);
  std::string text(1, static_cast<char>('a' + dos::GetCurrentDrive()));
  text += ":\\";
  text += dir;
  return lowered(text.c_str());
}

// The entries of the listing: files of the pattern unless exclusive, folders with DDL_DIRECTORY
// (every folder: a file pattern does not hide where to go next), drives with DDL_DRIVES.
std::vector<std::string> listing(const char* pattern, UINT fileType) {
  std::vector<std::string> items;
  dos::FindData found{};
  if ((fileType & DDL_EXCLUSIVE) == 0) {
    const uint8_t attrs = static_cast<uint8_t>(fileType & (dos::kAttrReadOnly | dos::kAttrHidden | dos::kAttrSystem));
    for (uint16_t e = dos::FindFirst(pattern, attrs, &found); e == 0; e = dos::FindNext(&found))
      if ((found.attributes & dos::kAttrDirectory) == 0) items.push_back(lowered(found.name));
    dos::FindClose(&found);
  }
  if (fileType & DDL_DIRECTORY) {
    for (uint16_t e = dos::FindFirst("*.*", dos::kAttrDirectory, &found); e == 0; e = dos::FindNext(&found))
      if ((found.attributes & dos::kAttrDirectory) != 0 && std::strcmp(found.name, ".") != 0)
        items.push_back("[" + lowered(found.name) + "]");
    dos::FindClose(&found);
  }
  if (fileType & DDL_DRIVES)
    for (uint8_t d = 0; d < 26; ++d)
      if (dos::GetDriveType(d) != 0) items.push_back(std::string("[-") + static_cast<char>('a' + d) + "-]");
  return items;
}

}  // namespace

int DlgDirList(HWND dialog, char* pathSpec, int listId, int staticId, UINT fileType) {
  std::string pattern = "*.*";
  if (pathSpec != nullptr && *pathSpec != '\0') {
    const size_t start = patternStart(pathSpec);
    if (start > 0 && !enterFolder(std::string(pathSpec, start))) return FALSE;
    if (pathSpec[start] != '\0') pattern = pathSpec + start;
    std::memmove(pathSpec, pattern.c_str(), pattern.size() + 1);
  }
  if (listId != 0) {
    HWND list = GetDlgItem(dialog, listId);
    if (list == nullptr) return FALSE;
    SendMessage(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : listing(pattern.c_str(), fileType))
      SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  if (staticId != 0) SetDlgItemText(dialog, staticId, currentFolderText().c_str());
  return TRUE;
}

BOOL DlgDirSelect(HWND dialog, char* buffer, int listId) {
  buffer[0] = '\0';
  const LRESULT index = SendDlgItemMessage(dialog, listId, LB_GETCURSEL, 0, 0);
  if (index < 0) return FALSE;
  char item[kDirPathBytes] = "";
  if (SendDlgItemMessage(dialog, listId, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0) >= static_cast<LRESULT>(sizeof item))
    return FALSE;
  SendDlgItemMessage(dialog, listId, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(item));
  const size_t n = std::strlen(item);
  if (n >= 5 && item[0] == '[' && item[1] == '-' && item[n - 2] == '-' && item[n - 1] == ']') {
    buffer[0] = item[2];
    std::strcpy(buffer + 1, ":");
    return TRUE;
  }
  if (n >= 2 && item[0] == '[' && item[n - 1] == ']') {
    std::memcpy(buffer, item + 1, n - 2);
    std::strcpy(buffer + n - 2, "\\");
    return TRUE;
  }
  std::strcpy(buffer, item);
  return FALSE;
}

}  // namespace win
