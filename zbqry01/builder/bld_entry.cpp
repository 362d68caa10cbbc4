// ZBSQLBLD: one run of the builder. Window mode shows the main window and runs its message loop
// until the window is gone; dialog-only mode runs one clause dialog over the caller's window.
#include <string>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_memory.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/include/zbqry01.h"

namespace {

constexpr uint16_t kEntryMsgActive = 9079;
// System menu commands the main window does without (the platform's own menu has only Close).
constexpr win::UINT kEntryScSize = 0xF000;
constexpr win::UINT kEntryScMinimize = 0xF020;
constexpr win::UINT kEntryScMaximize = 0xF030;
constexpr win::UINT kEntryScRestore = 0xF120;


// The run state of a run that ends, but for what lives across runs (the in-use flag is the
// caller's to clear).
void entryClearRun() {
  BldRunState& run = bldRun();
  const bool inUse = run.inUse;
  run = BldRunState{};
  run.inUse = inUse;
}

bool entryDialogView(uint16_t view) { return view >= 1 && view <= 8; }

int16_t entryDialogOnly() {
  BldRunState& run = bldRun();
  auto* builder = new QueryBuilder(run.owner);
  if (builder != nullptr && !builder->Valid()) {
    delete builder;
    builder = nullptr;
  }
  if (builder == nullptr) {
    win::SetFocus(run.owner);
    return 0;
  }
  run.builder = builder;
  run.appActive = true;
  builder->Start();
  run.builder = nullptr;
  delete builder;
  return run.result;
}

int16_t entryWindowMode() {
  BldRunState& run = bldRun();
  const win::HDC dc = win::GetDC(run.owner);
  const uint32_t dpiX = static_cast<uint32_t>(win::GetDeviceCaps(dc, win::LOGPIXELSX));
  const uint32_t dpiY = static_cast<uint32_t>(win::GetDeviceCaps(dc, win::LOGPIXELSY));
  win::ReleaseDC(run.owner, dc);
  const win::HMENU menu = win::LoadMenu(run.instance, kBldMenuName);
  const int width = static_cast<int>(530u * dpiX / 96u);
  const int height = static_cast<int>(400u * dpiY / 96u);
  const win::HWND window = win::CreateWindow(kBldMainClass, "", win::WS_OVERLAPPED | win::WS_CAPTION | win::WS_SYSMENU,
                                             win::CW_USEDEFAULT, 0, width, height, run.owner, menu, run.instance,
                                             nullptr);
  if (window == nullptr || run.builder == nullptr) {
    bldEnableOwnerChain(true);
    win::SetFocus(run.owner);
    if (window != nullptr)
      win::DestroyWindow(window);
    else if (menu != nullptr)
      win::DestroyMenu(menu);
    return 0;
  }
  if (const win::HMENU system = win::GetSystemMenu(window, false)) {
    for (win::UINT item : {kEntryScRestore, kEntryScSize, kEntryScMinimize, kEntryScMaximize})
      win::DeleteMenu(system, item, win::MF_BYCOMMAND);
  }
  if (run.builder->Start() != 0) {
    win::ShowWindow(window, win::SW_SHOWNORMAL);
    win::UpdateWindow(window);
  }
  win::MSG msg;
  while (win::GetMessage(&msg, nullptr, 0, 0)) {
    if (run.accelerators != nullptr && win::IsWindow(window) &&
        win::TranslateAccelerator(window, run.accelerators, &msg))
      continue;
    if (run.builder == nullptr) continue;
    const win::HWND overview = run.builder->Overview();
    if (overview != nullptr && win::IsDialogMessage(overview, &msg)) continue;
    win::TranslateMessage(&msg);
    win::DispatchMessage(&msg);
  }
  // A loop ended by anything but the window's own WM_QUIT leaves the window to go now.
  if (win::IsWindow(window)) {
    bldEnableOwnerChain(true);
    win::DestroyWindow(window);
  }
  return run.result;
}

}  // namespace


ZB_EXPORT int16_t ZBSQLBLD(CmgConnection* connection, MemPool pool, win::HWND owner, const char* sql,
                           const void* params, char** sqlOut, void** paramsOut, uint16_t flags,
                           uint16_t* options, uint16_t startView) noexcept {
  BldRunState& run = bldRun();
  if (run.inUse) {
    const std::string text = bldLoadText(kEntryMsgActive, 80);
    win::MessageBox(owner, text.c_str(), nullptr, win::MB_ICONEXCLAMATION);
    return 0;
  }
  entryClearRun();
  run.inUse = true;
  int16_t result = 0;
  // The pool first: from here on every allocation of the library is the caller's.
  if (bldEnterRun(pool)) {
    bldLibMain();
    run.instance = bldInstance();
    run.pool = pool;
    run.owner = owner;
    const bool installed = bldInstallHelpHook(kHelpDefault) != 0;
    if (connection != nullptr) {
      run.connection = connection;
      run.sqlIn = sql;
      run.paramsIn = params;
      run.sqlOut = sqlOut;
      run.paramsOut = paramsOut;
      run.flags = flags;
      run.options = options;
      run.startView = startView;
      run.accelerators = win::LoadAccelerators(run.instance, kBldAccelName);
      if ((run.flags & kSqlBldFlagDialogOnly) != 0 && !entryDialogView(startView))
        run.flags &= static_cast<uint16_t>(~kSqlBldFlagDialogOnly);
      result = (run.flags & kSqlBldFlagDialogOnly) != 0 ? entryDialogOnly() : entryWindowMode();
    }
    if (installed) bldRemoveHelpHook();
  }
  entryClearRun();
  run.inUse = false;
  return result;
}
