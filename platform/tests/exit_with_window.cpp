// A program that returns from main with its main window and a dialog still open, as a program
// that never destroys its windows does: the platform ends them (and the font made for the dialog)
// while the process exits. Exit code 0 when the windows were made; the sanitizer build turns any
// bad access at exit into a failed exit.
#include "platform/user/user.h"

int main() {
  using namespace win;
  WNDCLASS wc{};
  wc.lpfnWndProc = DefWindowProc;
  wc.lpszClassName = "ExitMain";
  if (RegisterClass(&wc) == 0) return 2;
  const HWND main = CreateWindow("ExitMain", "Main", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                                 nullptr);
  const DialogItemTemplate items[] = {
      {kEditClass, "left open", 100, WS_CHILD | WS_VISIBLE | WS_BORDER, 4, 4, 80, 12},
  };
  const DialogTemplate t{WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 100, 30, "Open at exit", "Helv", 8, items};
  const HWND dialog =
      CreateDialogIndirectParam(nullptr, &t, main, [](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; }, 0);
  return main != nullptr && dialog != nullptr ? 0 : 3;
}
