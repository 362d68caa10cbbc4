// The tool bars' layout, painting and mouse handling, and the main window's bars of a run.
#include "zbqry01/builder/bld_tools.h"

#include <memory>

#include "platform/keyboard/keyboard.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/resources/qry_tool_bitmaps.h"

namespace {

// Lays out, paints and tracks two kinds of tool bar, and keeps the main window's tool bar and
// status bar in one global. The row tables become ToolButton arrays whose x and visible fields
// drive both painting and hit testing. A window procedure finds the bar object in window long 0
// and passes messages to it; a press captures the mouse, a move changes the held button, and the
// release hands its command to act. bldRegisterBarClasses must run before a bar can create its
// window.
struct ToolRow {
  const char* smallBitmap;
  const char* largeBitmap;
  uint16_t command;
  uint16_t clause;
  uint16_t status;
};

// Row positions matter: place treats the first two rows as the view buttons, Layout reads row 4 to
// learn whether the clause buttons are up, and inBand takes the last row as the right end, so that
// row must keep clause 0.
constexpr ToolRow kMainToolRows[kMainToolButtons] = {
    {"SQLBLD_MAIN", "SQLBLD_BMAIN", 0, 1, 10030},
    {"SQLBLD_BROWSE", "SQLBLD_BBROWSE", 1, 0, 10032},
    {"SQLBLD_TABLE", "SQLBLD_BTABLE", 2, 0, 10033},
    {"SQLBLD_JOIN", "SQLBLD_BJOIN", 3, 1, 10034},
    {"SQLBLD_SELECT", "SQLBLD_BSELECT", 4, 1, 10035},
    {"SQLBLD_ORDERBY", "SQLBLD_BORDERBY", 5, 1, 10036},
    {"SQLBLD_WHERE", "SQLBLD_BWHERE", 6, 1, 10037},
    {"SQLBLD_GROUPBY", "SQLBLD_BGROUPBY", 7, 1, 10038},
    {"SQLBLD_HAVING", "SQLBLD_BHAVING", 8, 1, 10039},
    {"SQLBLD_EDITTEXT", "SQLBLD_BEDITTEXT", 9, 0, 10040},
    {"SQLBLD_ERRCHK", "SQLBLD_BERRCHK", 10, 0, 10042},
};

// The commands reach the editor as WM_COMMAND ids; 1031 is left out because kEditCmdStatus uses
// it.
constexpr ToolRow kEditToolRows[kEditToolButtons] = {
    {"SQLBLD_CUT", "SQLBLD_BCUT", 1025, 0, 10045},
    {"SQLBLD_COPY", "SQLBLD_BCOPY", 1026, 0, 10046},
    {"SQLBLD_PASTE", "SQLBLD_BPASTE", 1027, 0, 10047},
    {"SQLBLD_FIND", "SQLBLD_BFIND", 1028, 0, 10048},
    {"SQLBLD_FINDNEXT", "SQLBLD_BFINDNEXT", 1029, 0, 10049},
    {"SQLBLD_REPLACE", "SQLBLD_BREPLACE", 1030, 0, 10050},
    {"SQLBLD_ERRCHK", "SQLBLD_BERRCHK", 1032, 0, 10042},
};

// A bar is its button height plus 6: a small one is 28 high, with 2 rows above the buttons and 4
// below, the last of them the bottom line. inBand has this 2 as a literal, so both change
// together.
constexpr int16_t kToolTop = 2;
constexpr int16_t kSmallWidth = 26;
constexpr int16_t kSmallHeight = 22;
constexpr int16_t kLargeSide = 32;
// The main bar's views: the buttons before the gap.
constexpr int kViewButtons = 2;

// One bar holds the mouse at a time.
bool gToolCapture = false;

// x stays 0 until the owning bar places the button.
ToolButton toolButton(const ToolRow& row, bool large) {
  return ToolButton{large ? row.largeBitmap : row.smallBitmap, 0, kToolTop, row.command, row.clause, 1, row.status};
}

// The button's rectangle, grown on every side and shifted right and down.
win::RECT toolRect(const ToolButton& b, int width, int height, int grow = 0, int shift = 0) {
  return win::RECT{static_cast<int16_t>(b.x - grow + shift), static_cast<int16_t>(b.y - grow + shift),
                   static_cast<int16_t>(b.x + width + grow + shift), static_cast<int16_t>(b.y + height + grow + shift)};
}

// Copies the button's bitmap to the rectangle's corner; false when the bitmap is missing.
bool toolBlit(win::HDC dc, const ToolButton& b, const win::RECT& r, int width, int height) {
  win::HBITMAP bitmap = bldLoadToolBitmap(b.bitmap);
  if (bitmap == 0) return false;
  win::HDC memory = win::CreateCompatibleDC(dc);
  win::SetMapMode(memory, win::GetMapMode(dc));
  win::HGDIOBJ old = win::SelectObject(memory, bitmap);
  win::POINT extent{static_cast<int16_t>(width + 3), static_cast<int16_t>(height + 3)};
  // The bitmap's size is in device pixels while BitBlt takes logical units, so the extent is
  // converted in the target's mapping mode, which the memory DC was given above.
  win::DPtoLP(dc, &extent, 1);
  win::BitBlt(dc, r.left, r.top, extent.x, extent.y, memory, 0, 0, win::SRCCOPY);
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  win::SelectObject(memory, old);
  win::DeleteDC(memory);
  win::DeleteObject(bitmap);
  return true;
}

// A held button looks pushed in: dark along its top and left, its bevel's light edges gone.
void toolSunken(win::HDC dc, const win::RECT& r, int width, int height) {
  win::HPEN dark = win::CreatePen(win::PS_SOLID, 1, win::RGB(128, 128, 128));
  win::HGDIOBJ old = win::SelectObject(dc, dark);
  win::MoveTo(dc, r.left, r.top + height - 1);
  win::LineTo(dc, r.left, r.top);
  win::LineTo(dc, r.left + width, r.top);
  win::SelectObject(dc, old);
  win::DeleteObject(dark);
}

}  // namespace

