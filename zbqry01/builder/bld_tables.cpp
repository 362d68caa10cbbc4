// The tables dialog, left half: sources, drives or databases, folders or owners, files or tables,
// the name edit and its Enter key, and the owner-drawn rows. The right half (selected tables,
// options, OK and Cancel) is in bld_tables_selected.cpp; both share the dialog's state.
#include "zbqry01/builder/bld_tables.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tables_state.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/include/zbqry01.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_string.h"

TbState gTb;

namespace {

constexpr uint16_t kTbStrNoDrive = 10028;
constexpr uint16_t kTbStrDriveHint = 10102;
constexpr uint16_t kTbStrCaption = 9005;
// Listing texts of the manager: its buffers hold this much.
constexpr size_t kTbListText = 1024;
constexpr int kTbRowHeight = 16;
constexpr int kTbIndent = 4;
constexpr int kTbIconRoom = 20;

std::string tbLower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// A DOS name found, as the manager lists names: ANSI, lower case.
std::string tbListedName(const char* oem) {
  char name[sizeof(dos::FindData::name)];
  utlStrCopyN(name, oem, sizeof name);
  win::OemToAnsi(name, name);
  win::AnsiLower(name);
  return name;
}

bool tbWild(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

// The kind word of the manager's listings of owners and tables.
uint16_t tbKindWord() {
  const uint16_t flags = bldRun().flags;
  uint16_t kind = 0;
  if ((flags & 0x80) != 0) kind |= 1;
  if ((flags & 0x100) != 0) kind |= 2;
  return static_cast<uint16_t>(kind | (flags & 0x18));
}

// Restarts the manager's name iterator, then hands each pair of texts to take until the listing
// ends or the manager reports an error.
template <class Take>
void tbListNames(const std::string& first, const std::string& second, uint16_t kind, Take take) {
  CmgConnection* conn = tbConnection();
  if (conn == nullptr) return;
  conn->manager->iteration = nullptr;
  std::vector<char> text1(kTbListText), text2(kTbListText);
  while (true) {
    utlStrCopyN(text1.data(), first.c_str(), kTbListText);
    utlStrCopyN(text2.data(), second.c_str(), kTbListText);
    uint16_t k = kind;
    CMGLISTBOXNAMES(nullptr, conn, text1.data(), text2.data(), &k);
    if (text1[0] == '\0' || conn->manager->errorId != 0) break;
    take(text1.data(), text2.data());
  }
}

void tbRedraw(win::HWND dialog, int id, bool on) {
  tbSend(dialog, id, win::WM_SETREDRAW, on ? 1 : 0);
  if (on) win::InvalidateRect(win::GetDlgItem(dialog, id), nullptr, 1);
}

// The patterns of a name text: "*.dbf,ndx" lists "*.dbf" and "*.ndx".
std::vector<std::string> tbPatterns(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(",;", start);
    std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!part.empty()) out.push_back(!out.empty() && part.find('.') == std::string::npos ? "*." + part : part);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Runs a DOS search in the dialog's folder; take gets each entry that is (dirs) or is not a
// folder, without ".", ".." and dot names.
template <class Take>
void tbFind(const std::string& pattern, bool dirs, Take take) {
  const std::string full = tbLocationSlash() + pattern;
  dos::FindData found{};
  uint16_t e = dos::FindFirst(full.c_str(), dirs ? dos::kAttrDirectory : dos::kAttrReadOnly, &found);
  while (e == 0) {
    const bool isDir = (found.attributes & dos::kAttrDirectory) != 0;
    if (isDir == dirs && found.name[0] != '.') take(tbListedName(found.name));
    e = dos::FindNext(&found);
  }
  if (e == 0) dos::FindClose(&found);
}

}  // namespace

CmgConnection* tbConnection() { return bldRun().connection; }

std::string tbInfo(uint16_t item) {
  std::vector<char> buffer(kTbListText);
  CMGGETINFO(tbConnection(), item, buffer.data());
  return buffer.data();
}

std::string tbRewrite(uint16_t item, const std::string& text) {
  std::vector<char> buffer(kTbListText + text.size());
  utlStrCopyN(buffer.data(), text.c_str(), buffer.size());
  CMGGETINFO(tbConnection(), item, buffer.data());
  return buffer.data();
}

std::string tbLocation() {
  std::string location = std::string(1, gTb.drive) + ":\\";
  return location + gTb.directory;
}

std::string tbLocationSlash() {
  std::string location = tbLocation();
  if (location.back() != '\\') location += '\\';
  return location;
}

std::string tbDlgText(win::HWND dialog, int id, size_t size) {
  std::vector<char> buffer(size + 1);
  win::GetDlgItemText(dialog, id, buffer.data(), static_cast<int>(buffer.size()));
  return buffer.data();
}

int bldInsertSorted(win::HWND dialog, int id, uint16_t first, uint16_t count, const char* text, bool listBox) {
  const win::UINT getText = listBox ? win::LB_GETTEXT : win::CB_GETLBTEXT;
  const win::UINT getLength = listBox ? win::LB_GETTEXTLEN : win::CB_GETLBTEXTLEN;
  auto skip = [](const char* s) { return std::ispunct(static_cast<unsigned char>(*s)) ? s + 1 : s; };
  uint32_t low = first, high = static_cast<uint32_t>(first) + count;
  std::vector<char> row;
  while (low < high) {
    const uint32_t mid = (low + high) / 2;
    const auto length = tbSend(dialog, id, getLength, mid);
    row.assign(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
    tbSend(dialog, id, getText, mid, reinterpret_cast<win::LPARAM>(row.data()));
    int c = utlStrCmpI(skip(row.data()), skip(text));
    if (c == 0) c = std::strcmp(skip(row.data()), skip(text));
    if (c == 0) return 0;
    if (c < 0)
      low = mid + 1;
    else
      high = mid;
  }
  tbSend(dialog, id, listBox ? win::LB_INSERTSTRING : win::CB_INSERTSTRING, low, reinterpret_cast<win::LPARAM>(text));
  return 1;
}

void bldSetPathText(win::HWND dialog, const char* text, int id, bool shorten) {
  std::string shown = text;
  const win::HWND label = win::GetDlgItem(dialog, id);
  if (shorten && label != nullptr) {
    win::RECT client{};
    win::GetClientRect(label, &client);
    const win::HDC dc = win::GetDC(label);
    const win::HGDIOBJ before = win::SelectObject(dc, static_cast<win::HGDIOBJ>(win::SendMessage(label, win::WM_GETFONT, 0, 0)));
    const int width = win::LOWORD(win::GetTextExtent(dc, text, static_cast<int>(std::strlen(text))));
    win::SelectObject(dc, before);
    win::ReleaseDC(label, dc);
    const size_t last = shown.rfind('\\');
    const size_t second = last == std::string::npos || last == 0 ? std::string::npos : shown.rfind('\\', last - 1);
    // Fewer than two backslashes: nothing to leave out, the text stays whole.
    if (width > client.right && second != std::string::npos && second > 2)
      shown = shown.substr(0, 3) + ".." + shown.substr(second);
  }
  win::SetDlgItemText(dialog, id, shown.c_str());
}

namespace {

// The mnemonic letters of the dialog's fixed labels, then "&" before the first free letter of a
// label made at run time.
void tbMarkMnemonic(bool (&used)[256], const std::string& text) {
  const size_t amp = text.find('&');
  if (amp != std::string::npos && amp + 1 < text.size())
    used[static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[amp + 1])))] = true;
}

