// Dialog boxes: the template registry, building a dialog from its template in dialog units of its
// font, the modal loop of DialogBox, EndDialog and the dialog class's default procedure.
#include <map>

#include "platform/user/dialog_internal.h"
#include "platform/user/script.h"

namespace win {
namespace {

// Turns registered templates into dialog windows and runs the modal ones. Calls by name need an
// earlier RegisterDialogs; they and the indirect calls meet in CreateDialogIndirectParam, which
// makes the font, the window and the controls in that order and then sends WM_INITDIALOG. The
// DialogState attached to the window carries the font, the default button and the outcome.
// EndDialog only marks that state; RunModalDialog, pumping messages through RunModalLoop, sees the
// mark, reads the result and destroys the window.
std::map<std::pair<HINSTANCE, std::string>, const DialogTemplate*, std::less<>>& Templates() {
  static std::map<std::pair<HINSTANCE, std::string>, const DialogTemplate*, std::less<>> templates;
  return templates;
}

// The registry key of a name: integer ids as "#id", names in upper case (they compare case-blind).
std::string TemplateKey(const char* name) {
  // Tested before the pointer is read as text, because an id is not an address: id 100 gives
  // "#100".
  if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<uintptr_t>(name));
  std::string key = name;
  for (char& c : key) c = AnsiUpperChar(c);
  return key;
}

const DialogTemplate* FindTemplate(HINSTANCE instance, const char* name) {
  if (!name) return nullptr;
  auto found = Templates().find({instance, TemplateKey(name)});
  return found == Templates().end() ? nullptr : found->second;
}

HFONT MakeDialogFont(const DialogTemplate& t) {
  if (!(t.style & DS_SETFONT) || !t.fontName) return 0;
  LOGFONT lf{};
  // Rounds to the nearest pixel; the minus sign asks for character height, not cell height. At 96
  // pixels per inch, 8 points give (768 + 36) / 72 = 11, so -11.
  lf.lfHeight = static_cast<int16_t>(-((t.pointSize * kPixelsPerInch + 36) / 72));
  lf.lfWeight = FW_BOLD;  // dialog fonts are bold, as the system font is
  lf.lfCharSet = ANSI_CHARSET;
  std::string face = t.fontName;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

// Base units of a font: the average character width and the character height.
POINT BaseUnitsOf(HFONT font) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = font ? SelectObject(dc, font) : 0;
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  if (font) SelectObject(dc, old);
  DeleteDC(dc);
  return MakePoint(std::max<int>(tm.tmAveCharWidth, 1), std::max<int>(tm.tmHeight, 1));
}

// Width and height are scaled apart from the origin, so equal controls stay equal wherever they
// stand. With a base width of 7, x 5 and cx 50 give left 8 and width 87.
RECT ToPixels(POINT units, int x, int y, int cx, int cy) {
  int left = x * units.x / 4, top = y * units.y / 8;
  return MakeRect(left, top, left + cx * units.x / 4, top + cy * units.y / 8);
}

HWND CreateDialogWindow(HINSTANCE instance, const DialogTemplate& t, HWND owner, HFONT font, POINT units) {
  RECT client = ToPixels(units, t.x, t.y, t.cx, t.cy);
  RECT frame = MakeRect(0, 0, Width(client), Height(client));
  AdjustWindowRect(&frame, t.style, t.menuName != nullptr);
  POINT at = MakePoint(client.left, client.top);
  if (owner && !(t.style & DS_ABSALIGN)) ClientToScreen(owner, &at);
  // Stays hidden until the controls exist and WM_INITDIALOG has run; CreateDialogIndirectParam
  // shows it then.
  DWORD style = (t.style & ~WS_VISIBLE) | ((t.style & WS_CHILD) ? 0 : WS_POPUP);
  const char* cls = t.className ? t.className : kDialogClass;
  HMENU menu = t.menuName ? LoadMenu(instance, t.menuName) : nullptr;
  HWND d = CreateWindowEx(0, cls, t.caption ? t.caption : "", style, at.x, at.y, Width(frame),
                          Height(frame), owner, menu, instance, nullptr);
  // From here the state owns the font; without a window the caller still has to delete it.
  if (d) DialogOf(d)->font = font;
  return d;
}

bool CreateControls(HWND d, HINSTANCE instance, const DialogTemplate& t, POINT units) {
  DialogState* st = DialogOf(d);
  for (const DialogItemTemplate& item : t.items) {
    RECT r = ToPixels(units, item.x, item.y, item.cx, item.cy);
    HWND c = CreateWindowEx(item.exStyle, item.className, item.text ? item.text : "", item.style | WS_CHILD,
                            r.left, r.top, Width(r), Height(r), d,
                            reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance, nullptr);
    if (!c) return false;
    if (st->font) SendMessage(c, WM_SETFONT, st->font, 0);
    // The low four style bits hold the button kind; the first default push button in template
    // order wins.
    if (!st->defId && detail::sameTextCaseBlind(item.className, kButtonClass) && (item.style & 0x0F) == BS_DEFPUSHBUTTON)
      st->defId = item.id;
  }
  return true;
}

}  // namespace

