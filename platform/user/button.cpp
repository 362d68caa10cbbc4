// The BUTTON control: push buttons (the default one drawn with a heavier frame), check boxes,
// three-state boxes, radio buttons and group boxes, plain or automatic, and owner-drawn buttons.
// A click is a press and a release inside the button, with the mouse or the space bar; an automatic
// button changes its own check before it tells its parent BN_CLICKED.
#include "platform/user/control_internal.h"

namespace win {
namespace {

// pushed and tracking are separate because a press can leave the button: dragging off clears
// pushed but keeps tracking, so dragging back presses it again.
struct ButtonState : ControlState {
  UINT check = BST_UNCHECKED;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // a press started here (mouse or space)
  bool focus = false;
};

// The kind is the low four bits of the style. It is read afresh because BM_SETSTYLE can change it
// during the button's life.
DWORD ButtonKind(HWND button) { return static_cast<DWORD>(GetWindowLong(button, GWL_STYLE)) & 0x0F; }

bool IsRadio(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsPush(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON; }

// Tells the dialog code how to treat the button. A group box answers as static text; check boxes
// and owner-drawn buttons fall to the plain button code.
LRESULT DialogCode(DWORD kind) {
  switch (kind) {
    case BS_DEFPUSHBUTTON: return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
    case BS_PUSHBUTTON:
    case BS_USERBUTTON: return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return DLGC_BUTTON | DLGC_RADIOBUTTON;
    case BS_GROUPBOX: return DLGC_STATIC;
    default: return DLGC_BUTTON;
  }
}

// An automatic radio button unchecks the automatic radio buttons of its group.
void CheckInGroup(HWND button) {
  HWND parent = GetParent(button);
  // The walk goes round the group and ends on coming back to this button, or on null.
  for (HWND next = GetNextDlgGroupItem(parent, button, FALSE); next && next != button;
       next = GetNextDlgGroupItem(parent, next, FALSE)) {
    if (ButtonKind(next) == BS_AUTORADIOBUTTON) SendMessage(next, BM_SETCHECK, BST_UNCHECKED, 0);
  }
  // Set last, after the others are cleared, so two automatic radio buttons of the group are never
  // checked together by this walk.
  SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
}

// Does nothing when the state is unchanged, so mouse moves within the button cause no repainting.
void SetPushed(HWND button, ButtonState& st, bool pushed) {
  if (st.pushed == pushed) return;
  st.pushed = pushed;
  InvalidateRect(button, nullptr, FALSE);
}

void DrawBox(HDC dc, const RECT& r, bool pushed, bool isDefault) {
  FillRect(dc, &r, SysColorBrush(COLOR_BTNFACE));
  FrameRect(dc, &r, SysColorBrush(COLOR_WINDOWFRAME));
  RECT inner = MakeRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1);
  if (isDefault) {
    FrameRect(dc, &inner, SysColorBrush(COLOR_WINDOWFRAME));
    inner = MakeRect(inner.left + 1, inner.top + 1, inner.right - 1, inner.bottom - 1);
  }
  // The light edges stop one pixel short, so the dark edges own the top right and bottom left
  // corners.
  RECT light = MakeRect(inner.left, inner.top, inner.right - 1, inner.top + 1);
  RECT lightSide = MakeRect(inner.left, inner.top, inner.left + 1, inner.bottom - 1);
  RECT dark = MakeRect(inner.left, inner.bottom - 1, inner.right, inner.bottom);
  RECT darkSide = MakeRect(inner.right - 1, inner.top, inner.right, inner.bottom);
  // Pressed, the button has shadow at the top and left and no visible edge at the bottom and
  // right, which makes it look sunken.
  int top = pushed ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT, bottom = pushed ? COLOR_BTNFACE : COLOR_BTNSHADOW;
  FillRect(dc, &light, SysColorBrush(top));
  FillRect(dc, &lightSide, SysColorBrush(top));
  FillRect(dc, &dark, SysColorBrush(bottom));
  FillRect(dc, &darkSide, SysColorBrush(bottom));
}

void DrawMark(HDC dc, const RECT& box, DWORD kind, UINT check) {
  FillRect(dc, &box, SysColorBrush(check == BST_INDETERMINATE ? COLOR_BTNFACE : COLOR_WINDOW));
  // This selection is there to save the DC's own brush, which is put back at the end whatever was
  // selected in between.
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (IsRadio(kind)) {
    FillRect(dc, &box, SysColorBrush(COLOR_BTNFACE));
    HGDIOBJ white = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    Ellipse(dc, box.left, box.top, box.right, box.bottom);
    SelectObject(dc, white);
    if (check) {
      SelectObject(dc, GetStockObject(BLACK_BRUSH));
      // In a box 13 pixels wide, the inset of 3 leaves a dot 7 wide.
      Ellipse(dc, box.left + 3, box.top + 3, box.right - 3, box.bottom - 3);
    }
  } else {
    FrameRect(dc, &box, SysColorBrush(COLOR_WINDOWFRAME));
    if (check) {
      // LineTo leaves out its end point, so both diagonals aim one pixel past the box to reach its
      // corners.
      MoveTo(dc, box.left, box.top);
      LineTo(dc, box.right, box.bottom);
      MoveTo(dc, box.right - 1, box.top);
      LineTo(dc, box.left - 1, box.bottom);
    }
  }
  SelectObject(dc, oldBrush);
}

void DrawLabel(HWND button, HDC dc, RECT r, UINT format, bool focus) {
  std::string text = WindowTextOf(button);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(IsWindowEnabled(button) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawText(dc, text.c_str(), -1, &r, format | DT_SINGLELINE | DT_VCENTER);
  if (focus && !text.empty()) {
    // Measured on a copy, since DT_CALCRECT changes the rectangle it is given.
    RECT need = r;
    DrawText(dc, text.c_str(), -1, &need, format | DT_SINGLELINE | DT_CALCRECT);
    int h = Height(need);
    // The focus frame hugs the text rather than the button. For a centred text 30 wide in a
    // rectangle 80 wide, left is 25 pixels in and the frame runs from 24 to 56.
    int left = format & DT_CENTER ? r.left + (Width(r) - Width(need)) / 2 : r.left;
    RECT frame = MakeRect(left - 1, r.top + (Height(r) - h) / 2 - 1, left + Width(need) + 1,
                          r.top + (Height(r) + h) / 2 + 1);
    DrawFocusRect(dc, &frame);
  }
}

// The top line runs through the middle of the caption: with a text height of 16 it lies 8 pixels
// down. The caption then covers part of that line. The inside is not filled, as other controls
// stand there.
void PaintGroupBox(HWND button, HDC dc, const RECT& client) {
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT frame = MakeRect(client.left, client.top + tm.tmHeight / 2, client.right, client.bottom);
  FrameRect(dc, &frame, SysColorBrush(COLOR_WINDOWFRAME));
  std::string text = WindowTextOf(button);
  if (text.empty()) return;
  RECT label = MakeRect(client.left + 6, client.top, client.right - 6, client.top + tm.tmHeight);
  DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
  // Widened by 2 on each side to leave a gap between the line and the text, then narrowed again
  // below so the text keeps its place.
  label = MakeRect(label.left - 2, label.top, label.right + 2, label.bottom);
  SetBkMode(dc, OPAQUE);
  FillRect(dc, &label, SysColorBrush(COLOR_BTNFACE));
  label = MakeRect(label.left + 2, label.top, label.right - 2, label.bottom);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, text.c_str(), -1, &label, DT_LEFT | DT_SINGLELINE);
}

// The parent does the drawing, in the button's DC. The structure lives on this stack, so the
// parent may use it only while it handles the message.
void PaintOwnerDrawn(HWND button, HDC dc, const RECT& client, const ButtonState& st) {
  DRAWITEMSTRUCT di{};
  di.CtlType = ODT_BUTTON;
  di.CtlID = static_cast<UINT>(GetDlgCtrlID(button));
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = (st.pushed ? ODS_SELECTED : 0) | (st.focus ? ODS_FOCUS : 0) |
                 (IsWindowEnabled(button) ? 0 : ODS_DISABLED);
  di.hwndItem = button;
  di.hDC = dc;
  di.rcItem = client;
  SendMessage(GetParent(button), WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

void Paint(HWND button, ButtonState& st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(button, &ps);
  RECT client;
  GetClientRect(button, &client);
  HBRUSH brush = PrepareControlDC(button, dc, CTLCOLOR_BTN);
  const DWORD kind = ButtonKind(button);
  if (kind == BS_OWNERDRAW) {
    PaintOwnerDrawn(button, dc, client, st);
  } else if (IsPush(kind)) {
    DrawBox(dc, client, st.pushed, kind == BS_DEFPUSHBUTTON);
    // The label moves one pixel right and down with the press.
    RECT label = st.pushed ? MakeRect(client.left + 1, client.top + 1, client.right + 1, client.bottom + 1) : client;
    DrawLabel(button, dc, label, DT_CENTER, st.focus);
  } else if (kind == BS_GROUPBOX) {
    PaintGroupBox(button, dc, client);
  } else {
    FillRect(dc, &client, brush);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The mark follows the font but stops at 13 pixels: a text height of 16 gives 13, a height of
    // 12 gives 10.
    int size = std::min<int>(tm.tmHeight - 2, 13);
    int top = client.top + (Height(client) - size) / 2;
    bool left = (GetWindowLong(button, GWL_STYLE) & BS_LEFTTEXT) != 0;
    RECT box = left ? MakeRect(client.right - size, top, client.right, top + size)
                    : MakeRect(client.left, top, client.left + size, top + size);
    // An unchecked button held down is drawn as indeterminate to show the press; st.check itself
    // does not change until the click.
    DrawMark(dc, box, kind, st.pushed && !st.check ? BST_INDETERMINATE : st.check);
    RECT label = left ? MakeRect(client.left, client.top, box.left - 4, client.bottom)
                      : MakeRect(box.right + 4, client.top, client.right, client.bottom);
    DrawLabel(button, dc, label, DT_LEFT, st.focus);
  }
  EndPaint(button, &ps);
}

// Ends a press, by mouse or by space. wasPushed is read before it is cleared, since a click counts
// only if the button was still drawn pressed. ClickButton comes last, when the state is already at
// rest, because the parent's answer to BN_CLICKED can send this button further messages.
void Release(HWND button, ButtonState& st, bool click) {
  bool wasPushed = st.pushed;
  st.tracking = false;
  SetPushed(button, st, false);
  if (click && wasPushed) ClickButton(button);
}

LRESULT Mouse(HWND button, ButtonState& st, UINT message, LPARAM lParam) {
  RECT client;
  GetClientRect(button, &client);
  POINT p = MakePoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  // With the mouse captured, the coordinates can be negative or beyond the client area, so all
  // four sides are tested.
  bool inside = p.x >= 0 && p.y >= 0 && p.x < client.right && p.y < client.bottom;
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // The capture brings the moves and the release here even when the mouse is outside the
      // button. A double click is handled as another press, so fast clicking loses none.
      SetCapture(button);
      SetFocus(button);
      st.tracking = true;
      SetPushed(button, st, true);
      break;
    case WM_MOUSEMOVE:
      if (st.tracking) SetPushed(button, st, inside);
      break;
    case WM_LBUTTONUP:
      if (!st.tracking) break;
      // Given up before the click is reported, so the parent's handler runs with the mouse free.
      ReleaseCapture();
      Release(button, st, inside);
      break;
    default: break;
  }
  return 0;
}

}  // namespace

// Automatic kinds change their check first, so a parent that asks for it on BN_CLICKED sees the
// new value. For the other kinds the check is left to the parent.
void ClickButton(HWND button) {
  switch (ButtonKind(button)) {
    case BS_AUTOCHECKBOX:
      SendMessage(button, BM_SETCHECK, SendMessage(button, BM_GETCHECK, 0, 0) ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      // Goes round unchecked, checked, indeterminate: 0, 1, 2, then 0 again.
      SendMessage(button, BM_SETCHECK, (SendMessage(button, BM_GETCHECK, 0, 0) + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON: CheckInGroup(button); break;
    default: break;
  }
  NotifyParent(button, BN_CLICKED);
}

LRESULT ButtonProc(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
  ButtonState& st = ControlStateOf<ButtonState>(button);
  const DWORD kind = ButtonKind(button);
  switch (message) {
    case WM_GETDLGCODE: return DialogCode(kind);
    case BM_GETCHECK: return IsCheck(kind) || IsRadio(kind) ? st.check : 0;
    case BM_SETCHECK: {
      // Keeps the value in range for the kind: 2 stays 2 in a three-state box but becomes 0 in a
      // two-state one.
      UINT check = static_cast<UINT>(wParam) % ((kind == BS_3STATE || kind == BS_AUTO3STATE) ? 3 : 2);
      if ((IsCheck(kind) || IsRadio(kind)) && st.check != check) {
        st.check = check;
        InvalidateRect(button, nullptr, FALSE);
      }
      return 0;
    }
    case BM_GETSTATE: return st.check | (st.pushed ? BST_PUSHED : 0) | (st.focus ? BST_FOCUS : 0);
    case BM_SETSTATE: SetPushed(button, st, wParam != 0); return 0;
    case BM_SETSTYLE:
      // Replaces only the four bits of the kind; the other style bits stay.
      SetWindowLong(button, GWL_STYLE, static_cast<LONG_PTR>((GetWindowLong(button, GWL_STYLE) & ~0x0F) | (wParam & 0x0F)));
      if (lParam) InvalidateRect(button, nullptr, TRUE);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: return kind == BS_GROUPBOX ? 0 : Mouse(button, st, message, lParam);
    case WM_KEYDOWN:
      // A held key repeats WM_KEYDOWN; testing tracking makes only the first one start a press.
      if (wParam == VK_SPACE && kind != BS_GROUPBOX && !st.tracking) {
        st.tracking = true;
        SetPushed(button, st, true);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && st.tracking) Release(button, st, true);
      return 0;
    case WM_SETFOCUS:
      st.focus = true;
      InvalidateRect(button, nullptr, FALSE);
      return 0;
    case WM_KILLFOCUS:
      st.focus = false;
      if (st.tracking) {
        // A press begun with the space bar holds no capture, so it is released only if this button
        // has it.
        if (GetCapture() == button) ReleaseCapture();
        // Losing the focus during a press drops it without a click.
        Release(button, st, false);
      }
      InvalidateRect(button, nullptr, FALSE);
      return 0;
    case WM_CANCELMODE:
      if (st.tracking) Release(button, st, false);
      return 0;
    case WM_SETTEXT:
    case WM_ENABLE: {
      // The default handling stores the new text or state first, so the repaint shows it.
      LRESULT r = DefWindowProc(button, message, wParam, lParam);
      InvalidateRect(button, nullptr, TRUE);
      return r;
    }
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that the group box surrounds.
      if (kind == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(button, message, wParam, lParam);
    case WM_PAINT: Paint(button, st); return 0;
    case WM_ERASEBKGND: return 1;
    default: return DefWindowProc(button, message, wParam, lParam);
  }
}

}  // namespace win
