// The templates of the select-list, grouping and sort-order dialogs (dialog units, Helv 8),
// registered under the library's instance.
#include <array>
#include <cstddef>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/builder/bld_select.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

using win::DialogItemTemplate;

// Builds three related dialogs from shared pieces at compile time and registers them by name when
// the module is loaded. Two functions make the controls the dialogs have in common, with the
// differing labels and the row position as parameters, and a third appends one array to another.
// The joined lists are wrapped in templates, which the static object at the end registers in one
// call. The order of joining fixes the Tab order, so the controls that belong to a single dialog
// come after Help.
constexpr win::DWORD kSelResShown = win::WS_VISIBLE;
constexpr win::DWORD kSelResLabel = kSelResShown | win::SS_LEFT;
constexpr win::DWORD kSelResPane = kSelResShown | win::WS_TABSTOP;
constexpr win::DWORD kSelResButton = kSelResShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
constexpr win::DWORD kSelResDefault = kSelResShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kSelResCombo = kSelResShown | win::CBS_DROPDOWN | win::CBS_AUTOHSCROLL | win::WS_VSCROLL | win::WS_TABSTOP;
constexpr win::DWORD kSelResSpot = win::SS_LEFT;  // never shown: a place to move a control to
constexpr win::DWORD kSelResPopup = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT;
constexpr const char* kSelResPaneClass = "MCLISTCLASS";

// The controls all three dialogs have: the two lists with their labels, the copy and list
// buttons, and OK, Cancel and Help.
constexpr std::array<DialogItemTemplate, 12> selResCommon(const char* rightLabel) {
  // The item stores the pointer to rightLabel and not a copy of the text, so the caller must pass
  // text that lives as long as the template, such as a literal.
  return {{
      {win::kStaticClass, "&Fields", -1, kSelResLabel, 6, 4, 60, 8},
      {kSelResPaneClass, nullptr, kSelIdLeft, kSelResPane, 6, 14, 100, 100},
      {win::kButtonClass, "->", kSelIdCopy, kSelResButton, 112, 40, 24, 14},
      {win::kButtonClass, "->>", kSelIdCopyAll, kSelResButton, 112, 60, 24, 14},
      {win::kStaticClass, rightLabel, -1, kSelResLabel, 142, 4, 60, 8},
      {kSelResPaneClass, nullptr, kSelIdRight, kSelResPane, 142, 14, 120, 100},
      {win::kButtonClass, "&Delete", kSelIdDelete, kSelResButton, 142, 118, 38, 14},
      {win::kButtonClass, "&Replace", kSelIdReplace, kSelResButton, 183, 118, 38, 14},
      {win::kButtonClass, "&Insert", kSelIdInsert, kSelResButton, 224, 118, 38, 14},
      {win::kButtonClass, "OK", win::IDOK, kSelResDefault, 272, 14, 40, 14},
      {win::kButtonClass, "Cancel", win::IDCANCEL, kSelResButton, 272, 32, 40, 14},
      {win::kButtonClass, "&Help", kBldIdHelp, kSelResButton, 272, 50, 40, 14},
  }};
}

// The expression label, combo and "&Add Function", in a row at y.
constexpr std::array<DialogItemTemplate, 3> selResExpression(const char* label, int16_t y) {
  // For y = 138 the combo starts at 148 and the button at 147; for y = 156 they start at 166 and
  // 165. The casts are needed because y + 10 is an int, which braces do not narrow to int16_t by
  // themselves.
  return {{
      {win::kStaticClass, label, kSelIdExpressionLabel, kSelResLabel, 6, y, 60, 8},
      {win::kComboBoxClass, nullptr, kSelIdExpression, kSelResCombo, 6, static_cast<int16_t>(y + 10), 210, 70},
      {win::kButtonClass, "&Add Function", kSelIdFunction, kSelResButton, 220, static_cast<int16_t>(y + 9), 52, 14},
  }};
}