std::string tbAssignMnemonic(bool (&used)[256], const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto letter = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(text[i])));
    if (!std::isalpha(letter) || used[letter]) continue;
    used[letter] = true;
    return text.substr(0, i) + "&" + text.substr(i);
  }
  return text;
}

}  // namespace

void tbSetLabels(win::HWND dialog, bool fileSource) {
  bool used[256] = {};
  static constexpr int kFixed[] = {109, 138, 113, 114, 116, 117, 119, 118, 121, 123, 136,
                                   137, 125, 126, 127, 128, 130, 131, 134, 135, 111};
  for (int id : kFixed) tbMarkMnemonic(used, tbDlgText(dialog, id, 80));
  // The name label's template text is "%s": the source's table label goes in its place.
  win::SetDlgItemText(dialog, kTbIdNameLabel, tbAssignMnemonic(used, tbInfo(2)).c_str());
  win::SetDlgItemText(dialog, kTbIdDirLabel, tbAssignMnemonic(used, tbInfo(5)).c_str());
  win::SetDlgItemText(dialog, kTbIdDriveLabel, tbAssignMnemonic(used, fileSource ? "Drives:" : "Databases:").c_str());
}

void tbListDrives(win::HWND dialog) {
  win::ShowWindow(win::GetDlgItem(dialog, kTbIdDatabases), win::SW_HIDE);
  win::ShowWindow(win::GetDlgItem(dialog, kTbIdDrives), win::SW_SHOW);
  tbSend(dialog, kTbIdDrives, win::CB_RESETCONTENT);
  // Every mapped drive, found through the drive table: no drive is made current to test it.
  for (uint8_t d = 0; d < 26; ++d) {
    const uint16_t type = dos::GetDriveType(d);
    if (type == 0) continue;
    std::string row = std::string(1, static_cast<char>('a' + d)) + ":";
    if (type == 3) {
      dos::FindData label{};
      const std::string pattern = std::string(1, static_cast<char>('A' + d)) + ":\\*.*";
      if (dos::FindFirst(pattern.c_str(), dos::kAttrVolume, &label) == 0) {
        if ((label.attributes & dos::kAttrVolume) != 0)
          row += utlStrCmpI(label.name, "MS-RAMDR.IVE") == 0 ? std::string(" ms-ramdrive") : " " + std::string(label.name);
        dos::FindClose(&label);
      }
    }
    const auto index = tbSend(dialog, kTbIdDrives, win::CB_ADDSTRING, 0,
                              reinterpret_cast<win::LPARAM>(tbLower(row).c_str()));
    if ('A' + d == gTb.drive) tbSend(dialog, kTbIdDrives, win::CB_SETCURSEL, static_cast<win::WPARAM>(index));
  }
  win::EnableWindow(win::GetDlgItem(dialog, kTbIdDrives), 1);
  win::EnableWindow(win::GetDlgItem(dialog, kTbIdDatabases), 1);
}