DialogState::~DialogState() {
  if (font) DeleteObject(font);
}

DialogState* DialogOf(HWND dialog) {
  WindowRec* w = Rec(dialog);
  if (!w) return nullptr;
  // The cast is null for an empty slot and for another kind of control state; in both cases a new
  // DialogState takes the slot.
  auto* st = dynamic_cast<DialogState*>(w->control.get());
  if (!st) {
    w->control = std::make_unique<DialogState>();
    st = static_cast<DialogState*>(w->control.get());
  }
  return st;
}

void RegisterDialogs(HINSTANCE instance, std::span<const DialogResource> dialogs) {
  // Only the template's address is kept, so the template must outlive its registration.
  // Registering the same name again for an instance replaces the earlier entry.
  for (const DialogResource& d : dialogs) Templates()[{instance, TemplateKey(d.name)}] = d.dialog;
}

DWORD GetDialogBaseUnits() {
  POINT units = BaseUnitsOf(0);
  return MAKELONG(static_cast<WORD>(units.x), static_cast<WORD>(units.y));
}

void MapDialogRect(HWND dialog, RECT* rect) {
  DialogState* st = DialogOf(dialog);
  if (!st || !rect) return;
  POINT units = BaseUnitsOf(st->font);
  // Both corners are converted as points, so a width can differ by a pixel from a control's: at
  // base width 7, edges 5 and 55 become 8 and 96, which is 88 wide, not 87.
  RECT r = ToPixels(units, rect->left, rect->top, 0, 0);
  RECT far = ToPixels(units, rect->right, rect->bottom, 0, 0);
  *rect = MakeRect(r.left, r.top, far.left, far.top);
}

HWND CreateDialogIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                               LPARAM init) {
  if (!dialog) return nullptr;
  HFONT font = MakeDialogFont(*dialog);
  POINT units = BaseUnitsOf(font);
  HWND d = CreateDialogWindow(instance, *dialog, owner, font, units);
  if (!d) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  // Set before the controls are made, so that what they send to their parent already reaches the
  // procedure. Messages sent while the dialog window itself was being created went to the
  // defaults.
  SetWindowLong(d, DWL_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  if (!CreateControls(d, instance, *dialog, units)) {
    DestroyWindow(d);
    return nullptr;
  }
  if (font) SendMessage(d, WM_SETFONT, font, 0);
  HWND first = GetNextDlgTabItem(d, nullptr, FALSE);
  // Zero means the procedure placed the focus itself. It may also have destroyed the dialog, hence
  // the window checks here and below.
  if (SendMessage(d, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), init) && IsWindow(d) && first)
    DlgSetFocus(d, first);
  if (!IsWindow(d)) return nullptr;
  if (dialog->style & WS_VISIBLE) ShowWindow(d, SW_SHOWNORMAL);
  return d;
}

