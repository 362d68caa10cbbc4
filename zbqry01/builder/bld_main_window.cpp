// The main window "ZBSQLBLDWIN": its class, menu handling, status texts of the menu items, the
// close prompt and the commands of the menu.
#include <string>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_editor_host.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/bld_main_window.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/include/zbqry01.h"

namespace {

// Runs the builder's frame window from class registration to destruction. WM_CREATE makes the
// QueryBuilder and stores it in the run state that bldRun() returns; the menu functions and the
// window procedure fetch it from there and cope with null. Menu ids are turned into builder calls,
// while highlighting an item sets the help context and status text. WM_CLOSE may be refused or put
// off; once accepted it leads through DestroyWindow to WM_DESTROY, which deletes the builder and
// ends the message loop.
constexpr uint16_t kMainStrQueryChanged = 10062;
constexpr uint16_t kMainStrReady = 10051;
// Popup positions as they stand with the View menu present; bldInitMenuPopup shifts the index when
// it was removed.
constexpr int kMainPopupView = 0;
constexpr int kMainPopupQuery = 1;
constexpr int kMainPopupPreferences = 2;

// Menu commands beyond the builder's own (1 to 11 are its commands 0 to 10).
constexpr win::UINT kMainCmdValidate = 12;
constexpr win::UINT kMainCmdLargeIcons = 13;
constexpr win::UINT kMainCmdSampleValues = 14;
constexpr win::UINT kMainCmdHelp = 15;

struct MainMenuItemInfo {
  win::UINT command;
  uint16_t status;
  uint16_t help;
};
// Searched by command, not indexed. The status numbers have gaps (command 10 has 10040, command 11
// has 10042), so they cannot be computed from the command.
constexpr MainMenuItemInfo kMainMenuItems[] = {
    {1, 10030, 200},  {2, 10032, 200},  {3, 10033, 201},  {4, 10034, 202},  {5, 10035, 203},
    {6, 10036, 204},  {7, 10037, 205},  {8, 10038, 206},  {9, 10039, 207},  {10, 10040, 208},
    {11, 10042, 209}, {12, 10052, 210}, {13, 10053, 211}, {14, 10061, 212}, {15, 10051, 200},
};

void mainEnable(win::HMENU menu, win::UINT item, bool on) {
  win::EnableMenuItem(menu, item, win::MF_BYCOMMAND | (on ? win::MF_ENABLED : win::MF_GRAYED | win::MF_DISABLED));
}

void mainCheck(win::HMENU menu, win::UINT item, bool on) {
  win::CheckMenuItem(menu, item, win::MF_BYCOMMAND | (on ? win::MF_CHECKED : win::MF_UNCHECKED));
}

bool mainHasViewMenu() { return (bldRunOptions() & kSqlBldOptViewMenu) != 0; }

// Returns 0 whether or not the builder came out valid, so the window is still created; a failed
// start shows only as a null run.builder.
win::LRESULT mainCreate(win::HWND window) {
  BldRunState& run = bldRun();
  bldCenterWindow(run.owner, window);
  if (!mainHasViewMenu()) bldRemoveViewMenu(window);
  auto* builder = new QueryBuilder(window);
  if (builder != nullptr && !builder->Valid()) {
    delete builder;
    builder = nullptr;
  }
  run.builder = builder;
  if (builder != nullptr) {
    // The owners are disabled only once a valid builder exists; mainClose enables them again.
    bldEnableOwnerChain(false);
    run.appActive = true;
  }
  return 0;
}

// The window goes only if DestroyWindow is reached. A busy builder, Cancel or an unsuccessful save
// returns earlier and leaves it open.
win::LRESULT mainClose(win::HWND window) {
  BldRunState& run = bldRun();
  QueryBuilder* builder = run.builder;
  if (builder != nullptr && builder->Busy()) {
    builder->DeferClose();
    return 1;
  }
  if (builder != nullptr && builder->Modified()) {
    std::string caption = bldLoadText(kStrBuilderCaption, 40);
    if (caption.empty()) caption = "Zorbel SQL Builder";
    const std::string text = bldLoadText(kMainStrQueryChanged, 255);
    const int answer = win::MessageBox(window, text.c_str(), caption.c_str(), win::MB_YESNOCANCEL);
    // MessageBox returns 0 when it could not be shown; treating that as Cancel keeps the unsaved
    // query.
    if (answer == win::IDCANCEL || answer == 0) return 1;
    if (answer == win::IDNO) run.result = 0;
    if (answer == win::IDYES && builder->SaveAndExit() == 0) return 1;
  }
  // The owners must be enabled before the window is destroyed: a disabled window cannot take the
  // focus, and Windows would activate some other window instead.
  bldEnableOwnerChain(true);
  win::SetFocus(run.owner);
  win::DestroyWindow(window);
  return 1;
}

void mainCommand(win::UINT id) {
  QueryBuilder* builder = bldRun().builder;
  if (builder == nullptr) return;
  // Menu ids start at 1 and builder commands at 0, so item 3 runs command 2.
  if (id >= 1 && id <= 11) {
    builder->RunCommand(static_cast<uint16_t>(id - 1));
  } else if (id == kMainCmdValidate) {
    builder->ToggleValidate();
  } else if (id == kMainCmdLargeIcons) {
    builder->ToggleToolbarSize();
  } else if (id == kMainCmdSampleValues) {
    builder->ToggleSampleValues();
  } else if (id == kMainCmdHelp) {
    bldHelpAtContext();
  }
}

}  // namespace