void tbListDatabases(win::HWND dialog) {
  win::ShowWindow(win::GetDlgItem(dialog, kTbIdDrives), win::SW_HIDE);
  win::ShowWindow(win::GetDlgItem(dialog, kTbIdDatabases), win::SW_SHOW);
  tbSend(dialog, kTbIdDatabases, win::CB_RESETCONTENT);
  tbListNames("", "", 0x80, [&](const char* first, const char*) {
    const auto count = static_cast<uint16_t>(tbSend(dialog, kTbIdDatabases, win::CB_GETCOUNT));
    bldInsertSorted(dialog, kTbIdDatabases, 0, count, first, false);
  });
  const std::string current = tbInfo(6);
  auto found = tbSend(dialog, kTbIdDatabases, win::CB_FINDSTRING, static_cast<win::WPARAM>(-1),
                      reinterpret_cast<win::LPARAM>(current.c_str()));
  if (found >= 0) {
    const std::string text = tbComboItem(dialog, kTbIdDatabases, static_cast<int>(found));
    if (text != current) found = -1;
  }
  if (found < 0)
    found = tbSend(dialog, kTbIdDatabases, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(current.c_str()));
  tbSend(dialog, kTbIdDatabases, win::CB_SETCURSEL, static_cast<win::WPARAM>(found));
  CmgConnection* conn = tbConnection();
  const bool databases = conn != nullptr && (conn->flags & kConnDatabases) != 0;
  for (int id : {kTbIdDatabases, kTbIdDrives, kTbIdDriveLabel}) win::EnableWindow(win::GetDlgItem(dialog, id), databases);
}

namespace {

std::string tbItemText(win::HWND dialog, int id, int index, win::UINT getLength, win::UINT getText) {
  const auto length = tbSend(dialog, id, getLength, static_cast<win::WPARAM>(index));
  if (length < 0) return "";
  std::vector<char> text(static_cast<size_t>(length) + 1);
  tbSend(dialog, id, getText, static_cast<win::WPARAM>(index), reinterpret_cast<win::LPARAM>(text.data()));
  return text.data();
}

}  // namespace

std::string tbComboItem(win::HWND dialog, int id, int index) {
  return tbItemText(dialog, id, index, win::CB_GETLBTEXTLEN, win::CB_GETLBTEXT);
}

std::string tbListItem(win::HWND dialog, int id, int index) {
  return tbItemText(dialog, id, index, win::LB_GETTEXTLEN, win::LB_GETTEXT);
}

void tbListDirectories(win::HWND dialog, const std::string& pattern, const char* select) {
  (void)pattern;
  const win::HCURSOR cursor = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  tbRedraw(dialog, kTbIdDirs, false);
  tbSend(dialog, kTbIdDirs, win::LB_RESETCONTENT);
  gTb.pathRows = 0;
  if (gTb.fileSource) {
    const std::string location = tbLocation();
    bldSetPathText(dialog, tbLower(location).c_str(), kTbIdPath, true);
    const std::string driveRow = std::string(1, static_cast<char>(std::tolower(gTb.drive))) + ":\\";
    tbSend(dialog, kTbIdDirs, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(driveRow.c_str()));
    gTb.pathRows = 1;
    size_t start = 0;
    while (start < gTb.directory.size()) {
      size_t end = gTb.directory.find('\\', start);
      if (end == std::string::npos) end = gTb.directory.size();
      const std::string part = tbLower(gTb.directory.substr(start, end - start));
      if (!part.empty()) {
        tbSend(dialog, kTbIdDirs, win::LB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(part.c_str()));
        ++gTb.pathRows;
      }
      start = end + 1;
    }
    tbFind("*.*", true, [&](const std::string& name) {
      const auto count = static_cast<uint16_t>(tbSend(dialog, kTbIdDirs, win::LB_GETCOUNT) - gTb.pathRows);
      bldInsertSorted(dialog, kTbIdDirs, gTb.pathRows, count, name.c_str(), true);
    });
  } else {
    win::SetDlgItemText(dialog, kTbIdPath, tbInfo(8).c_str());
    tbListNames(tbInfo(7), "", tbKindWord(), [&](const char* first, const char*) {
      const auto count = static_cast<uint16_t>(tbSend(dialog, kTbIdDirs, win::LB_GETCOUNT));
      bldInsertSorted(dialog, kTbIdDirs, 0, count, first, true);
    });
  }
  if (select != nullptr) {
    const auto found = tbSend(dialog, kTbIdDirs, win::LB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                              reinterpret_cast<win::LPARAM>(select));
    if (found >= 0) tbSend(dialog, kTbIdDirs, win::LB_SETCURSEL, static_cast<win::WPARAM>(found));
  }
  tbRedraw(dialog, kTbIdDirs, true);
  win::SetCursor(cursor);
}