template <size_t N, size_t M>
constexpr std::array<DialogItemTemplate, N + M> selResJoin(const std::array<DialogItemTemplate, N>& a,
                                                           const std::array<DialogItemTemplate, M>& b) {
  // The size follows from the argument types, so a new item changes a written count only in the
  // piece it belongs to.
  std::array<DialogItemTemplate, N + M> joined{};
  for (size_t i = 0; i < N; ++i) joined[i] = a[i];
  // The second array follows without a gap: with N = 15 and M = 7, b[0] lands at index 15 and b[6]
  // at 21.
  for (size_t i = 0; i < M; ++i) joined[N + i] = b[i];
  return joined;
}

// The aggregate label and combo start at the same places as the expression label and combo, 6, 138
// and 6, 148, so one pair has to move before both can be used together. The hidden spots mark
// places for that, such as 84, 138, just right of the aggregate label that ends at 80. They take
// kSelIdFirstSpot and the three ids after it, which must stay free.
constexpr std::array<DialogItemTemplate, 7> kSelResSelectOwn{{
    {win::kStaticClass, "A&ggregate Function", kSelIdAggregateLabel, kSelResLabel, 6, 138, 74, 8},
    {win::kComboBoxClass, nullptr, kSelIdAggregate,
     kSelResShown | win::CBS_DROPDOWNLIST | win::WS_VSCROLL | win::WS_TABSTOP, 6, 148, 70, 70},
    {win::kButtonClass, "&Only return distinct records", kSelIdDistinct,
     kSelResShown | win::BS_AUTOCHECKBOX | win::WS_TABSTOP, 6, 166, 140, 10},
    {win::kStaticClass, nullptr, kSelIdFirstSpot, kSelResSpot, 84, 138, 10, 8},
    {win::kStaticClass, nullptr, kSelIdFirstSpot + 1, kSelResSpot, 84, 148, 10, 8},
    {win::kStaticClass, nullptr, kSelIdFirstSpot + 2, kSelResSpot, 220, 166, 10, 8},
    {win::kStaticClass, nullptr, kSelIdFirstSpot + 3, kSelResSpot, 6, 182, 10, 8},
}};
constexpr auto kSelResSelectItems =
    selResJoin(selResJoin(selResCommon("&Select List"), selResExpression("&Expression:", 138)), kSelResSelectOwn);
// With a null caption the template gives no title; one appears only when text is set on the
// window.
constexpr win::DialogTemplate kSelResSelectDialog{kSelResPopup, 20, 20, 318, 196, nullptr, "Helv", 8,
                                                 kSelResSelectItems};

constexpr auto kSelResGroupItems = selResJoin(selResCommon("&Groupings"), selResExpression("&Expression:", 138));
constexpr win::DialogTemplate kSelResGroupDialog{kSelResPopup, 20, 20, 318, 170, nullptr, "Helv", 8,
                                                kSelResGroupItems};

constexpr std::array<DialogItemTemplate, 2> kSelResOrderOwn{{
    {win::kButtonClass, "&Ascending", kSelIdAscending, kSelResButton, 142, 136, 58, 14},
    {win::kButtonClass, "D&escending", kSelIdDescending, kSelResButton, 204, 136, 58, 14},
}};
// The expression row is at 156 and not 138 to leave room for the two sort buttons, which reach
// from 136 to 150. Its letter is X because Descending takes E.
constexpr auto kSelResOrderItems =
    selResJoin(selResJoin(selResCommon("&Select List"), selResExpression("E&xpression:", 156)), kSelResOrderOwn);
// The height is the expression row plus 32: 156 + 32 = 188 here and 138 + 32 = 170 for grouping.
// Moving the row means changing the height too.
constexpr win::DialogTemplate kSelResOrderDialog{kSelResPopup, 20, 20, 318, 188, "Sort Order", "Helv", 8,
                                                kSelResOrderItems};

constexpr win::DialogResource kSelResDialogs[] = {
    {kBldSelectDialog, &kSelResSelectDialog},
    {kBldGroupDialog, &kSelResGroupDialog},
    {kBldOrderDialog, &kSelResOrderDialog},
};

const int kSelectResOwnMarker = 0;

struct RegisterSelectResources {
  RegisterSelectResources() {
    win::RegisterDialogs(win::ModuleOfAddress(&kSelectResOwnMarker), kSelResDialogs);
  }
} gRegisterSelectResources;

}  // namespace
