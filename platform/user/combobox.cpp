// The COMBOBOX control: a list with an edit field (simple: the list always shown below; drop-down:
// the list drops below on request) or with a selection field of its own (drop-down list). The
// list messages pass to a list box; its changes and the edit's come back as combo notifications.
// A dropped list is a popup window above the dialog that does not take the activation.
#include "platform/user/control_internal.h"

namespace win {
namespace {

struct ComboState : ControlState {
  HWND edit = nullptr, list = nullptr;
  bool dropped = false, focus = false;
  bool quiet = false;  // the edit shows the selection: its change is no user edit
  int fieldHeight = 0, listHeight = 0;
};

DWORD ComboKind(HWND combo) { return StyleOf(combo) & 0x03; }
int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

// Combo messages that are list messages under another number.
struct Forward {
  UINT combo, list;
};
constexpr Forward kForwards[] = {
    {CB_ADDSTRING, LB_ADDSTRING},       {CB_DELETESTRING, LB_DELETESTRING},
    {CB_GETCOUNT, LB_GETCOUNT},         {CB_GETCURSEL, LB_GETCURSEL},
    {CB_GETLBTEXT, LB_GETTEXT},         {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
    {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_FINDSTRING, LB_FINDSTRING},
    {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT}, {CB_GETITEMDATA, LB_GETITEMDATA},
    {CB_SETITEMDATA, LB_SETITEMDATA},   {CB_SETITEMHEIGHT, LB_SETITEMHEIGHT},
    {CB_GETITEMHEIGHT, LB_GETITEMHEIGHT},
};

DWORD ListStyle(DWORD combo) {
  DWORD s = LBS_NOTIFY | WS_VSCROLL | WS_BORDER;
  if (combo & CBS_SORT) s |= LBS_SORT;
  if (combo & CBS_OWNERDRAWFIXED) s |= LBS_OWNERDRAWFIXED;
  if (combo & CBS_OWNERDRAWVARIABLE) s |= LBS_OWNERDRAWVARIABLE;
  if (combo & CBS_HASSTRINGS) s |= LBS_HASSTRINGS;
  return s;
}

int FontHeight(HWND combo) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (HFONT font = ControlFont(combo)) SelectObject(dc, font);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  DeleteDC(dc);
  return tm.tmHeight;
}

// Places the field, the edit and the list for the combo's width and font.
void Layout(HWND combo, ComboState& st) {
  RECT r;
  GetClientRect(combo, &r);
  st.fieldHeight = FontHeight(combo) + 6;
  const bool simple = ComboKind(combo) == CBS_SIMPLE;
  if (!simple && Height(r) != st.fieldHeight) {
    RECT w;
    GetWindowRect(combo, &w);
    SetWindowPos(combo, nullptr, 0, 0, Width(w), st.fieldHeight + (Height(w) - Height(r)), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  // The drop-down field's frame is the combo box's own; the edit sits inside it.
  const int inset = simple ? 0 : 1;
  if (st.edit) MoveWindow(st.edit, inset, inset, Width(r) - (simple ? 0 : ButtonWidth()) - inset, st.fieldHeight - 2 * inset, TRUE);
  if (simple) MoveWindow(st.list, 0, st.fieldHeight, Width(r), std::max(Height(r) - st.fieldHeight, 0), TRUE);
}

void Create(HWND combo, ComboState& st, const CREATESTRUCT* cs) {
  const DWORD kind = ComboKind(combo);
  st.fieldHeight = FontHeight(combo) + 6;
  st.listHeight = std::max(cs->cy - st.fieldHeight, st.fieldHeight * 3);
  HINSTANCE instance = cs->hInstance;
  if (kind != CBS_DROPDOWNLIST) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ((StyleOf(combo) & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
    st.edit = CreateWindow(kEditClass, "", editStyle | (kind == CBS_SIMPLE ? WS_BORDER : 0), 0, 0, cs->cx, st.fieldHeight,
                           combo, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboEditId)), instance, nullptr);
  }
  if (kind == CBS_SIMPLE) {
    st.list = CreateWindow(kComboListClass, "", WS_CHILD | WS_VISIBLE | ListStyle(StyleOf(combo)), 0, st.fieldHeight,
                           cs->cx, st.listHeight, combo, reinterpret_cast<HMENU>(static_cast<uintptr_t>(kComboListId)),
                           instance, nullptr);
  } else {
    st.list = CreateWindow(kComboListClass, "", WS_POPUP | ListStyle(StyleOf(combo)), 0, 0, cs->cx, st.listHeight,
                           combo, nullptr, instance, nullptr);
  }
  if (st.list) AttachListToCombo(st.list, combo);
}

std::string ItemText(const ComboState& st, LRESULT index) {
  LRESULT n = SendMessage(st.list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
  if (n < 0) return {};
  std::string text(static_cast<size_t>(n) + sizeof(uintptr_t) + 1, '\0');
  SendMessage(st.list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<size_t>(n));
  return text;
}

// The field shows the selected item: the edit gets its text, selected whole.
void ShowSelection(HWND combo, ComboState& st) {
  LRESULT sel = SendMessage(st.list, LB_GETCURSEL, 0, 0);
  if (st.edit) {
    if (sel >= 0) {
      std::string text = ItemText(st, sel);
      st.quiet = true;
      SendMessage(st.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      st.quiet = false;
      SendMessage(st.edit, EM_SETSEL, 0, MAKELPARAM_POINT(0, -1));
    }
  } else {
    InvalidateRect(combo, nullptr, TRUE);
  }
}

// A pick (Enter or a click in the dropped list) closes the list; the field then shows the picked
// item, in case it did not take the text while the list was open (a subclassed edit may refuse
// texts meanwhile and take this one as an insertion). The change is the user's. An owner that
// set the field's text on CBN_SELENDOK keeps it.
void ClosePicked(HWND combo, ComboState& st);

void Drop(HWND combo, ComboState& st, bool drop) {
  if (ComboKind(combo) == CBS_SIMPLE || st.dropped == drop) return;
  if (drop) {
    NotifyParent(combo, CBN_DROPDOWN);
    RECT r;
    GetWindowRect(combo, &r);
    st.dropped = true;
    SetWindowPos(st.list, HWND_TOP, r.left, r.bottom, Width(r), st.listHeight, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  } else {
    st.dropped = false;
    ShowWindow(st.list, SW_HIDE);
    NotifyParent(combo, CBN_CLOSEUP);
  }
  InvalidateRect(combo, nullptr, TRUE);
}

// Up and down move the selection whether or not the list is dropped.
void Step(HWND combo, ComboState& st, int delta) {
  LRESULT count = SendMessage(st.list, LB_GETCOUNT, 0, 0);
  LRESULT sel = SendMessage(st.list, LB_GETCURSEL, 0, 0);
  LRESULT to = std::clamp<LRESULT>(sel < 0 ? 0 : sel + delta, 0, count - 1);
  if (count == 0 || to == sel) return;
  SendMessage(st.list, LB_SETCURSEL, static_cast<WPARAM>(to), 0);
  ShowSelection(combo, st);
  NotifyParent(combo, CBN_SELCHANGE);
}

void Key(HWND combo, ComboState& st, UINT vk) {
  switch (vk) {
    case VK_F4: Drop(combo, st, !st.dropped); break;
    case VK_UP: Step(combo, st, -1); break;
    case VK_DOWN:
      if (GetKeyState(VK_MENU) < 0) Drop(combo, st, true);
      else Step(combo, st, 1);
      break;
    case VK_PRIOR: Step(combo, st, -10); break;
    case VK_NEXT: Step(combo, st, 10); break;
    case VK_RETURN:
      if (st.dropped) ClosePicked(combo, st);
      break;
    case VK_ESCAPE:
      if (st.dropped) NotifyParent(combo, CBN_SELENDCANCEL), Drop(combo, st, false);
      break;
    default: break;
  }
}

void ClosePicked(HWND combo, ComboState& st) {
  const std::string before = st.edit ? WindowTextOf(st.edit) : std::string();
  NotifyParent(combo, CBN_SELENDOK);
  Drop(combo, st, false);
  const LRESULT sel = SendMessage(st.list, LB_GETCURSEL, 0, 0);
  if (!st.edit || sel < 0) return;
  const std::string text = ItemText(st, sel);
  // An owner that set the field itself on the pick keeps its text.
  const std::string now = WindowTextOf(st.edit);
  if (now != before || now == text) return;
  SendMessage(st.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// What the edit and the list tell the combo box becomes what the combo box tells its parent.
void ChildNotice(HWND combo, ComboState& st, WPARAM wParam) {
  const UINT code = GET_WM_COMMAND_CMD(wParam);
  if (GET_WM_COMMAND_ID(wParam) == kComboEditId) {
    switch (code) {
      case EN_CHANGE: if (!st.quiet) NotifyParent(combo, CBN_EDITCHANGE); break;
      case EN_UPDATE: if (!st.quiet) NotifyParent(combo, CBN_EDITUPDATE); break;
      case EN_SETFOCUS: NotifyParent(combo, CBN_SETFOCUS); break;
      case EN_KILLFOCUS:
        Drop(combo, st, false);
        NotifyParent(combo, CBN_KILLFOCUS);
        break;
      default: break;
    }
    return;
  }
  switch (code) {
    case LBN_SELCHANGE:
      ShowSelection(combo, st);
      NotifyParent(combo, CBN_SELCHANGE);
      break;
    case LBN_DBLCLK: NotifyParent(combo, CBN_DBLCLK); break;
    case kListChosen:
      if (st.dropped) ClosePicked(combo, st);
      break;
    default: break;
  }
}

void Paint(HWND combo, ComboState& st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(combo, &ps);
  RECT r;
  GetClientRect(combo, &r);
  HBRUSH brush = PrepareControlDC(combo, dc, CTLCOLOR_EDIT);
  if (ComboKind(combo) != CBS_SIMPLE) {
    RECT field = MakeRect(0, 0, r.right, st.fieldHeight);
    FillRect(dc, &field, brush);
    FrameRect(dc, &field, SysColorBrush(COLOR_WINDOWFRAME));
    RECT button = MakeRect(r.right - ButtonWidth(), 0, r.right, st.fieldHeight);
    FillRect(dc, &button, SysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &button, SysColorBrush(COLOR_WINDOWFRAME));
    POINT arrow[3] = {MakePoint(button.left + 4, 7), MakePoint(button.right - 4, 7),
                      MakePoint((button.left + button.right) / 2, st.fieldHeight - 7)};
    HGDIOBJ old = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    Polygon(dc, arrow, 3);
    SelectObject(dc, old);
    if (!st.edit) {
      LRESULT sel = SendMessage(st.list, LB_GETCURSEL, 0, 0);
      RECT text = MakeRect(2, 2, button.left - 2, st.fieldHeight - 2);
      if (st.focus) FillRect(dc, &text, SysColorBrush(COLOR_HIGHLIGHT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(st.focus ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
      std::string shown = sel >= 0 ? ItemText(st, sel) : std::string();
      RECT inset = MakeRect(text.left + 2, text.top, text.right, text.bottom);
      DrawText(dc, shown.c_str(), -1, &inset, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  EndPaint(combo, &ps);
}

LRESULT Text(HWND combo, ComboState& st, UINT message, WPARAM wParam, LPARAM lParam) {
  if (st.edit) return SendMessage(st.edit, message, wParam, lParam);
  LRESULT sel = SendMessage(st.list, LB_GETCURSEL, 0, 0);
  std::string text = sel >= 0 ? ItemText(st, sel) : std::string();
  switch (message) {
    case WM_GETTEXT: return CopyWindowText(text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(text.size());
    default: {  // WM_SETTEXT picks the item with that text
      LRESULT found = SendMessage(st.list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam);
      if (found < 0) return CB_ERR;
      SendMessage(st.list, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      InvalidateRect(combo, nullptr, TRUE);
      return TRUE;
    }
  }
}

LRESULT ComboMessage(HWND combo, ComboState& st, UINT message, WPARAM wParam, LPARAM lParam) {
  for (const Forward& f : kForwards)
    if (f.combo == message) return SendMessage(st.list, f.list, wParam, lParam);
  switch (message) {
    case CB_SETCURSEL: {
      LRESULT r = SendMessage(st.list, LB_SETCURSEL, wParam, 0);
      if (r < 0 && st.edit) {
        st.quiet = true;
        SendMessage(st.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        st.quiet = false;
      }
      ShowSelection(combo, st);
      return r;
    }
    case CB_SELECTSTRING: {
      LRESULT r = SendMessage(st.list, LB_SELECTSTRING, wParam, lParam);
      if (r >= 0) ShowSelection(combo, st);
      return r;
    }
    case CB_RESETCONTENT:
      SendMessage(st.list, LB_RESETCONTENT, 0, 0);
      st.quiet = true;
      if (st.edit) SendMessage(st.edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
      st.quiet = false;
      InvalidateRect(combo, nullptr, TRUE);
      return CB_OKAY;
    case CB_SHOWDROPDOWN: Drop(combo, st, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return st.dropped;
    case CB_GETDROPPEDCONTROLRECT:
      if (lParam) {
        RECT r;
        GetWindowRect(combo, &r);
        *reinterpret_cast<RECT*>(lParam) = MakeRect(r.left, r.top, r.right, r.bottom + st.listHeight);
      }
      return CB_OKAY;
    case CB_LIMITTEXT: return st.edit ? (SendMessage(st.edit, EM_LIMITTEXT, wParam, 0), TRUE) : CB_ERR;
    case CB_GETEDITSEL: return st.edit ? SendMessage(st.edit, EM_GETSEL, 0, 0) : CB_ERR;
    // wParam goes on to the edit: a subclassed edit may tell the owner's requests by it.
    case CB_SETEDITSEL: return st.edit ? SendMessage(st.edit, EM_SETSEL, wParam, lParam) : CB_ERR;
    default: return CB_ERR;  // CB_DIR: no file lists here
  }
}

}  // namespace

LRESULT ComboBoxProc(HWND combo, UINT message, WPARAM wParam, LPARAM lParam) {
  ComboState& st = ControlStateOf<ComboState>(combo);
  switch (message) {
    case WM_CREATE:
      // The scroll bar styles are the list's.
      SetWindowLong(combo, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(combo) & ~(WS_VSCROLL | WS_HSCROLL)));
      Create(combo, st, reinterpret_cast<const CREATESTRUCT*>(lParam));
      if (!st.list) return -1;
      Layout(combo, st);
      return 0;
    case WM_DESTROY:
      if (IsWindow(st.list) && ComboKind(combo) != CBS_SIMPLE) DestroyWindow(st.list);
      return 0;
    case WM_SETFONT:
      DefWindowProc(combo, message, wParam, lParam);
      if (st.edit) SendMessage(st.edit, WM_SETFONT, wParam, lParam);
      SendMessage(st.list, WM_SETFONT, wParam, lParam);
      Layout(combo, st);
      return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: return Text(combo, st, message, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS | (st.dropped ? DLGC_WANTALLKEYS : 0);
    case WM_SETFOCUS:
      if (st.edit) {
        SetFocus(st.edit);
        SendMessage(st.edit, EM_SETSEL, 0, MAKELPARAM_POINT(0, -1));
      } else {
        st.focus = true;
        InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_SETFOCUS);
      }
      return 0;
    case WM_KILLFOCUS:
      if (!st.edit) {
        st.focus = false;
        Drop(combo, st, false);
        InvalidateRect(combo, nullptr, TRUE);
        NotifyParent(combo, CBN_KILLFOCUS);
      }
      return 0;
    case WM_COMMAND: ChildNotice(combo, st, wParam); return 0;
    case WM_KEYDOWN: Key(combo, st, static_cast<UINT>(wParam)); return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN) Drop(combo, st, !st.dropped);
      return DefWindowProc(combo, message, wParam, lParam);
    case WM_CHAR:
      if (!st.edit) SendMessage(st.list, WM_CHAR, wParam, lParam);
      return 0;
    case WM_LBUTTONDOWN: {
      RECT r;
      GetClientRect(combo, &r);
      if (GetFocus() != combo && GetFocus() != st.edit) SetFocus(combo);
      if (!st.edit || GET_X_LPARAM(lParam) >= r.right - ButtonWidth()) Drop(combo, st, !st.dropped);
      return 0;
    }
    case WM_SIZE: return 0;
    case WM_ENABLE:
      if (st.edit) EnableWindow(st.edit, wParam != 0);
      EnableWindow(st.list, wParam != 0);
      InvalidateRect(combo, nullptr, TRUE);
      return 0;
    case WM_PAINT: Paint(combo, st); return 0;
    case WM_ERASEBKGND: return 1;
    default:
      if (message >= CB_GETEDITSEL && message <= CB_FINDSTRINGEXACT) return ComboMessage(combo, st, message, wParam, lParam);
      return DefWindowProc(combo, message, wParam, lParam);
  }
}

}  // namespace win