void tbListFiles(win::HWND dialog, const std::string& pattern) {
  const win::HCURSOR cursor = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  tbRedraw(dialog, kTbIdFiles, false);
  tbSend(dialog, kTbIdFiles, win::LB_RESETCONTENT);
  auto insert = [&](const std::string& name) {
    const auto count = static_cast<uint16_t>(tbSend(dialog, kTbIdFiles, win::LB_GETCOUNT));
    bldInsertSorted(dialog, kTbIdFiles, 0, count, name.c_str(), true);
  };
  if (gTb.fileSource) {
    for (const std::string& p : tbPatterns(pattern)) tbFind(p, false, insert);
  } else {
    tbListNames(tbInfo(7), pattern, tbKindWord(), [&](const char*, const char* second) {
      if (second[0] != '\0') insert(second);
    });
  }
  tbRedraw(dialog, kTbIdFiles, true);
  win::SetCursor(cursor);
}

std::string tbDefaultPattern() {
  const std::string extensions = tbLower(tbInfo(14));
  return extensions.empty() ? "*" : "*." + extensions;
}

void tbRefresh(win::HWND dialog, const char* select) {
  if (gTb.name.empty()) gTb.name = tbDefaultPattern();
  if (gTb.fileSource) gTb.name = tbLower(gTb.name);
  win::SetDlgItemText(dialog, kTbIdName, gTb.name.c_str());
  tbListDirectories(dialog, gTb.name, select);
  tbListFiles(dialog, gTb.name);
  win::EnableWindow(win::GetDlgItem(dialog, kTbIdAdd), tbSend(dialog, kTbIdFiles, win::LB_GETCURSEL) >= 0);
  tbSend(dialog, kTbIdName, win::EM_SETSEL, 0, win::MAKELONG(0, 512));
}

void tbListSources(win::HWND dialog) {
  tbSend(dialog, kTbIdSource, win::CB_RESETCONTENT);
  CmgConnection* conn = tbConnection();
  if (conn == nullptr) return;
  if ((bldRun().flags & kSqlBldFlagSourceCombo) != 0) {
    conn->manager->iteration = nullptr;
    std::vector<char> name(kTbListText);
    while (CmgConnection* c = CMGCONNECTIONS(conn->manager, 3)) {
      CMGGETINFO(c, 1, name.data());
      tbSend(dialog, kTbIdSource, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.data()));
    }
    CMGGETINFO(CMGGETCURRENT(conn->manager), 1, name.data());
    tbSend(dialog, kTbIdSource, win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(name.data()));
  } else {
    const std::string name = tbInfo(1);
    tbSend(dialog, kTbIdSource, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name.c_str()));
    tbSend(dialog, kTbIdSource, win::CB_SETCURSEL, 0);
  }
}

// The dialog's location starts at the connection's: for a file source the DOS current drive and
// folder (read whole from DOS; the manager's info items cut them at 80 characters).
void tbTakeLocation() {
  gTb.drive = static_cast<char>('A' + dos::GetCurrentDrive());
  std::vector<char> folder(4096);
  std::string directory;
  if (dos::GetCurrentDirectory(0, folder.data(), folder.size()) == 0) directory = folder.data();
  while (!directory.empty() && directory.front() == '\\') directory.erase(0, 1);
  while (!directory.empty() && directory.back() == '\\') directory.pop_back();
  gTb.directory = directory;
}

