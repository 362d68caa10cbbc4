// Placeholder procedures of the controls still to come (replaced file by file).
#include "platform/user/control_internal.h"

namespace win {

LRESULT EditProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT ListBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }
LRESULT ComboBoxProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

}  // namespace win