bool ToolBarBase::createIn(win::HWND parent, const char* className, void* createParam) {
  // A second call keeps the existing window and reports success.
  if (hwnd != nullptr) return true;
  win::RECT client{};
  win::GetClientRect(parent, &client);
  hwnd = win::CreateWindow(className, "", win::WS_CHILD, 0, 0, client.right, barHeight, parent, nullptr,
                           bldBarsInstance(), createParam);
  if (hwnd == nullptr) return false;
  // The editor's bar learns its object only now; it is shown once it has it.
  win::SetWindowLong(hwnd, 0, reinterpret_cast<win::LONG_PTR>(this));
  win::ShowWindow(hwnd, win::SW_SHOW);
  win::UpdateWindow(hwnd);
  return true;
}

void ToolBarBase::Destroy() {
  if (hwnd != nullptr && win::IsWindow(hwnd)) {
    // A bar destroyed while a button is held would otherwise leave gToolCapture set with no window
    // to clear it.
    if (win::GetCapture() == hwnd) {
      win::ReleaseCapture();
      gToolCapture = false;
    }
    // With the long cleared, the messages sent during DestroyWindow go to DefWindowProc and no
    // longer reach this object.
    win::SetWindowLong(hwnd, 0, 0);
    win::DestroyWindow(hwnd);
  }
  // The parent may already have destroyed its child window, so the handle is dropped in either
  // case; createIn can then make a new window.
  hwnd = nullptr;
  pressed = nullptr;
}

void ToolBarBase::paint() {
  win::PAINTSTRUCT ps{};
  win::HDC dc = win::BeginPaint(hwnd, &ps);
  win::RECT client{};
  win::GetClientRect(hwnd, &client);
  win::MoveTo(dc, client.left, client.bottom - 1);
  win::LineTo(dc, client.right, client.bottom - 1);
  for (int i = 0; i < count_; ++i) {
    const ToolButton& b = buttons[i];
    win::RECT r = toolRect(b, buttonWidth, buttonHeight);
    // Only buttons that overlap the invalid rectangle are drawn. The unshifted rectangle serves
    // for the held button too, since repaint invalidates one unit more on every side, enough for
    // its shift by one.
    const bool meets = r.left < ps.rcPaint.right && ps.rcPaint.left < r.right && r.top < ps.rcPaint.bottom &&
                       ps.rcPaint.top < r.bottom;
    if (!b.visible || !meets) continue;
    if (&b == pressed) r = toolRect(b, buttonWidth, buttonHeight, 0, 1);
    if (!toolBlit(dc, b, r, buttonWidth, buttonHeight)) {
      win::MessageBeep(0);
      // A missing bitmap ends the loop and not the method: EndPaint must still run, or the area
      // stays invalid and WM_PAINT keeps coming.
      break;
    }
    if (&b == pressed) toolSunken(dc, r, buttonWidth, buttonHeight);
  }
  win::EndPaint(hwnd, &ps);
}

