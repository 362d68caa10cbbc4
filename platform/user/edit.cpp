// The EDIT control: a line of text (or several, ES_MULTILINE, lines ended by CR LF) with a
// selection whose moving end is the caret, a length limit, a password character, read-only mode,
// one level of undo and the clipboard. Every change the user makes sends EN_UPDATE then EN_CHANGE;
// a typed character past the limit is refused with EN_MAXTEXT. Several lines are broken between
// words to the control's width, unless the control scrolls sideways (ES_AUTOHSCROLL); either way
// the view follows the caret and the selection is painted highlighted.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/user/control_internal.h"

namespace win {
namespace {

constexpr size_t kDefaultLimit = 30000;
constexpr int kMargin = 2;

struct EditState : ControlState {
  std::string text;
  size_t anchor = 0, caret = 0;  // the selection runs between them
  size_t limit = kDefaultLimit;
  bool modified = false, focus = false, tracking = false;
  char password = 0;
  std::string undoText;
  bool canUndo = false;
  size_t scroll = 0;   // one line: the first character shown
  size_t topRow = 0;   // several lines: the first row shown
  int xOffset = 0;     // several lines under ES_AUTOHSCROLL: pixels scrolled off at the left
  HGLOBAL handle = 0;
};

size_t Lo(const EditState& st) { return std::min(st.anchor, st.caret); }
size_t Hi(const EditState& st) { return std::max(st.anchor, st.caret); }

std::string Shown(const EditState& st) {
  return st.password ? std::string(st.text.size(), st.password) : st.text;
}

// Widths and the line height, with the control's font on a memory context.
class Measure {
 public:
  explicit Measure(HWND edit) : dc_(CreateCompatibleDC(nullptr)) {
    if (HFONT font = ControlFont(edit)) SelectObject(dc_, font);
  }
  ~Measure() { DeleteDC(dc_); }
  Measure(const Measure&) = delete;
  Measure& operator=(const Measure&) = delete;
  int width(const std::string& text, size_t from, size_t to) const {
    return to > from ? LOWORD(GetTextExtent(dc_, text.data() + from, static_cast<int>(to - from))) : 0;
  }
  int lineHeight() const {
    TEXTMETRIC tm{};
    GetTextMetrics(dc_, &tm);
    return std::max<int>(tm.tmHeight, 1);
  }

