// Message boxes. The responder answers first; otherwise the box is a modal dialog made from a
// template built for its text and buttons, which a script drives like any other dialog.
#include <string>
#include <vector>

#include "platform/user/dialog_internal.h"

namespace win {
namespace {

struct ButtonSet {
  UINT type;
  std::vector<int> ids;
};

const ButtonSet kButtonSets[] = {
    {MB_OK, {IDOK}},
    {MB_OKCANCEL, {IDOK, IDCANCEL}},
    {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
    {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
    {MB_YESNO, {IDYES, IDNO}},
    {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
};

const char* ButtonText(int id) {
  switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    default: return "&No";
  }
}

const std::vector<int>& ButtonsOf(UINT type) {
  for (const ButtonSet& set : kButtonSets)
    if (set.type == (type & MB_TYPEMASK)) return set.ids;
  return kButtonSets[0].ids;
}

// Esc answers Cancel when there is one, OK for a box with OK alone, else nothing.
int EscapeAnswer(const std::vector<int>& ids) {
  for (int id : ids)
    if (id == IDCANCEL) return IDCANCEL;
  return ids.size() == 1 && ids[0] == IDOK ? IDOK : 0;
}

BOOL MessageBoxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    SetWindowLong(box, DWL_USER, lParam);
    return TRUE;
  }
  if (message != WM_COMMAND) return FALSE;
  auto type = static_cast<UINT>(GetWindowLong(box, DWL_USER));
  const std::vector<int>& ids = ButtonsOf(type);
  int id = static_cast<int>(GET_WM_COMMAND_ID(wParam));
  if (id == IDCANCEL && !GetDlgItem(box, IDCANCEL)) id = EscapeAnswer(ids);
  for (int allowed : ids)
    if (allowed == id) EndDialog(box, id);
  return TRUE;
}

// Template units: the text on lines of at most 60 characters, buttons of 40 by 14 below it.
DialogTemplate BoxTemplate(const std::string& text, const char* caption, UINT type,
                           std::vector<DialogItemTemplate>& items) {
  const std::vector<int>& ids = ButtonsOf(type);
  int lines = 1, column = 0, longest = 0;
  for (char c : text) {
    if (c == '\n' || column == 60) ++lines, column = 0;
    if (c != '\n') longest = std::max(longest, ++column);
  }
  const int16_t buttonsWidth = static_cast<int16_t>(ids.size() * 46 - 6);
  const int16_t width = static_cast<int16_t>(std::max<int>(longest * 4 + 20, buttonsWidth + 20));
  const int16_t textHeight = static_cast<int16_t>(lines * 8);
  items.push_back({kStaticClass, text.c_str(), -1, WS_VISIBLE | SS_LEFT, 10, 8,
                   static_cast<int16_t>(width - 20), textHeight});
  size_t defaultIndex = std::min<size_t>((type & MB_DEFMASK) >> 8, ids.size() - 1);
  int16_t x = static_cast<int16_t>((width - buttonsWidth) / 2);
  for (size_t i = 0; i < ids.size(); ++i, x = static_cast<int16_t>(x + 46)) {
    DWORD style = WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) |
                  (i == 0 ? WS_GROUP : 0);
    items.push_back({kButtonClass, ButtonText(ids[i]), ids[i], style, x, static_cast<int16_t>(textHeight + 16), 40, 14});
  }
  // The default button goes first in the tab order, so it has the focus when the box opens.
  std::rotate(items.begin() + 1, items.begin() + 1 + static_cast<std::ptrdiff_t>(defaultIndex), items.end());
  return DialogTemplate{WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_SYSMENU, 40, 40, width,
                        static_cast<int16_t>(textHeight + 40), caption, nullptr, 0, items};
}

}  // namespace

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  if (int answer = AnswerMessageBox(owner, text, caption, type)) return answer;
  std::string body = text ? text : "";
  std::vector<DialogItemTemplate> items;
  DialogTemplate t = BoxTemplate(body, caption ? caption : "Error", type, items);
  int answer = DialogBoxIndirectParam(nullptr, &t, owner, MessageBoxProc, static_cast<LPARAM>(type));
  answer = answer < 0 ? 0 : answer;
  NoteMessageBoxAnswer(answer);
  return answer;
}

}  // namespace win