HWND CreateDialogParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM init) {
  return CreateDialogIndirectParam(instance, FindTemplate(instance, templateName), owner, proc, init);
}

HWND CreateDialog(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
  return CreateDialogParam(instance, templateName, owner, proc, 0);
}

int RunModalDialog(HWND d, HWND owner) {
  if (!d) return -1;
  HWND ownerTop = owner && Rec(owner) ? static_cast<HWND>(TopLevelOf(Rec(owner))) : nullptr;
  // An owner that was already disabled is left so, and is not enabled afterwards.
  bool reenable = ownerTop && IsWindowEnabled(ownerTop);
  if (reenable) EnableWindow(ownerTop, FALSE);
  DialogState* st = DialogOf(d);
  // EndDialog may have been called during WM_INITDIALOG; the dialog is then never shown and the
  // loop returns at once.
  if (!st->ended) {
    ShowWindow(d, SW_SHOWNORMAL);
    UpdateWindow(d);
  }
  ModalEnd end = RunModalLoop(d, MSGF_DIALOGBOX, [&] { return !IsWindow(d) || DialogOf(d)->ended; });
  // Read before DestroyWindow, since the state goes with the window. A dialog destroyed from
  // elsewhere gives -1.
  int result = end == ModalEnd::kFailed || !IsWindow(d) ? -1 : DialogOf(d)->result;
  // The owner is enabled before the dialog goes, so that activation can return to it.
  if (reenable && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
  if (IsWindow(d)) DestroyWindow(d);
  return result;
}

int DialogBoxIndirectParam(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc,
                           LPARAM init) {
  DialogTemplate hidden = dialog ? *dialog : DialogTemplate{};
  hidden.style &= ~WS_VISIBLE;  // shown by the loop, after WM_INITDIALOG
  return dialog ? RunModalDialog(CreateDialogIndirectParam(instance, &hidden, owner, proc, init), owner) : -1;
}

int DialogBoxIndirect(HINSTANCE instance, const DialogTemplate* dialog, HWND owner, DLGPROC proc) {
  return DialogBoxIndirectParam(instance, dialog, owner, proc, 0);
}

int DialogBoxParam(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc, LPARAM init) {
  return DialogBoxIndirectParam(instance, FindTemplate(instance, templateName), owner, proc, init);
}

int DialogBox(HINSTANCE instance, const char* templateName, HWND owner, DLGPROC proc) {
  return DialogBoxParam(instance, templateName, owner, proc, 0);
}

BOOL EndDialog(HWND dialog, int result) {
  DialogState* st = DialogOf(dialog);
  if (!st) return FALSE;
  // The window lives on until the loop next tests the mark, so the procedure can still use its
  // controls after this call. A second call overwrites the result.
  st->ended = true;
  st->result = result;
  return TRUE;
}

ModalEnd RunModalLoop(HWND modal, int filterCode, const std::function<bool()>& done) {
  while (!done()) {
    MSG m{};
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        PostQuitMessage(static_cast<int>(m.wParam));  // for the program's own loop
        return ModalEnd::kFailed;
      }
      if (CallMsgFilter(&m, filterCode)) continue;
      // A dialog's loop gives its messages to the dialog manager; a menu's loop does not.
      if (filterCode != MSGF_DIALOGBOX || !IsWindow(modal) || !IsDialogMessage(modal, &m)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      continue;
    }
    HWND owner = GetParent(modal);
    if (owner && !(GetWindowLong(modal, GWL_STYLE) & DS_NOIDLEMSG))
      SendMessage(owner, WM_ENTERIDLE, static_cast<WPARAM>(filterCode), reinterpret_cast<LPARAM>(modal));
    // The owner's answer to WM_ENTERIDLE may have ended the dialog.
    if (done()) break;
    if (RunIdleStep(modal)) continue;
    std::string title = IsWindow(modal) ? WindowTextOf(modal) : std::string();
    ReportScriptFailure("the modal window \"" + title + "\" waits for input and no script step is left");
    return ModalEnd::kFailed;
  }
  return ModalEnd::kEnded;
}

}  // namespace win
