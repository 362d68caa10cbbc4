// Path Selection (template "PIXDIRDLG"): the pending DB_Picture's pFilePath, a list of folders
// separated by ";", edited with the folders of the current drive at hand. The dialog walks the
// folders by making them current, as DOS file dialogs do. A "," in the list is refused: the
// picture search splits at ";" only, and a comma would make one folder name of two.
#include <cstring>
#include <string>

#include "platform/kernel/resource.h"
#include "platform/user/user.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/design/design_dialogs.h"
#include "zblink/controls/design/design_ids.h"
#include "zblink/controls/design/design_list_item.h"
#include "zblink/controls/design/design_popup.h"
#include "zblink/controls/design/design_property_text.h"
#include "zmutl01/foundation/utl_window.h"

namespace {

constexpr uint16_t kPathHelpContext = 2;
constexpr win::UINT kFoldersAndDrives = win::DDL_EXCLUSIVE | win::DDL_DRIVES | win::DDL_DIRECTORY;
constexpr size_t kPathBytes = kVbcPathTextMax + 1;
constexpr int kPathWork = 600;  // a path text with "\" and a filter appended

const char* pathFilter() { return (vbcPendingRequest() & kPopupMetafiles) != 0 ? "*.WMF" : "*.BMP"; }

bool hasWildcard(const char* text) { return std::strpbrk(text, "?*") != nullptr; }

void pathMessage(win::HWND dialog, const std::string& text) {
  char caption[128] = "";
  win::LoadString(vbcModuleInstance(), kStrErrorCaption, caption, sizeof caption);
  win::MessageBox(dialog, text.c_str(), caption, win::MB_TASKMODAL);
}

// Lists the folders and drives for pathText (making its folder current); pattern, when given, gets
// the part of pathText the listing left (its file pattern).
bool listFolders(win::HWND dialog, const std::string& pathText, std::string* pattern = nullptr) {
  char buffer[kPathWork] = "";
  if (pathText.size() >= sizeof buffer) return false;
  std::strcpy(buffer, pathText.c_str());
  if (win::DlgDirList(dialog, buffer, kIdPathDirs, kIdPathCurrent, kFoldersAndDrives) == 0) return false;
  if (pattern != nullptr) *pattern = buffer;
  return true;
}

void listFiles(win::HWND dialog, const char* pattern) {
  char buffer[kPathWork] = "";
  std::strncpy(buffer, pattern, sizeof buffer - 1);
  win::DlgDirList(dialog, buffer, kIdPathFiles, 0, win::DDL_READWRITE);
}

// The text with "\" (when missing) and the filter appended, as a listing asks for it.
std::string withFilter(const std::string& text) {
  std::string pathText = text;
  if (!pathText.empty() && pathText.back() != '\\') pathText += '\\';
  return pathText + pathFilter();
}

std::string folderPart(const std::string& text) {
  const size_t cut = text.find_last_of("\\:");
  return cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
}

void refreshListing(win::HWND dialog, const std::string& text) {
  const std::string pathText = hasWildcard(text.c_str()) ? text : withFilter(text);
  std::string pattern = pathFilter();
  if (!listFolders(dialog, pathText, &pattern)) {
    pathMessage(dialog, "Invalid path: " + folderPart(pathText));
    listFolders(dialog, pathFilter());
  }
  listFiles(dialog, pattern.c_str());
}

win::BOOL initPath(win::HWND dialog) {
  utlCenterWindow(dialog);
  char path[kPathBytes] = "";
  vbcPropertyTextInto(vbcPendingControl(), kPictureSlotFilePath, path, sizeof path);
  win::SendDlgItemMessage(dialog, kIdPathEdit, win::EM_LIMITTEXT, kVbcPathTextMax, 0);
  win::SetDlgItemText(dialog, kIdPathEdit, path);
  if (!listFolders(dialog, withFilter(path)) && !listFolders(dialog, pathFilter())) return 0;
  listFiles(dialog, pathFilter());
  win::EnableWindow(win::GetDlgItem(dialog, kIdPathFiles), win::FALSE);
  return 1;
}

void acceptPath(win::HWND dialog) {
  char text[kPathBytes] = "";
  win::GetDlgItemText(dialog, kIdPathEdit, text, sizeof text);
  if (hasWildcard(text)) {
    refreshListing(dialog, text);
    return;
  }
  if (std::strchr(text, ',') != nullptr) {
    pathMessage(dialog, std::string("Invalid path list: ") + text);
    return;
  }
  vbcSetPropertyText(vbcPendingControl(), kPictureSlotFilePath, text);
  win::EndDialog(dialog, 1);
}

// The current folder as the folder listing shows it (it made it current), ending in "\".
std::string currentFolder(win::HWND dialog) {
  char shown[kPathWork] = "";
  win::GetDlgItemText(dialog, kIdPathCurrent, shown, sizeof shown);
  std::string text = shown;
  if (text.empty() || text.back() != '\\') text += '\\';
  return text;
}

void addCurrentFolder(win::HWND dialog) {
  const std::string folder = currentFolder(dialog);
  const auto selection = static_cast<uintptr_t>(win::SendDlgItemMessage(dialog, kIdPathEdit, win::EM_GETSEL, 0, 0));
  const uint16_t start = win::LOWORD(selection), end = win::HIWORD(selection);
  if (start != end) {
    win::SendDlgItemMessage(dialog, kIdPathEdit, win::EM_REPLACESEL, 0, reinterpret_cast<win::LPARAM>(folder.c_str()));
    return;
  }
  char text[kPathBytes] = "";
  win::GetDlgItemText(dialog, kIdPathEdit, text, sizeof text);
  const int32_t caret = vbcInsertListItemText(text, sizeof text, start, folder.c_str(), ';');
  if (caret < 0) {
    win::MessageBeep(0);  // the list would outgrow what pFilePath holds
    return;
  }
  win::SetDlgItemText(dialog, kIdPathEdit, text);
  win::SendDlgItemMessage(dialog, kIdPathEdit, win::EM_SETSEL, 0,
                          win::MAKELONG(static_cast<win::WORD>(caret), static_cast<win::WORD>(caret)));
}

void enterSelectedFolder(win::HWND dialog) {
  char folder[kPathWork] = "";
  if (!win::DlgDirSelect(dialog, folder, kIdPathDirs)) return;
  refreshListing(dialog, folder);
}

win::BOOL pathCommand(win::HWND dialog, win::WPARAM wParam) {
  switch (win::GET_WM_COMMAND_ID(wParam)) {
    case win::IDOK: acceptPath(dialog); return 1;
    case win::IDCANCEL: win::EndDialog(dialog, 1); return 1;
    case kIdAdd: addCurrentFolder(dialog); return 1;
    case kIdHelp: win::WinHelp(dialog, "zbvb.hlp", win::HELP_CONTEXT, kPathHelpContext); return 1;
    case kIdPathDirs:
      if (win::GET_WM_COMMAND_CMD(wParam) == win::LBN_DBLCLK) enterSelectedFolder(dialog);
      return 1;
    default: return 0;
  }
}

}  // namespace

win::BOOL ZVPIXDIRDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  switch (message) {
    case win::WM_INITDIALOG: return initPath(dialog);
    case win::WM_COMMAND: return pathCommand(dialog, wParam);
    default: return 0;
  }
}