// A quick test of the whole strip before the buttons are searched. It relies on the last button
// being placed and visible, which holds because its clause is 0 in both tables.
bool ToolBarBase::inBand(int x, int y) const {
  return x >= 2 && y >= 2 && y <= buttonHeight + 2 && x <= buttons[count_ - 1].x + buttonWidth;
}

// Both edges count as inside. Neighbours still do not overlap: a small button at x 2 takes 2 to 28
// and the next starts at 30, so 29 hits nothing.
ToolButton* ToolBarBase::hit(int x, int y) const {
  for (int i = 0; i < count_; ++i) {
    ToolButton& b = buttons[i];
    if (b.visible && x >= b.x && x <= b.x + buttonWidth && y >= b.y && y <= b.y + buttonHeight) return &b;
  }
  return nullptr;
}

void ToolBarBase::repaint(const ToolButton& button) {
  const win::RECT r = toolRect(button, buttonWidth, buttonHeight, 1);
  win::InvalidateRect(hwnd, &r, win::TRUE);
}

// The button drawn pressed (null: none), the old one drawn up, and the description shown.
void ToolBarBase::press(ToolButton* button) {
  // Moves within one button end here, so they cause no flicker and no repeated description.
  if (button == pressed) return;
  if (pressed != nullptr) repaint(*pressed);
  // The change has to come before UpdateWindow, which paints at once and compares each button with
  // pressed.
  pressed = button;
  if (pressed != nullptr) repaint(*pressed);
  win::UpdateWindow(hwnd);
  describe(pressed);
}

void ToolBarBase::mouseDown(int x, int y) {
  if (!inBand(x, y)) return;
  ToolButton* b = hit(x, y);
  if (b == nullptr) return;
  // Capture brings the later moves and the release here even when the pointer leaves the bar.
  win::SetCapture(hwnd);
  gToolCapture = true;
  press(b);
}

// Sliding off the buttons lets the held one up, and sliding onto another presses that one. The
// release therefore acts on the button last under the pointer, not on the one first pressed.
void ToolBarBase::mouseMove(int x, int y) {
  if (!gToolCapture || win::GetCapture() != hwnd) return;
  press(inBand(x, y) ? hit(x, y) : nullptr);
}

void ToolBarBase::mouseUp() {
  // Capture is given up before the command runs, so a window the command opens can receive the
  // mouse.
  if (win::GetCapture() == hwnd) win::ReleaseCapture();
  gToolCapture = false;
  ToolButton* b = pressed;
  // Nothing is held when the pointer was released off the buttons or the press began elsewhere.
  if (b == nullptr) return;
  repaint(*b);
  // The button is drawn up and its description removed before act, because the command may run for
  // long or open a dialog. b keeps the button for the call.
  pressed = nullptr;
  describe(nullptr);
  win::UpdateWindow(hwnd);
  act(*b);
}

win::LRESULT ToolBarBase::WndProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  // The signed macros matter during capture: a pointer left of or above the bar gives negative
  // coordinates, which inBand must see as such.
  const int x = win::GET_X_LPARAM(lParam);
  const int y = win::GET_Y_LPARAM(lParam);
  switch (message) {
    case win::WM_PAINT: paint(); return 0;
    // Returning 1 tells Windows that the cursor is set, so nothing later replaces it.
    case win::WM_SETCURSOR: win::SetCursor(win::LoadCursor(nullptr, win::IDC_ARROW)); return 1;
    case win::WM_LBUTTONDOWN: mouseDown(x, y); return 0;
    case win::WM_MOUSEMOVE: mouseMove(x, y); return 0;
    case win::WM_LBUTTONUP:
    case win::WM_NCLBUTTONUP: mouseUp(); return 0;
    default: return win::DefWindowProc(hwnd, message, wParam, lParam);
  }
}

Toolbar::Toolbar(bool viewButtons, bool useLarge, std::function<int(uint16_t)> run,
                 std::function<void(const char*)> status)
    : ToolBarBase(kMainToolButtons), showViewButtons(viewButtons), run_(std::move(run)), status_(std::move(status)) {
  for (int i = 0; i < kMainToolButtons; ++i) {
    smallSet[i] = toolButton(kMainToolRows[i], false);
    largeSet[i] = toolButton(kMainToolRows[i], true);
  }
  // place reads the clause fields, so it follows the loop that fills both sets.
  place(true);
  // SetLargeIcons does nothing when the size is unchanged. Starting from the opposite value makes
  // it set buttons and the measures in every case.
  large = !useLarge;
  SetLargeIcons(useLarge);
}