 private:
  HDC dc_;
};

bool MultiLine(HWND edit) { return (StyleOf(edit) & ES_MULTILINE) != 0; }

// A row of a control of several lines as shown: the text from `from` to `to`.
struct Row {
  size_t from, to;
};

// Breaks one line at blanks so each row fits `limit` pixels; a word wider than the limit stands
// on a row of its own. The blanks at a break belong to no row.
void WrapLine(std::vector<Row>& rows, const Measure& m, const std::string& text, size_t from, size_t to, int limit) {
  size_t start = from, end = from, at = from;
  while (at < to) {
    const size_t wordEnd = std::min(text.find(' ', at), to);
    if (end > start && m.width(text, start, wordEnd) > limit) {
      rows.push_back({start, end});
      start = end = at;
      continue;
    }
    end = wordEnd;
    at = wordEnd + 1;
  }
  rows.push_back({start, end});
}

// The rows of a control of several lines: its lines (ended by LF, a CR before it not shown), each
// broken to the client's width unless the control scrolls sideways.
std::vector<Row> Rows(HWND edit, const Measure& m, const std::string& shown) {
  RECT client;
  GetClientRect(edit, &client);
  const bool wrap = !(StyleOf(edit) & ES_AUTOHSCROLL);
  std::vector<Row> rows;
  for (size_t at = 0;;) {
    const size_t lf = shown.find('\n', at);
    size_t end = lf == std::string::npos ? shown.size() : lf;
    if (end > at && shown[end - 1] == '\r') --end;
    if (wrap) WrapLine(rows, m, shown, at, end, Width(client) - 2 * kMargin);
    else rows.push_back({at, end});
    if (lf == std::string::npos) return rows;
    at = lf + 1;
  }
}

// The row holding a text offset (an offset in the blanks of a break: the row before).
size_t RowOf(const std::vector<Row>& rows, size_t at) {
  auto after = std::upper_bound(rows.begin(), rows.end(), at, [](size_t a, const Row& r) { return a < r.from; });
  return after == rows.begin() ? 0 : static_cast<size_t>(after - rows.begin() - 1);
}

// The offset of a row nearest to x pixels from the row's start.
size_t OffsetInRow(const Measure& m, const std::string& shown, size_t from, size_t to, int x) {
  for (size_t i = from; i < to; ++i) {
    const int left = m.width(shown, from, i), right = m.width(shown, from, i + 1);
    if (x < (left + right) / 2) return i;
  }
  return to;
}

size_t IndexAt(HWND edit, const EditState& st, int x, int y) {
  std::string shown = Shown(st);
  Measure m(edit);
  if (!MultiLine(edit)) return OffsetInRow(m, shown, st.scroll, shown.size(), x - kMargin);
  const std::vector<Row> rows = Rows(edit, m, shown);
  const size_t row = std::min(st.topRow + static_cast<size_t>(std::max(y - 1, 0) / m.lineHeight()), rows.size() - 1);
  return OffsetInRow(m, shown, rows[row].from, rows[row].to, x - kMargin + st.xOffset);
}

// Keeps the caret in view and places the system caret: one line scrolls by characters; several
// lines scroll by rows, and sideways by pixels under ES_AUTOHSCROLL.
void ShowCaretAt(HWND edit, EditState& st) {
  RECT client;
  GetClientRect(edit, &client);
  std::string shown = Shown(st);
  Measure m(edit);
  const int room = Width(client) - 2 * kMargin;
  if (!MultiLine(edit)) {
    if (st.caret < st.scroll) st.scroll = st.caret;
    while (st.scroll < st.caret && m.width(shown, st.scroll, st.caret) > room) ++st.scroll;
    if (st.focus) SetCaretPos(kMargin + m.width(shown, st.scroll, st.caret), 1);
    InvalidateRect(edit, nullptr, TRUE);
    return;
  }
  const std::vector<Row> rows = Rows(edit, m, shown);
  const int height = m.lineHeight();
  const size_t row = RowOf(rows, st.caret), shownRows = static_cast<size_t>(std::max((Height(client) - 1) / height, 1));
  if (row < st.topRow) st.topRow = row;
  else if (row >= st.topRow + shownRows) st.topRow = row - shownRows + 1;
  st.topRow = std::min(st.topRow, rows.size() - 1);
  const int x = m.width(shown, rows[row].from, std::min(st.caret, rows[row].to));
  if (!(StyleOf(edit) & ES_AUTOHSCROLL)) st.xOffset = 0;
  else if (x < st.xOffset) st.xOffset = std::max(x - room / 4, 0);  // a quarter of the width comes into view with it
  else if (x > st.xOffset + room) st.xOffset = x - room + room / 4;
  if (st.focus) SetCaretPos(kMargin + x - st.xOffset, 1 + static_cast<int>(row - st.topRow) * height);
  InvalidateRect(edit, nullptr, TRUE);
}

void Select(HWND edit, EditState& st, size_t anchor, size_t caret) {
  st.anchor = std::min(anchor, st.text.size());
  st.caret = std::min(caret, st.text.size());
  ShowCaretAt(edit, st);
}

void Changed(HWND edit, EditState& st) {
  st.modified = true;
  ShowCaretAt(edit, st);
  NotifyParent(edit, EN_UPDATE);
  NotifyParent(edit, EN_CHANGE);
}

// Replaces the selection; the part past the limit is dropped with EN_MAXTEXT. False when nothing
// could be inserted and there was nothing to delete.
bool Replace(HWND edit, EditState& st, std::string insert) {
  DWORD style = StyleOf(edit);
  for (char& c : insert) {
    if (style & ES_UPPERCASE) c = AnsiUpperChar(c);
    if (style & ES_LOWERCASE) c = AnsiLowerChar(c);
  }
  size_t lo = Lo(st), hi = Hi(st);
  size_t room = st.limit - std::min(st.limit, st.text.size() - (hi - lo));
  bool cut = insert.size() > room;
  if (cut) insert.resize(room);
  if (cut) NotifyParent(edit, EN_MAXTEXT);
  if (insert.empty() && lo == hi) return false;
  st.undoText = st.text;
  st.canUndo = true;
  st.text.replace(lo, hi - lo, insert);
  st.anchor = st.caret = lo + insert.size();
  Changed(edit, st);
  return !cut;
}

std::string SelectedText(const EditState& st) { return st.text.substr(Lo(st), Hi(st) - Lo(st)); }

void Copy(HWND edit, const EditState& st) {
  if (st.password || Lo(st) == Hi(st) || !OpenClipboard(edit)) return;
  std::string text = SelectedText(st);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
  if (void* p = GlobalLock(block)) {
    std::memcpy(p, text.c_str(), text.size() + 1);
    GlobalUnlock(block);
  }
  EmptyClipboard();
  SetClipboardData(CF_TEXT, block);
  CloseClipboard();
}

void Paste(HWND edit, EditState& st) {
  if (!OpenClipboard(edit)) return;
  std::string text;
  if (auto block = static_cast<HGLOBAL>(GetClipboardData(CF_TEXT))) {
    if (const char* p = static_cast<const char*>(GlobalLock(block))) text.assign(p, strnlen(p, GlobalSize(block)));
    GlobalUnlock(block);
  }
  CloseClipboard();
  if (!(StyleOf(edit) & ES_MULTILINE)) text = text.substr(0, text.find_first_of("\r\n"));
  if (!text.empty()) Replace(edit, st, text);
}

bool ReadOnly(HWND edit) { return (StyleOf(edit) & ES_READONLY) != 0; }

void Cut(HWND edit, EditState& st) {
  Copy(edit, st);
  if (!ReadOnly(edit)) Replace(edit, st, "");
}

void Undo(HWND edit, EditState& st) {
  if (!st.canUndo || ReadOnly(edit)) return;
  std::swap(st.text, st.undoText);
  st.anchor = st.caret = st.text.size();
  Changed(edit, st);
}

void TypeChar(HWND edit, EditState& st, char c) {
  switch (c) {
    case 0x03: Copy(edit, st); return;
    case 0x16: if (!ReadOnly(edit)) Paste(edit, st); return;
    case 0x18: Cut(edit, st); return;
    case 0x1A: Undo(edit, st); return;
    default: break;
  }
  if (ReadOnly(edit)) return MessageBeep(0), void();
  if (c == '\b') {
    if (Lo(st) == Hi(st) && st.caret > 0) st.anchor = st.caret - 1;
    Replace(edit, st, "");
    return;
  }
  if (c == '\r' && (StyleOf(edit) & ES_MULTILINE)) {
    Replace(edit, st, "\r\n");
    return;
  }
  if (static_cast<unsigned char>(c) < 0x20) return;
  if (!Replace(edit, st, std::string(1, c))) MessageBeep(0);
}

size_t LineStart(const std::string& text, size_t at) {
  size_t nl = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  return nl == std::string::npos ? 0 : nl + 1;
}

size_t LineEnd(const std::string& text, size_t at) {
  size_t cr = text.find("\r\n", at);
  return cr == std::string::npos ? text.size() : cr;
}

void KeyDown(HWND edit, EditState& st, UINT vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0, control = GetKeyState(VK_CONTROL) < 0;
  // A combo box's edit leaves the list keys to the combo box.
  if (HWND parent = GetParent(edit); (vk == VK_UP || vk == VK_DOWN || vk == VK_F4 || vk == VK_PRIOR || vk == VK_NEXT ||
                                      vk == VK_RETURN || vk == VK_ESCAPE) &&
                                     parent && GetDlgCtrlID(edit) == kComboEditId) {
    SendMessage(parent, WM_KEYDOWN, vk, 0);
    return;
  }
  size_t to = st.caret;
  switch (vk) {
    case VK_LEFT: to = shift || Lo(st) == Hi(st) ? (st.caret > 0 ? st.caret - 1 : 0) : Lo(st); break;
    case VK_RIGHT: to = shift || Lo(st) == Hi(st) ? std::min(st.caret + 1, st.text.size()) : Hi(st); break;
    case VK_HOME: to = LineStart(st.text, st.caret); break;
    case VK_END: to = LineEnd(st.text, st.caret); break;
    case VK_DELETE:
      if (shift) return Cut(edit, st);
      if (ReadOnly(edit)) return;
      if (Lo(st) == Hi(st)) st.caret = std::min(st.caret + 1, st.text.size());
      Replace(edit, st, "");
      return;
    case VK_INSERT:
      if (control) Copy(edit, st);
      if (shift && !ReadOnly(edit)) Paste(edit, st);
      return;
    default: return;
  }
  Select(edit, st, shift ? st.anchor : to, to);
}

// Text outside the selection keeps the colour the control's parent chose (or grey while disabled);
// the selection is drawn in the highlight colours.
void PaintRun(HDC dc, int x, int y, const std::string& text, size_t from, size_t to, bool selected, COLORREF color) {
  if (to <= from) return;
  SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : color);
  SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
  TextOut(dc, x, y, text.data() + from, static_cast<int>(to - from));
}

// One row from `from` to `to` at x, y, the part of it between lo and hi selected.
void PaintRow(HDC dc, const Measure& m, int x, int y, const std::string& shown, size_t from, size_t to, size_t lo,
              size_t hi, COLORREF color) {
  lo = std::clamp(lo, from, to);
  hi = std::clamp(hi, from, to);
  PaintRun(dc, x, y, shown, from, lo, false, color);
  PaintRun(dc, x + m.width(shown, from, lo), y, shown, lo, hi, true, color);
  PaintRun(dc, x + m.width(shown, from, hi), y, shown, hi, to, false, color);
}

void Paint(HWND edit, EditState& st) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(edit, &ps);
  RECT client;
  GetClientRect(edit, &client);
  FillRect(dc, &client, PrepareControlDC(edit, dc, CTLCOLOR_EDIT));
  const COLORREF color = IsWindowEnabled(edit) ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  std::string shown = Shown(st);
  Measure m(edit);
  const bool showSel = st.focus || (StyleOf(edit) & ES_NOHIDESEL);
  const size_t lo = showSel ? Lo(st) : shown.size(), hi = showSel ? Hi(st) : shown.size();
  if (MultiLine(edit)) {
    const std::vector<Row> rows = Rows(edit, m, shown);
    const int height = m.lineHeight();
    int y = 1;
    for (size_t row = st.topRow; row < rows.size() && y < client.bottom; ++row, y += height)
      PaintRow(dc, m, kMargin - st.xOffset, y, shown, rows[row].from, rows[row].to, lo, hi, color);
  } else {
    PaintRow(dc, m, kMargin, 1, shown, st.scroll, shown.size(), lo, hi, color);
  }
  RECT caret;
  if (CaretRect(edit, &caret)) InvertRect(dc, &caret);
  EndPaint(edit, &ps);
}

