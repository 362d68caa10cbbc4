// The help filters and WinHelp.
#include "zbqry01/builder/bld_help.h"

#include <string>

#include "platform/user/hook.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/include/zbqry01.h"

namespace {

// Keeps at most one message filter in, with its procedure, the next hook and the help context all
// held in the run state. Installing sets the context even when a filter is already there, so a
// dialog under the run's filter gets its own help page through it. Both hook procedures turn F1
// into a WinHelp call and answer 1 to swallow the key; other messages go on down the chain.
bool helpInstall(win::HOOKPROC proc, uint16_t context) {
  BldRunState& run = bldRun();
  run.helpContext = context;
  if (run.hook != nullptr) return false;
  run.hook = proc;
  run.nextHook = win::SetWindowsHook(win::WH_MSGFILTER, proc);
  return true;
}

// Unhooks whichever filter is in, so call it only after an install that returned 1; otherwise the
// outer owner's filter goes.
void helpRemove() {
  BldRunState& run = bldRun();
  if (run.hook != nullptr) win::UnhookWindowsHook(win::WH_MSGFILTER, run.hook);
  run.hook = nullptr;
  run.nextHook = nullptr;
  run.helpContext = kHelpDefault;
}

bool helpIsF1(win::LPARAM lParam) {
  const auto* m = reinterpret_cast<const win::MSG*>(lParam);
  return m != nullptr && m->message == win::WM_KEYDOWN && m->wParam == win::VK_F1;
}

win::LRESULT helpPass(int code, win::WPARAM wParam, win::LPARAM lParam) {
  return win::DefHookProc(code, wParam, lParam, &bldRun().nextHook);
}

}  // namespace

int bldInstallHelpHook(uint16_t context) { return helpInstall(&HELPHOOK1, context) ? 1 : 0; }
void bldRemoveHelpHook() { helpRemove(); }
int bldInstallDialogHook(uint16_t context) { return helpInstall(&HELPHOOK, context) ? 1 : 0; }
void bldRemoveDialogHook() { helpRemove(); }

void bldShowHelp(win::HWND window, uint16_t fileId, uint16_t, win::UINT command, uintptr_t data) {
  const std::string file = bldLoadText(fileId, 512);
  const win::HCURSOR before = win::SetCursor(win::LoadCursor(nullptr, win::IDC_WAIT));
  win::WinHelp(window, file.c_str(), command, data);
  win::SetCursor(before);
}

void bldHelpAtContext() {
  const BldRunState& run = bldRun();
  win::HWND main = run.window != nullptr ? run.window : run.owner;
  bldShowHelp(main, kStrHelpFile, 0, win::HELP_CONTEXT, run.helpContext);
}

// previous_ is read in the initializer, before the install overwrites the context.
BldDialogHelp::BldDialogHelp(uint16_t context) : previous_(bldRun().helpContext) {
  installed_ = bldInstallDialogHook(context) != 0;
}

BldDialogHelp::~BldDialogHelp() {
  if (installed_) bldRemoveDialogHook();
  // Comes after the removal, which resets the context to kHelpDefault.
  bldRun().helpContext = previous_;
}

ZB_EXPORT win::LRESULT HELPHOOK1(int code, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (bldRun().appActive && helpIsF1(lParam)) {
    bldHelpAtContext();
    return 1;
  }
  return helpPass(code, wParam, lParam);
}

// Unlike HELPHOOK1 it takes F1 from dialog boxes only; in a menu the key is passed on.
ZB_EXPORT win::LRESULT HELPHOOK(int code, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (bldRun().appActive && code == win::MSGF_DIALOGBOX && helpIsF1(lParam)) {
    bldHelpAtContext();
    return 1;
  }
  return helpPass(code, wParam, lParam);
}