// Both sets at once, each with its own button width; the view buttons are followed by a gap as
// wide as a button while the clause buttons are shown.
void Toolbar::place(bool clauses) {
  int16_t smallX = 2;
  int16_t largeX = 2;
  for (int i = 0; i < kMainToolButtons; ++i) {
    // With small icons and all buttons shown, the x values are 2, 30, then 86 after the gap, up to
    // 310 for the last. Without the clause buttons rows 1, 2, 9 and 10 remain, at 2, 30, 58 and
    // 86.
    const bool wanted = (i >= kViewButtons || showViewButtons) && (clauses || smallSet[i].clause == 0);
    smallSet[i].visible = largeSet[i].visible = wanted ? 1 : 0;
    // A hidden button takes no room, and its stale x is harmless to hit and paint, which both test
    // visible first.
    if (!wanted) continue;
    smallSet[i].x = smallX;
    largeSet[i].x = largeX;
    const int steps = (i == kViewButtons - 1 && clauses) ? 2 : 1;
    smallX = static_cast<int16_t>(smallX + steps * (kSmallWidth + 2));
    largeX = static_cast<int16_t>(largeX + steps * (kLargeSide + 2));
  }
}

bool Toolbar::CreateWindow(win::HWND parent) { return createIn(parent, kBldToolsClass, this); }

void Toolbar::Layout(bool shown) {
  // Row 4 has clause 1 and is no view button, so its visible flag alone tells the present layout.
  if ((smallSet[4].visible != 0) == shown) return;
  place(shown);
  if (hwnd != nullptr) win::InvalidateRect(hwnd, nullptr, win::TRUE);
}

int Toolbar::SetLargeIcons(bool useLarge) {
  if (useLarge == large) return 0;
  large = useLarge;
  buttonWidth = large ? kLargeSide : kSmallWidth;
  buttonHeight = large ? kLargeSide : kSmallHeight;
  otherWidth = large ? kSmallWidth : kLargeSide;
  // buttons points into this object's own arrays, so a Toolbar must not be copied or moved.
  buttons = large ? largeSet : smallSet;
  barHeight = static_cast<int16_t>(buttonHeight + 6);
  // The held button belongs to the set just left, and paint compares addresses.
  pressed = nullptr;
  if (hwnd != nullptr) {
    win::RECT client{};
    win::GetClientRect(win::GetParent(hwnd), &client);
    win::MoveWindow(hwnd, 0, 0, client.right, barHeight, win::TRUE);
    win::InvalidateRect(hwnd, nullptr, win::TRUE);
    win::UpdateWindow(hwnd);
  }
  return 1;
}

void Toolbar::act(const ToolButton& button) {
  if (run_) run_(button.command);
}

void Toolbar::describe(const ToolButton* button) {
  if (!status_) return;
  // text owns the characters for the length of the status_ call; a callback that needs them later
  // must copy them. No button and an empty text both give null.
  const std::string text = button != nullptr ? bldLoadText(button->statusText, 80) : std::string();
  status_(text.empty() ? nullptr : text.c_str());
}

// Only one set is built, so the icon size is fixed for the bar's life. Seven small buttons start
// at 2, 30 and so on to 170; large ones step by 34 and end at 206.
EditToolbar::EditToolbar(bool useLarge) : ToolBarBase(kEditToolButtons) {
  large = useLarge;
  buttonWidth = large ? kLargeSide : kSmallWidth;
  buttonHeight = large ? kLargeSide : kSmallHeight;
  barHeight = static_cast<int16_t>(buttonHeight + 6);
  for (int i = 0; i < kEditToolButtons; ++i) {
    set[i] = toolButton(kEditToolRows[i], large);
    set[i].x = static_cast<int16_t>(2 + i * (buttonWidth + 2));
  }
  buttons = set;
}

bool EditToolbar::CreateWindow(win::HWND editor) {
  // act and describe send to this window, so it is known before the bar can get any mouse message.
  parent = editor;
  return createIn(editor, kBldDlgToolsClass, nullptr);
}

void EditToolbar::act(const ToolButton& button) { win::SendMessage(parent, win::WM_COMMAND, button.command, 0); }

void EditToolbar::describe(const ToolButton* button) {
  win::SendMessage(parent, win::WM_COMMAND, kEditCmdStatus, button != nullptr ? button->statusText : kStrReady);
}