namespace {

bool tbDriveReachable(char letter) {
  if (letter < 'A' || letter > 'Z' || dos::GetDriveType(static_cast<uint8_t>(letter - 'A')) == 0) return false;
  const std::string root = std::string(1, letter) + ":\\";
  return utlPathKind(root.c_str()) == kUtlPathDirectory;
}

// The folder the drive's DOS current folder names (read only: nothing is made current).
std::string tbDriveFolder(char letter) {
  std::vector<char> folder(4096);
  if (dos::GetCurrentDirectory(static_cast<uint8_t>(letter - 'A' + 1), folder.data(), folder.size()) != 0) return "";
  std::string directory = folder.data();
  while (!directory.empty() && directory.back() == '\\') directory.pop_back();
  return directory;
}

// The dialog's folder becomes the DOS path (absolute after the drive, or relative to the
// folder), normalised with "." and ".." applied and long names as their aliases.
bool tbEnterFolder(const std::string& path) {
  std::string full = path;
  if (full.empty()) return false;
  if (full.size() < 2 || full[1] != ':') full = full[0] == '\\' ? std::string(1, gTb.drive) + ":" + full : tbLocationSlash() + full;
  std::vector<char> shortPath(full.size() + 260);
  if (dos::GetShortPathName(full.c_str(), shortPath.data(), shortPath.size()) != 0) return false;
  if (utlPathKind(shortPath.data()) != kUtlPathDirectory) return false;
  std::string directory = shortPath.data() + 3;
  while (!directory.empty() && directory.back() == '\\') directory.pop_back();
  gTb.drive = static_cast<char>(std::toupper(static_cast<unsigned char>(shortPath[0])));
  gTb.directory = directory;
  return true;
}

bool tbIsFolder(const std::string& path) {
  if (path.empty()) return false;
  std::string full = path;
  if (full.size() < 2 || full[1] != ':') full = full[0] == '\\' ? std::string(1, gTb.drive) + ":" + full : tbLocationSlash() + full;
  return utlPathKind(full.c_str()) == kUtlPathDirectory;
}

void tbSelectDriveRow(win::HWND dialog, char letter) {
  const std::string prefix = std::string(1, static_cast<char>(std::tolower(letter))) + ":";
  tbSend(dialog, kTbIdDrives, win::CB_SELECTSTRING, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(prefix.c_str()));
}

// The drive or database combo's choice applied.
void tbApplyCombo(win::HWND dialog, int id) {
  if (tbSend(dialog, id, win::CB_GETDROPPEDSTATE) != 0) {
    gTb.comboPending = true;
    return;
  }
  std::string text;
  if (gTb.comboPending) {
    gTb.comboPending = false;
    text = tbDlgText(dialog, id, 80);
    auto found = tbSend(dialog, id, win::CB_FINDSTRING, static_cast<win::WPARAM>(-1), reinterpret_cast<win::LPARAM>(text.c_str()));
    if (found >= 0 && tbComboItem(dialog, id, static_cast<int>(found)) == text) {
      tbSend(dialog, id, win::CB_SETCURSEL, static_cast<win::WPARAM>(found));
    } else if (id == kTbIdDatabases) {
      found = tbSend(dialog, kTbIdDatabases, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text.c_str()));
      tbSend(dialog, kTbIdDatabases, win::CB_SETCURSEL, static_cast<win::WPARAM>(found));
    }
  } else {
    text = tbComboItem(dialog, id, static_cast<int>(tbSend(dialog, id, win::CB_GETCURSEL)));
  }
  if (gTb.fileSource) {
    if (text.size() < 2) return;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    const win::UINT mode = win::SetErrorMode(1);
    while (!tbDriveReachable(letter)) {
      const std::string box = bldLoadText(kTbStrNoDrive, 80) + text.substr(0, 2) + "\\\n\n" + bldLoadText(kTbStrDriveHint, 200);
      const std::string caption = bldLoadText(kTbStrCaption, 80);
      if (win::MessageBox(dialog, box.c_str(), caption.c_str(), win::MB_RETRYCANCEL | win::MB_ICONEXCLAMATION) != win::IDRETRY) {
        tbSelectDriveRow(dialog, gTb.drive);
        win::SetErrorMode(mode);
        return;
      }
    }
    win::SetErrorMode(mode);
    gTb.drive = letter;
    gTb.directory = tbDriveFolder(letter);
  } else {
    std::vector<char> database(text.begin(), text.end());
    database.push_back('\0');
    CMGSETINFO(tbConnection(), 6, database.data());
    tbListDatabases(dialog);
  }
  gTb.name.clear();
  tbRefresh(dialog, nullptr);
}