void Focus(HWND edit, EditState& st, bool gained) {
  st.focus = gained;
  if (gained) {
    TEXTMETRIC tm{};
    HDC dc = CreateCompatibleDC(nullptr);
    if (HFONT font = ControlFont(edit)) SelectObject(dc, font);
    GetTextMetrics(dc, &tm);
    DeleteDC(dc);
    CreateCaret(edit, 0, 1, tm.tmHeight);
    ShowCaretAt(edit, st);
    ShowCaret(edit);
  } else {
    DestroyCaret();
    st.tracking = false;
  }
  InvalidateRect(edit, nullptr, TRUE);
  NotifyParent(edit, gained ? EN_SETFOCUS : EN_KILLFOCUS);
}

LRESULT Mouse(HWND edit, EditState& st, UINT message, LPARAM lParam) {
  size_t at = IndexAt(edit, st, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
  switch (message) {
    case WM_LBUTTONDOWN:
      if (GetFocus() != edit) SetFocus(edit);
      SetCapture(edit);
      st.tracking = true;
      Select(edit, st, GetKeyState(VK_SHIFT) < 0 ? st.anchor : at, at);
      break;
    case WM_MOUSEMOVE:
      if (st.tracking) Select(edit, st, st.anchor, at);
      break;
    case WM_LBUTTONUP:
      if (st.tracking) ReleaseCapture();
      st.tracking = false;
      break;
    case WM_LBUTTONDBLCLK: {
      size_t lo = at, hi = at;
      while (lo > 0 && st.text[lo - 1] != ' ') --lo;
      while (hi < st.text.size() && st.text[hi] != ' ') ++hi;
      Select(edit, st, lo, hi);
      break;
    }
    default: break;
  }
  return 0;
}

// Offsets and line numbers in a message are unsigned words, so the text may run past 32,767
// characters; only 0xFFFF stands for -1.
constexpr WORD kMinusOne = 0xFFFF;

LRESULT Selection(HWND edit, EditState& st, LPARAM lParam) {
  const WORD start = LOWORD(static_cast<uintptr_t>(lParam));
  const WORD end = HIWORD(static_cast<uintptr_t>(lParam));
  if (start == kMinusOne) {
    Select(edit, st, st.caret, st.caret);  // no selection, the caret stays
    return TRUE;
  }
  size_t a = start, b = end == kMinusOne ? st.text.size() : end;
  Select(edit, st, std::min(a, b), std::max(a, b));
  return TRUE;
}

// Line messages count CR LF separated lines.
LRESULT LineMessage(EditState& st, UINT message, WPARAM wParam, LPARAM lParam) {
  const std::string& t = st.text;
  auto lineStart = [&](size_t line) {
    size_t at = 0;
    for (size_t i = 0; i < line; ++i) {
      size_t cr = t.find("\r\n", at);
      if (cr == std::string::npos) return std::string::npos;
      at = cr + 2;
    }
    return at;
  };
  switch (message) {
    case EM_GETLINECOUNT: {
      size_t n = 1;
      for (size_t at = t.find("\r\n"); at != std::string::npos; at = t.find("\r\n", at + 2)) ++n;
      return static_cast<LRESULT>(n);
    }
    case EM_LINEINDEX: {
      size_t s = LOWORD(wParam) == kMinusOne ? LineStart(t, st.caret) : lineStart(wParam);
      return s == std::string::npos ? -1 : static_cast<LRESULT>(s);
    }
    case EM_LINELENGTH: {
      size_t s = LOWORD(wParam) == kMinusOne ? LineStart(t, st.caret) : LineStart(t, wParam);
      return static_cast<LRESULT>(LineEnd(t, s) - s);
    }
    case EM_LINEFROMCHAR: {
      size_t at = LOWORD(wParam) == kMinusOne ? st.caret : std::min<size_t>(wParam, t.size());
      size_t n = 0;
      for (size_t i = t.find("\r\n"); i != std::string::npos && i < at; i = t.find("\r\n", i + 2)) ++n;
      return static_cast<LRESULT>(n);
    }
    case EM_GETLINE: {
      size_t s = lineStart(wParam);
      auto* buffer = reinterpret_cast<char*>(lParam);
      if (s == std::string::npos || !buffer) return 0;
      size_t room = static_cast<uint8_t>(buffer[0]) | (static_cast<uint8_t>(buffer[1]) << 8);  // first word: the room
      size_t n = std::min(LineEnd(t, s) - s, room);
      std::memcpy(buffer, t.data() + s, n);
      return static_cast<LRESULT>(n);
    }
    default: return 0;
  }
}

// EM_GETHANDLE gives a global block holding the text, which the control keeps; EM_SETHANDLE
// takes the caller's block as the new text and keeps it.
LRESULT Handle(HWND edit, EditState& st, UINT message, WPARAM wParam) {
  if (message == EM_SETHANDLE) {
    auto block = static_cast<HGLOBAL>(wParam);
    const char* p = static_cast<const char*>(GlobalLock(block));
    st.text = p ? std::string(p, strnlen(p, GlobalSize(block))) : std::string();
    GlobalUnlock(block);
    if (st.handle && st.handle != block) GlobalFree(st.handle);
    st.handle = block;
    st.anchor = st.caret = st.scroll = st.topRow = 0;
    st.xOffset = 0;
    st.modified = false;
    st.canUndo = false;
    InvalidateRect(edit, nullptr, TRUE);
    return 0;
  }
  if (!st.handle || GlobalSize(st.handle) < st.text.size() + 1) {
    if (st.handle) GlobalFree(st.handle);
    st.handle = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(st.text.size() + 1));
  }
  if (void* p = GlobalLock(st.handle)) std::memcpy(p, st.text.c_str(), st.text.size() + 1);
  GlobalUnlock(st.handle);
  return static_cast<LRESULT>(st.handle);
}

