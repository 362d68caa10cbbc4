// The dialog class's window procedure: the dialog procedure first, then the dialog manager's
// defaults (focus kept across activation, the default button, Close as Cancel, the background),
// and the helpers that address a dialog's controls by id.
#include <charconv>
#include <cstring>

#include "platform/user/dialog_internal.h"

namespace win {
namespace {

// Messages whose answer is the dialog procedure's own result rather than DWL_MSGRESULT.
bool AnswersDirectly(UINT message) {
  // A handled WM_CTLCOLOR, for instance, returns the brush itself, and the answer to WM_INITDIALOG
  // decides who sets the focus. Left out here, they would return whatever DWL_MSGRESULT last held.
  switch (message) {
    case WM_CTLCOLOR:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_INITDIALOG: return true;
    default: return false;
  }
}

void RestoreFocus(HWND dialog, DialogState* st) {
  // The saved control may have been destroyed since; the first tab stop then takes its place.
  HWND target = st->savedFocus && IsChild(dialog, st->savedFocus) ? st->savedFocus : nullptr;
  if (!target) target = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // Focus already in the target, or in a child such as a combo box's edit, is left alone, so its
  // text is not selected anew.
  if (target && GetFocus() != target && !IsChild(target, GetFocus())) DlgSetFocus(dialog, target);
}

void SetDefault(HWND dialog, DialogState* st, int id) {
  // The old button loses its default look before the new one gains it, so two never show it
  // together. The WM_GETDLGCODE tests keep controls that are not push buttons from being restyled.
  if (HWND old = st->defId ? GetDlgItem(dialog, st->defId) : nullptr;
      old && (SendMessage(old, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON))
    SendMessage(old, BM_SETSTYLE, BS_PUSHBUTTON, 1);
  st->defId = id;
  if (HWND now = GetDlgItem(dialog, id); now && (SendMessage(now, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON))
    SendMessage(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, 1);
}

LRESULT DialogDefaults(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogState* st = DialogOf(dialog);
  switch (message) {
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        // Focus outside the dialog leaves the earlier saved control in place.
        if (IsChild(dialog, GetFocus())) st->savedFocus = GetFocus();
      } else {
        RestoreFocus(dialog, st);
      }
      return 0;
    case WM_SETFOCUS: RestoreFocus(dialog, st); return 0;
    case WM_CLOSE:
      // Closing is only a request: the window stays until the procedure answers the command, for
      // example with EndDialog. It is sent with a null control when the dialog has no IDCANCEL
      // button.
      SendMessage(dialog, WM_COMMAND, MAKE_WM_COMMAND_WPARAM(IDCANCEL, BN_CLICKED),
                  reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
      return 0;
    // The high word marks a valid id: default 1 answers 0x534B0001. With 0, PressEnter falls back
    // to IDOK.
    case DM_GETDEFID: return st->defId ? MAKELONG(static_cast<WORD>(st->defId), DC_HASDEFID) : 0;
    case DM_SETDEFID: SetDefault(dialog, st, static_cast<int>(wParam)); return TRUE;
    case WM_NEXTDLGCTL: {
      // A non-zero low word of lParam makes wParam the control to focus; otherwise wParam is a
      // direction, zero for next and non-zero for previous.
      HWND target = LOWORD(static_cast<uintptr_t>(lParam)) ? reinterpret_cast<HWND>(wParam)
                                                            : GetNextDlgTabItem(dialog, GetFocus(), wParam != 0);
      if (target) DlgSetFocus(dialog, target);
      return 0;
    }
    case WM_GETFONT: return st->font;
    case WM_SETFONT: st->font = static_cast<HFONT>(wParam); return 0;
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(dialog, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, SysColorBrush(COLOR_BTNFACE));
      return 1;
    }
    case WM_CTLCOLOR: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // The text background must match the returned brush, or text would stand in boxes of another
      // colour.
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
      return SysColorBrush(COLOR_BTNFACE);
    }
    default: return DefWindowProc(dialog, message, wParam, lParam);
  }
}

}  // namespace

LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(dialog)) return 0;
  auto proc = reinterpret_cast<DLGPROC>(GetWindowLong(dialog, DWL_DLGPROC));
  if (proc) {
    BOOL handled = proc(dialog, message, wParam, lParam);
    // The procedure may have destroyed the dialog, and then neither DWL_MSGRESULT nor the state
    // can be read.
    if (!IsWindow(dialog)) return handled;
    if (handled) return AnswersDirectly(message) ? handled : GetWindowLong(dialog, DWL_MSGRESULT);
  }
  // Controls nested deeper than the dialog's direct children get the default colours, not the
  // dialog's.
  if (message == WM_CTLCOLOR && GetParent(reinterpret_cast<HWND>(lParam)) != dialog)
    return DefWindowProc(dialog, message, wParam, lParam);
  return DialogDefaults(dialog, message, wParam, lParam);
}

LRESULT DialogClassProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefDlgProc(dialog, message, wParam, lParam);
}

HWND GetDlgItem(HWND dialog, int id) {
  // Searches direct children only; with duplicate ids the first in window order is found.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (GetDlgCtrlID(c) == id) return c;
  return nullptr;
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SendMessage(c, message, wParam, lParam) : 0;
}

BOOL SetDlgItemText(HWND dialog, int id, const char* text) {
  HWND c = GetDlgItem(dialog, id);
  return c ? SetWindowText(c, text) : FALSE;
}

int GetDlgItemText(HWND dialog, int id, char* buffer, int size) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) {
    // GetDlgItemInt relies on this: it measures the text even when the control is missing.
    if (buffer && size > 0) buffer[0] = '\0';
    return 0;
  }
  return GetWindowText(c, buffer, size);
}

BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
  char text[16];
  // Signed output takes the low 16 bits, so 65535 is written as "-1", and unsigned as "65535". One
  // byte is held back because to_chars writes no terminator.
  auto r = isSigned ? std::to_chars(text, text + sizeof text - 1, static_cast<int16_t>(value))
                    : std::to_chars(text, text + sizeof text - 1, value);
  *r.ptr = '\0';
  return SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
  char text[64];
  GetDlgItemText(dialog, id, text, sizeof text);
  const char* begin = text;
  const char* end = text + std::strlen(text);
  while (begin < end && *begin == ' ') ++begin;
  while (end > begin && end[-1] == ' ') --end;
  long value = 0;
  auto r = std::from_chars(begin, end, value);
  // The whole trimmed text must be one number in the 16-bit range: "12a" stops early and fails,
  // and "40000" passes only as unsigned. Failure returns 0, which only translated tells from a
  // real zero.
  bool ok = r.ec == std::errc{} && r.ptr == end && begin != end &&
            (isSigned ? value >= -32768 && value <= 32767 : value >= 0 && value <= 65535);
  if (translated) *translated = ok ? TRUE : FALSE;
  return ok ? static_cast<UINT>(value) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND c = GetDlgItem(dialog, id);
  if (!c) return FALSE;
  SendMessage(c, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND c = GetDlgItem(dialog, id);
  return c ? static_cast<UINT>(SendMessage(c, BM_GETCHECK, 0, 0)) : 0;
}

BOOL CheckRadioButton(HWND dialog, int first, int last, int check) {
  // Ids missing from the range are skipped; a check outside first..last leaves the whole range
  // unchecked.
  for (int id = first; id <= last; ++id)
    if (HWND c = GetDlgItem(dialog, id)) SendMessage(c, BM_SETCHECK, id == check ? BST_CHECKED : BST_UNCHECKED, 0);
  return TRUE;
}

}  // namespace win