void tbDirectoryChosen(win::HWND dialog) {
  const auto chosen = tbSend(dialog, kTbIdDirs, win::LB_GETCURSEL);
  if (chosen < 0) return;
  const std::string row = tbListItem(dialog, kTbIdDirs, static_cast<int>(chosen));
  if (gTb.fileSource) {
    std::string path;
    const auto upTo = std::min<win::LRESULT>(chosen, gTb.pathRows);
    for (win::LRESULT i = 0; i < upTo; ++i) {
      path += tbListItem(dialog, kTbIdDirs, static_cast<int>(i));
      if (i > 0) path += '\\';
    }
    path += row;
    if (!tbEnterFolder(path)) return;
    gTb.name.clear();
    tbRefresh(dialog, row.c_str());
  } else {
    std::string name = tbDlgText(dialog, kTbIdName, 80);
    if (!tbWild(name)) {
      name = "*";
      win::SetDlgItemText(dialog, kTbIdName, name.c_str());
    }
    std::vector<char> owner(row.begin(), row.end());
    owner.push_back('\0');
    CMGSETINFO(tbConnection(), 7, owner.data());
    tbListDirectories(dialog, name, nullptr);
    win::SetDlgItemText(dialog, kTbIdPath, row.c_str());
    tbListFiles(dialog, name);
  }
}

// Enter in the name edit, file source: a pattern, a folder or a drive moves the dialog there.
void tbNavigate(win::HWND dialog, std::string text) {
  bool moved = false;
  if (text.size() >= 2 && text[1] == ':') {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (tbDriveReachable(letter)) {
      gTb.drive = letter;
      gTb.directory = tbDriveFolder(letter);
      tbSelectDriveRow(dialog, letter);
      text = text.substr(2);
    } else {
      // No such drive: back to the current one, at its root, with the default pattern.
      tbSelectDriveRow(dialog, gTb.drive);
      gTb.directory.clear();
      text = tbDefaultPattern();
      win::SetDlgItemText(dialog, kTbIdName, text.c_str());
    }
    moved = true;
  }
  std::string folder, rest = text;
  if (tbIsFolder(text)) {
    folder = text;
    rest.clear();
  } else if (const size_t slash = text.rfind('\\'); slash != std::string::npos) {
    folder = text.substr(0, slash + 1);
    rest = text.substr(slash + 1);
  }
  if (!folder.empty()) {
    if (tbEnterFolder(folder)) moved = true;
  } else if (moved) {
    gTb.directory.clear();
  }
  gTb.name = rest;
  if (moved) {
    tbRefresh(dialog, nullptr);
  } else {
    if (gTb.name.empty()) gTb.name = tbDefaultPattern();
    win::SetDlgItemText(dialog, kTbIdName, gTb.name.c_str());
    tbListDirectories(dialog, gTb.name, nullptr);
    tbListFiles(dialog, gTb.name);
  }
}

void tbEnter(win::HWND dialog) {
  const win::HWND focus = win::GetFocus();
  const win::HWND dirs = win::GetDlgItem(dialog, kTbIdDirs);
  const int comboId = gTb.fileSource ? kTbIdDrives : kTbIdDatabases;
  const win::HWND combo = win::GetDlgItem(dialog, comboId);
  if (focus != nullptr && focus == dirs) {
    tbDirectoryChosen(dialog);
    return;
  }
  if (focus != nullptr && (focus == combo || win::GetParent(focus) == combo)) {
    tbSend(dialog, comboId, win::CB_SHOWDROPDOWN, 0);
    tbApplyCombo(dialog, comboId);
    return;
  }
  const std::string text = tbDlgText(dialog, kTbIdName, 80);
  if (text.empty()) return;
  std::string entry;
  if (gTb.fileSource) {
    if (tbWild(text) || tbIsFolder(text)) {
      tbNavigate(dialog, text);
      return;
    }
    if (text.size() >= 2 && text[1] == ':')
      entry = text;
    else if (text[0] == '\\')
      entry = std::string(1, gTb.drive) + ":" + text;
    else
      entry = tbLocationSlash() + text;
    char* upper = entry.data();
    win::AnsiUpper(upper);
  } else {
    if (tbWild(text)) {
      const std::string pattern = tbRewrite(12, text);
      tbListDirectories(dialog, pattern, nullptr);
      tbListFiles(dialog, pattern);
      return;
    }
    const bool listed = tbSend(dialog, kTbIdFiles, win::LB_SELECTSTRING, static_cast<win::WPARAM>(-1),
                               reinterpret_cast<win::LPARAM>(text.c_str())) >= 0;
    entry = tbRewrite(11, listed ? tbRewrite(10, text) : text);
  }
  tbInsertTyped(dialog, entry);
}