int bldLibMain() {
  win::WNDCLASS wc{};
  wc.style = win::CS_OWNDC | win::CS_DBLCLKS;
  wc.lpfnWndProc = &ZBSQLBLDWNDPROC;
  wc.hInstance = bldInstance();
  // Win32 takes a system colour as a class brush only with 1 added, which keeps colour 0 apart
  // from a null brush.
  wc.hbrBackground = static_cast<win::HBRUSH>(win::COLOR_WINDOW + 1);
  wc.lpszClassName = kBldMainClass;
  // A class left registered by an earlier opening stays as it is.
  win::RegisterClass(&wc);
  bldRegisterBarsAndEditor(bldInstance());
  return 1;
}

// Works by position, so a second call would delete the popup that moved up to place 0. The bar
// must be redrawn explicitly after the change.
void bldRemoveViewMenu(win::HWND window) {
  win::DeleteMenu(win::GetMenu(window), 0, win::MF_BYPOSITION);
  win::DrawMenuBar(window);
}

void bldInitMenuPopup(win::HMENU menu, int index) {
  QueryBuilder* builder = bldRun().builder;
  if (builder == nullptr) return;
  // Without the View menu Windows reports the Query popup as 0; adding one gives 1, which matches
  // kMainPopupQuery again.
  if (!mainHasViewMenu()) ++index;
  const bool understood = builder->Understood();
  const QueryModel& model = builder->Model();
  if (index == kMainPopupView) {
    mainEnable(menu, 1, understood);
  } else if (index == kMainPopupQuery) {
    for (win::UINT item : {3u, 5u, 6u, 7u, 8u}) mainEnable(menu, item, understood);
    mainEnable(menu, 4, understood && builder->JoinsAllowed());
    // Either clause is enough: a query with a having condition but no grouping column still gets
    // the item.
    mainEnable(menu, 9, understood && (model.groupBy.Count() > 0 || model.having.Count() > 0));
    mainEnable(menu, 10, true);
    mainEnable(menu, 11, true);
  } else if (index == kMainPopupPreferences) {
    mainCheck(menu, kMainCmdValidate, builder->Validate());
    mainCheck(menu, kMainCmdLargeIcons, builder->LargeIcons());
    mainCheck(menu, kMainCmdSampleValues, builder->SampleValues());
  }
}

// An item that is not in the table keeps the ready text and the default help. The help context is
// stored even when there is no builder to show a status.
void bldMenuSelect(win::UINT item) {
  BldRunState& run = bldRun();
  uint16_t status = kMainStrReady;
  uint16_t help = kHelpDefault;
  for (const MainMenuItemInfo& info : kMainMenuItems)
    if (info.command == item) {
      status = info.status;
      help = info.help;
    }
  run.helpContext = help;
  if (run.builder == nullptr) return;
  std::string text = bldLoadText(status, 80);
  run.builder->SetStatusText(text.empty() ? nullptr : text.c_str());
}

ZB_EXPORT win::LRESULT ZBSQLBLDWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                       win::LPARAM lParam) noexcept {
  BldRunState& run = bldRun();
  switch (message) {
    case win::WM_CREATE:
      return mainCreate(window);
    case win::WM_DESTROY:
      if (run.builder != nullptr && run.builder->Window() == window) {
        QueryBuilder* builder = run.builder;
        // Cleared before the delete, so that a message arriving while the builder is torn down
        // finds null and not a half-destroyed object.
        run.builder = nullptr;
        delete builder;
      }
      win::PostQuitMessage(0);
      return 0;
    case win::WM_CLOSE:
      return mainClose(window);
    case win::WM_ACTIVATEAPP:
      run.appActive = wParam != 0;
      return 0;
    case win::WM_COMMAND:
      mainCommand(win::GET_WM_COMMAND_ID(wParam));
      return 0;
    case win::WM_INITMENUPOPUP:
      bldInitMenuPopup(reinterpret_cast<win::HMENU>(wParam), static_cast<int>(win::LOWORD(static_cast<uintptr_t>(lParam))));
      return 0;
    case win::WM_MENUSELECT:
      bldMenuSelect(win::LOWORD(wParam));
      return 0;
    case win::WM_ENTERIDLE:
      // An open menu runs its own message loop, so F1 is polled here while it idles; the high bit
      // of the key state means the key is down.
      if (wParam == win::MSGF_MENU && (win::GetKeyState(win::VK_F1) & 0x8000) != 0) bldHelpAtContext();
      return 0;
    case win::WM_MOUSEMOVE:
      if (run.builder != nullptr) run.builder->SetStatusText(nullptr);
      return 0;
    case win::WM_SIZE:
      bldMainBarsResize();
      return 0;
    default:
      return win::DefWindowProc(window, message, wParam, lParam);
  }
}