LRESULT EditMessage(HWND edit, EditState& st, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case EM_GETSEL: return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(Lo(st)), static_cast<WORD>(Hi(st))));
    case EM_SETSEL: return Selection(edit, st, lParam);
    case EM_REPLACESEL: {
      const char* text = reinterpret_cast<const char*>(lParam);
      Replace(edit, st, text ? text : "");
      return 0;
    }
    case EM_LIMITTEXT: st.limit = wParam ? static_cast<size_t>(wParam) : kDefaultLimit; return 0;
    case EM_GETMODIFY: return st.modified;
    case EM_SETMODIFY: st.modified = wParam != 0; return 0;
    case EM_CANUNDO: return st.canUndo;
    case EM_UNDO: Undo(edit, st); return st.canUndo;
    case EM_EMPTYUNDOBUFFER: st.canUndo = false; return 0;
    case EM_SETPASSWORDCHAR: st.password = static_cast<char>(wParam); InvalidateRect(edit, nullptr, TRUE); return 0;
    case EM_GETPASSWORDCHAR: return static_cast<uint8_t>(st.password);
    case EM_SETREADONLY:
      SetWindowLong(edit, GWL_STYLE, static_cast<LONG_PTR>(wParam ? StyleOf(edit) | ES_READONLY : StyleOf(edit) & ~ES_READONLY));
      return TRUE;
    case EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(MultiLine(edit) ? st.topRow : 0);
    case EM_GETHANDLE:
    case EM_SETHANDLE: return Handle(edit, st, message, wParam);
    default: return LineMessage(st, message, wParam, lParam);
  }
}