void tbSourceChanged(win::HWND dialog) {
  const std::string text = tbComboItem(dialog, kTbIdSource, static_cast<int>(tbSend(dialog, kTbIdSource, win::CB_GETCURSEL)));
  if (text.empty() || text == tbInfo(1)) return;
  CmgConnection* conn = tbConnection();
  CmgConnection* chosen = CMGCONFROMSTRING(conn->manager, 0, text.c_str());
  if (chosen == nullptr) return;
  BldRunState& run = bldRun();
  run.connection = chosen;
  CMGSETCURRENT(chosen->manager, chosen);
  if (chosen->driver == nullptr) CMGCONNECT(chosen, nullptr, 0);
  // Tables chosen from now on are read through the new source, with its dialect.
  if (run.builder != nullptr) run.builder->SetConnection(chosen);
  gTb.fileSource = !tbInfo(14).empty();
  gTb.name = tbDefaultPattern();
  if (gTb.fileSource) tbTakeLocation();
  tbSetMode(dialog);
  tbSetLabels(dialog, gTb.fileSource);
  if (gTb.fileSource)
    tbListDrives(dialog);
  else
    tbListDatabases(dialog);
  tbResetLists(dialog, false);
  tbRefresh(dialog, nullptr);
}

void tbDrawItem(win::HWND dialog, const win::DRAWITEMSTRUCT& item) {
  if (item.itemID == 0xFFFF) {
    if ((item.itemAction & win::ODA_FOCUS) != 0) win::DrawFocusRect(item.hDC, &item.rcItem);
    return;
  }
  const bool dirs = item.CtlID == static_cast<win::UINT>(kTbIdDirs);
  const std::string text = dirs ? tbListItem(dialog, kTbIdDirs, static_cast<int>(item.itemID))
                                : tbComboItem(dialog, kTbIdDrives, static_cast<int>(item.itemID));
  const bool selected = (item.itemState & win::ODS_SELECTED) != 0;
  const win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(selected ? win::COLOR_HIGHLIGHT : win::COLOR_WINDOW));
  win::FillRect(item.hDC, &item.rcItem, brush);
  win::DeleteObject(brush);
  const win::COLORREF textBefore = win::SetTextColor(item.hDC, win::GetSysColor(selected ? win::COLOR_HIGHLIGHTTEXT : win::COLOR_WINDOWTEXT));
  const int modeBefore = win::SetBkMode(item.hDC, win::TRANSPARENT);
  int left = item.rcItem.left + kTbIndent;
  const char* icon = nullptr;
  const int row = static_cast<int>(item.itemID);
  if (dirs && gTb.fileSource) {
    left += kTbIndent * std::min(row, static_cast<int>(gTb.pathRows));
    icon = row + 1 < gTb.pathRows ? "SQLBLD_FO_FOLDER3" : row + 1 == gTb.pathRows ? "SQLBLD_FO_FOLDER4" : "SQLBLD_FO_FOLDER";
  } else if (dirs) {
    icon = text == tbInfo(7) ? "SQLBLD_FO_FOLDER3" : "SQLBLD_FO_FOLDER";
  } else if (gTb.fileSource && text.size() >= 2) {
    switch (dos::GetDriveType(static_cast<uint8_t>(std::tolower(static_cast<unsigned char>(text[0])) - 'a'))) {
      case 3:
        icon = text.find("ms-ramdrive") != std::string::npos ? "SQLBLD_FO_RAM" : "SQLBLD_FO_HARD";
        break;
      case 2:
        icon = "SQLBLD_FO_FLOPPY";
        break;
      case 4:
        icon = "SQLBLD_FO_NET";
        break;
      default:
        icon = "SQLBLD_FO_RAM";
        break;
    }
  }
  if (icon != nullptr) win::DrawIcon(item.hDC, left, item.rcItem.top, win::LoadIcon(bldRun().instance, icon));
  win::RECT place = item.rcItem;
  place.left = left + kTbIconRoom;
  win::DrawText(item.hDC, text.c_str(), -1, &place, 0);
  win::SetTextColor(item.hDC, textBefore);
  win::SetBkMode(item.hDC, modeBefore);
  if ((item.itemState & win::ODS_FOCUS) != 0) win::DrawFocusRect(item.hDC, &item.rcItem);
}

void tbMeasureItem(win::MEASUREITEMSTRUCT& item) {
  if (gTb.fileSource) {
    item.itemHeight = kTbRowHeight;
    return;
  }
  const win::HDC dc = win::GetDC(nullptr);
  const win::HGDIOBJ before = win::SelectObject(dc, static_cast<win::HGDIOBJ>(bldRun().builder->Font()));
  win::SIZE size{};
  win::GetTextExtentPoint(dc, "A", 1, &size);
  win::SelectObject(dc, before);
  win::ReleaseDC(nullptr, dc);
  item.itemHeight = static_cast<win::UINT>(size.cy);
}

