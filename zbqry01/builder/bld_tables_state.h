// What the two halves of the tables dialog share: the one dialog's state and the routines each
// half offers the other.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zmutl01/include/zb_cmg.h"

class McList;
class TableList;
class TableItem;

struct TbState {
  bool fileSource = false;
  uint16_t pathRows = 0;
  bool comboPending = false;
  CmgConnection* connectionAtOpen = nullptr;
  bool tablesChanged = false;
  // The dialog's own location: drive letter (upper case) and folder without leading or trailing
  // backslash, as DOS names it.
  char drive = 'C';
  std::string directory;
  std::string name;  // the name text
  McList* selected = nullptr;
  // Display name of each selected row's table (options dialects only), the empty row included.
  std::vector<std::string> aliases;
  bool hasAliases = false;
  TableList* working = nullptr;
  TableItem* current = nullptr;
  int32_t field = 0;
  uint16_t tablesAtStart = 0;
  bool expressionModified = false;
  bool delimiterChanged = false;
  bool parseChanged = false;
};
extern TbState gTb;

inline win::LRESULT tbSend(win::HWND dialog, int id, win::UINT message, win::WPARAM w = 0, win::LPARAM l = 0) {
  return win::SendDlgItemMessage(dialog, id, message, w, l);
}

// Left half.
CmgConnection* tbConnection();
std::string tbInfo(uint16_t item);
std::string tbRewrite(uint16_t item, const std::string& text);
std::string tbLocation();
std::string tbLocationSlash();
std::string tbDlgText(win::HWND dialog, int id, size_t size);
std::string tbComboItem(win::HWND dialog, int id, int index);
std::string tbListItem(win::HWND dialog, int id, int index);
void tbSetLabels(win::HWND dialog, bool fileSource);
void tbListDrives(win::HWND dialog);
void tbListDatabases(win::HWND dialog);
void tbListDirectories(win::HWND dialog, const std::string& pattern, const char* select);
void tbListFiles(win::HWND dialog, const std::string& pattern);
std::string tbDefaultPattern();
void tbRefresh(win::HWND dialog, const char* select);
void tbListSources(win::HWND dialog);
void tbTakeLocation();

// Right half.
bool tbOptionsDialect(uint16_t dialect);
void tbSetMode(win::HWND dialog);
void tbResetLists(win::HWND dialog, bool first);
// A typed table (Enter in the name edit) inserted before the current selected row.
void tbInsertTyped(win::HWND dialog, const std::string& entry);
// "->": the chosen file or table.
void tbAddChosen(win::HWND dialog);
// The lists of the dialog freed (at its end, or when its window goes without one).
void tbRelease();
// The commands of the right half; false for a control it does not handle.
bool tbSelectedCommand(win::HWND dialog, int id, win::UINT code);