LRESULT DialogCode(HWND edit, LPARAM lParam) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  auto* msg = reinterpret_cast<const MSG*>(lParam);
  if ((StyleOf(edit) & (ES_MULTILINE | ES_WANTRETURN)) == (ES_MULTILINE | ES_WANTRETURN) && msg &&
      msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN)
    code |= DLGC_WANTALLKEYS;
  if (GetDlgCtrlID(edit) == kComboEditId) code |= SendMessage(GetParent(edit), WM_GETDLGCODE, 0, lParam);
  return code;
}

}  // namespace

LRESULT EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
  EditState& st = ControlStateOf<EditState>(edit);
  switch (message) {
    case WM_CREATE:
      st.text = WindowTextOf(edit);
      if (StyleOf(edit) & ES_PASSWORD) st.password = '*';
      return 0;
    case WM_NCDESTROY:
      if (st.handle) GlobalFree(st.handle);
      st.handle = 0;
      return 0;
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      st.text = text ? text : "";
      st.anchor = st.caret = st.scroll = st.topRow = 0;
      st.xOffset = 0;
      st.modified = false;
      st.canUndo = false;
      ShowCaretAt(edit, st);
      NotifyParent(edit, EN_UPDATE);
      NotifyParent(edit, EN_CHANGE);
      return TRUE;
    }
    case WM_GETTEXT: return CopyWindowText(st.text, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(st.text.size());
    case WM_GETDLGCODE: return DialogCode(edit, lParam);
    case WM_CHAR: TypeChar(edit, st, static_cast<char>(wParam)); return 0;
    case WM_KEYDOWN: KeyDown(edit, st, static_cast<UINT>(wParam)); return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_DOWN && GetDlgCtrlID(edit) == kComboEditId) SendMessage(GetParent(edit), WM_KEYDOWN, VK_F4, 0);
      return DefWindowProc(edit, message, wParam, lParam);
    case WM_SETFOCUS: Focus(edit, st, true); return 0;
    case WM_KILLFOCUS: Focus(edit, st, false); return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: return Mouse(edit, st, message, lParam);
    case WM_CUT: Cut(edit, st); return 0;
    case WM_COPY: Copy(edit, st); return 0;
    case WM_PASTE: if (!ReadOnly(edit)) Paste(edit, st); return 0;
    case WM_CLEAR: if (!ReadOnly(edit)) Replace(edit, st, ""); return 0;
    case WM_UNDO: Undo(edit, st); return TRUE;
    case WM_SETCURSOR: SetCursor(LoadCursor(nullptr, IDC_IBEAM)); return TRUE;
    case WM_ENABLE: InvalidateRect(edit, nullptr, TRUE); return 0;
    case WM_PAINT: Paint(edit, st); return 0;
    case WM_ERASEBKGND: return 1;
    default:
      if (message >= EM_GETSEL && message <= EM_GETPASSWORDCHAR) return EditMessage(edit, st, message, wParam, lParam);
      return DefWindowProc(edit, message, wParam, lParam);
  }
}

}  // namespace win
