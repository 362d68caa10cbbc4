// The builder's run state: the one set of values a run of ZBSQLBLD works with (its arguments, its
// result, the help state and the controller object). One run at a time: a second call while a run
// is going on is refused. bldLibMain is the library's start-up: it registers the window classes
// (again at every opening of the library; a class already there stays).
#pragma once

#include <cstdint>

#include "platform/user/user.h"
#include "zmutl01/include/zb_cmg.h"

class QueryBuilder;

// Help contexts of the builder's dialogs and menus.
constexpr uint16_t kHelpDefault = 200;
constexpr uint16_t kHelpTables = 201;
constexpr uint16_t kHelpJoins = 202;
constexpr uint16_t kHelpSelect = 203;
constexpr uint16_t kHelpSort = 204;
constexpr uint16_t kHelpWhere = 205;
constexpr uint16_t kHelpGroup = 206;
constexpr uint16_t kHelpHaving = 207;
constexpr uint16_t kHelpText = 208;
constexpr uint16_t kHelpParameters = 213;

struct BldRunState {
  bool inUse = false;
  int16_t result = 0;
  bool appActive = false;
  uint16_t helpContext = kHelpDefault;
  // The message filter installed by the entry or a dialog; null when none.
  win::HOOKPROC hook = nullptr;
  win::HOOKPROC nextHook = nullptr;
  win::HINSTANCE instance = nullptr;
  CmgConnection* connection = nullptr;
  MemPool pool = nullptr;
  win::HWND owner = nullptr;
  const char* sqlIn = nullptr;
  const void* paramsIn = nullptr;
  char** sqlOut = nullptr;
  void** paramsOut = nullptr;
  uint16_t flags = 0;
  uint16_t* options = nullptr;
  uint16_t startView = 0;
  QueryBuilder* builder = nullptr;
  // The builder's window (the main window; in dialog-only mode the caller's owner window) and its
  // status line, while a builder object exists.
  win::HWND window = nullptr;
  void (*status)(const char* text) = nullptr;
  win::HACCEL accelerators = nullptr;
};

BldRunState& bldRun();
// The options word as the caller passed it (0 without one).
uint16_t bldRunOptions();

// The running builder's status line: the text, or "Ready" for null; nothing outside a run.
void bldSetStatusText(const char* text);

// Registers the library's window classes under its instance; 1.
int bldLibMain();
win::HINSTANCE bldInstance();

// Class names and the main window's menu.
inline constexpr const char* kBldMainClass = "ZBSQLBLDWIN";
inline constexpr const char* kBldMenuName = "SQLBLD_MENU";
inline constexpr const char* kBldAccelName = "ZBSQL";