void tbInit(win::HWND dialog) {
  QueryBuilder& builder = *bldRun().builder;
  gTb = TbState{};
  gTb.connectionAtOpen = tbConnection();
  const BldRunState& run = bldRun();
  bldCenterWindow(run.window != nullptr ? run.window : run.owner, dialog);
  gTb.fileSource = builder.Env().FileSource();
  tbTakeLocation();
  tbSetMode(dialog);
  tbSend(dialog, kTbIdName, win::EM_LIMITTEXT, 79);
  tbListSources(dialog);
  if ((run.flags & kSqlBldFlagSourceCombo) == 0) {
    win::EnableWindow(win::GetDlgItem(dialog, kTbIdSourceLabel), 0);
    win::EnableWindow(win::GetDlgItem(dialog, kTbIdSource), 0);
  }
  tbSetLabels(dialog, gTb.fileSource);
  if (gTb.fileSource)
    tbListDrives(dialog);
  else
    tbListDatabases(dialog);
  tbResetLists(dialog, true);
  const int focus = (run.flags & kSqlBldFlagSourceCombo) != 0 || run.startView == 1 ? kTbIdName : kTbIdExpression;
  win::PostMessage(dialog, win::WM_NEXTDLGCTL, reinterpret_cast<win::WPARAM>(win::GetDlgItem(dialog, focus)), 1);
  tbRefresh(dialog, nullptr);
}

void tbFilesCommand(win::HWND dialog, win::UINT code) {
  const bool current = tbSend(dialog, kTbIdFiles, win::LB_GETCURSEL) >= 0;
  win::EnableWindow(win::GetDlgItem(dialog, kTbIdAdd), current);
  if (code == win::LBN_SELCHANGE && current) {
    win::SetDlgItemText(dialog, kTbIdName,
                        tbListItem(dialog, kTbIdFiles, static_cast<int>(tbSend(dialog, kTbIdFiles, win::LB_GETCURSEL))).c_str());
  } else if (code == win::LBN_DBLCLK) {
    tbAddChosen(dialog);
  }
}

void tbComboCommand(win::HWND dialog, int id, win::UINT code) {
  if (code == win::CBN_EDITUPDATE) {
    gTb.comboPending = true;
  } else if (code == win::CBN_SETFOCUS) {
    tbSend(dialog, kTbIdDirs, win::LB_SETCURSEL, static_cast<win::WPARAM>(-1));
  } else if (code == win::CBN_SELCHANGE || (code == win::CBN_KILLFOCUS && gTb.comboPending)) {
    tbApplyCombo(dialog, id);
  }
}

}  // namespace

int bldTablesDialog(QueryBuilder& builder, uint16_t) {
  return win::DialogBox(bldRun().instance, kBldTablesDialog, builder.Window(), &FILEDLGPROC) == 1 ? 1 : 0;
}

ZB_EXPORT win::BOOL FILEDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  // A dialog ended from outside (EndDialog by its owner) still frees its lists.
  if (message == win::WM_DESTROY) {
    tbRelease();
    return 0;
  }
  if (bldRun().builder == nullptr) return 0;
  switch (message) {
    case win::WM_INITDIALOG:
      tbInit(dialog);
      return 1;
    case win::WM_MEASUREITEM:
      tbMeasureItem(*reinterpret_cast<win::MEASUREITEMSTRUCT*>(lParam));
      return 1;
    case win::WM_DRAWITEM:
      tbDrawItem(dialog, *reinterpret_cast<const win::DRAWITEMSTRUCT*>(lParam));
      return 1;
    case win::WM_CLOSE:
      win::SendMessage(dialog, win::WM_COMMAND, win::IDCANCEL, 0);
      return 1;
    case win::WM_CUT:
    case win::WM_COPY:
    case win::WM_PASTE:
      win::SendDlgItemMessage(dialog, kTbIdExpression, message, wParam, lParam);
      return 1;
    case win::WM_COMMAND:
      break;
    default:
      return 0;
  }
  const int id = static_cast<int>(win::GET_WM_COMMAND_ID(wParam));
  const win::UINT code = win::GET_WM_COMMAND_CMD(wParam);
  switch (id) {
    case win::IDOK:
      tbEnter(dialog);
      return 1;
    case kTbIdSource:
      if (code == win::CBN_SELCHANGE) tbSourceChanged(dialog);
      return 1;
    case kTbIdDrives:
    case kTbIdDatabases:
      tbComboCommand(dialog, id, code);
      return 1;
    case kTbIdDirs:
      if (code == win::LBN_DBLCLK) tbDirectoryChosen(dialog);
      return 1;
    case kTbIdFiles:
      tbFilesCommand(dialog, code);
      return 1;
    case kTbIdAdd:
      tbAddChosen(dialog);
      return 1;
    default:
      return tbSelectedCommand(dialog, id, code) ? 1 : 0;
  }
}