void bldRegisterBarClasses(win::HINSTANCE instance) {
  win::WNDCLASS wc{};
  // These four bytes are window long 0, which toolBarOf reads.
  wc.cbWndExtra = 4;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<win::HBRUSH>(win::GetStockObject(win::LTGRAY_BRUSH));
  wc.lpfnWndProc = &TOOLSWNDPROC;
  wc.lpszClassName = kBldToolsClass;
  win::RegisterClass(&wc);
  wc.lpfnWndProc = &DLGTOOLSWNDPROC;
  wc.lpszClassName = kBldDlgToolsClass;
  win::RegisterClass(&wc);
  bldRegisterStatusClass(instance);
}

namespace {

ToolBarBase* toolBarOf(win::HWND window) { return reinterpret_cast<ToolBarBase*>(win::GetWindowLong(window, 0)); }

struct MainBars {
  std::unique_ptr<Toolbar> toolbar;
  std::unique_ptr<StatusBar> status;
  win::HWND window = nullptr;
};
MainBars gMainBars;

}  // namespace

win::LRESULT TOOLSWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_CREATE) {
    const auto* create = reinterpret_cast<const win::CREATESTRUCT*>(lParam);
    // The parameter began as a Toolbar pointer turned into void*, so it is cast back to that same
    // type first and only then to the base that toolBarOf expects.
    auto* bar = static_cast<Toolbar*>(create->lpCreateParams);
    win::SetWindowLong(window, 0, reinterpret_cast<win::LONG_PTR>(static_cast<ToolBarBase*>(bar)));
  }
  ToolBarBase* bar = toolBarOf(window);
  return bar != nullptr ? bar->WndProc(message, wParam, lParam) : win::DefWindowProc(window, message, wParam, lParam);
}

win::LRESULT DLGTOOLSWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept {
  if (message == win::WM_CREATE) win::SetWindowLong(window, 0, 0);
  ToolBarBase* bar = toolBarOf(window);
  // Until createIn has stored both the handle and the object, messages get the default handling.
  if (bar == nullptr || bar->hwnd != window) return win::DefWindowProc(window, message, wParam, lParam);
  return bar->WndProc(message, wParam, lParam);
}

bool bldMainBarsCreate(win::HWND mainWindow, bool viewButtons, bool large, std::function<int(uint16_t)> run,
                       std::function<void(const char*)> status) {
  if (!status) status = [](const char* text) { bldMainStatusText(text); };
  // Bars of an earlier run go first, so calling this again replaces them.
  bldMainBarsDestroy();
  gMainBars.window = mainWindow;
  gMainBars.status = std::make_unique<StatusBar>(mainWindow);
  gMainBars.toolbar = std::make_unique<Toolbar>(viewButtons, large, std::move(run), std::move(status));
  const bool made = gMainBars.toolbar->CreateWindow(mainWindow);
  // The status bar is made even if the tool bar failed. After false the objects stay in gMainBars
  // until bldMainBarsDestroy.
  return gMainBars.status->CreateWindow(mainWindow) && made;
}

void bldMainBarsResize() {
  if (gMainBars.status) gMainBars.status->Resize(gMainBars.window);
  if (gMainBars.toolbar && gMainBars.toolbar->hwnd != nullptr) {
    win::RECT client{};
    win::GetClientRect(gMainBars.window, &client);
    win::MoveWindow(gMainBars.toolbar->hwnd, 0, 0, client.right, gMainBars.toolbar->barHeight, win::TRUE);
  }
}

void bldMainBarsDestroy() {
  if (gMainBars.toolbar) gMainBars.toolbar->Destroy();
  if (gMainBars.status) gMainBars.status->Destroy();
  // Assigning an empty value frees both objects; from then on the functions below do nothing or
  // return 0 or null.
  gMainBars = MainBars{};
}

void bldMainStatusText(const char* text) {
  if (gMainBars.status) gMainBars.status->SetText(text);
}

void bldMainToolbarLarge(bool large) {
  if (gMainBars.toolbar) gMainBars.toolbar->SetLargeIcons(large);
}

void bldMainToolbarLayout(bool understood) {
  if (gMainBars.toolbar) gMainBars.toolbar->Layout(understood);
}

// Either 28 or 38 with bars, by icon size, and 0 without them, so a caller can subtract it
// unconditionally.
int bldMainToolbarHeight() { return gMainBars.toolbar ? gMainBars.toolbar->barHeight : 0; }
int bldMainStatusHeight() { return gMainBars.status ? gMainBars.status->height : 0; }
Toolbar* bldMainToolbar() { return gMainBars.toolbar.get(); }
