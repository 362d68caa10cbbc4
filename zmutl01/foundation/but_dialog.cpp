// The F1 dialog runner (but_dialog.h). The filter belongs to the outermost call: a nested dialog
// runs under it and must not remove it when it ends.
#include "zmutl01/foundation/but_dialog.h"

#include <cstring>

namespace {

constexpr int kClassNameRoom = 12;  // class names are read up to 11 characters

bool gInstalled = false;          // this library's filter is in the chain
win::HOOKPROC gNext = nullptr;    // the filter installed before it

// The dialog box that holds the window, or null.
win::HWND enclosingDialog(win::HWND window) {
  for (; window != nullptr; window = win::GetParent(window)) {
    char name[kClassNameRoom] = {};
    win::GetClassName(window, name, kClassNameRoom);
    if (std::strcmp(name, win::kDialogClass) == 0) return window;
  }
  return nullptr;
}

}  // namespace

int16_t butDialogBox(win::HINSTANCE instance, const char* templateName, win::HWND owner,
                     win::DLGPROC procedure) {
  const bool outermost = !gInstalled;
  if (outermost) {
    gNext = win::SetWindowsHook(win::WH_MSGFILTER, &butHook);
    gInstalled = true;
  }
  const int result = win::DialogBox(instance, templateName, owner, procedure);
  if (outermost) {
    win::UnhookWindowsHook(win::WH_MSGFILTER, &butHook);
    gInstalled = false;
    gNext = nullptr;
  }
  return static_cast<int16_t>(result);
}

win::LRESULT butHook(int code, win::WPARAM wParam, win::LPARAM lParam) {
  const auto* msg = reinterpret_cast<const win::MSG*>(lParam);
  if (code == win::MSGF_DIALOGBOX && msg != nullptr && msg->message == win::WM_KEYDOWN &&
      msg->wParam == win::VK_F1) {
    const win::HWND dialog = enclosingDialog(win::GetFocus());
    if (dialog != nullptr) {
      win::SendMessage(dialog, win::WM_COMMAND, kButHelpCommand, 0);
      return 1;
    }
  }
  return win::DefHookProc(code, wParam, lParam, &gNext);
}
