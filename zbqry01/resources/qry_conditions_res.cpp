// The templates of the condition dialogs and of the function chooser (dialog units, Helv 8),
// registered under the library's instance.
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/builder/bld_conditions.h"
#include "zbqry01/builder/bld_functions.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

using win::DialogItemTemplate;

// Lays out the condition editor and the function chooser as constant tables and registers both
// when the module is loaded, through the constructor of a global object. The editor has the
// condition list on top, buttons that act on it below, and then a row of four combo boxes for the
// connector, field, operator and value of a condition. Control ids and dialog names come from the
// builder headers, so this layout and the code behind it share one set of numbers.
constexpr win::DWORD kCdResShown = win::WS_VISIBLE;
constexpr win::DWORD kCdResLabel = kCdResShown | win::SS_LEFT;
constexpr win::DWORD kCdResButton = kCdResShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
constexpr win::DWORD kCdResDefault = kCdResShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP;
// CBS_DROPDOWN keeps an edit field, so an expression missing from the list can be typed, and
// CBS_AUTOHSCROLL lets it grow longer than the box. The connector uses kCdResChoice below, which
// accepts only list entries.
constexpr win::DWORD kCdResCombo = kCdResShown | win::CBS_DROPDOWN | win::CBS_AUTOHSCROLL | win::WS_VSCROLL | win::WS_TABSTOP;
constexpr win::DWORD kCdResChoice = kCdResShown | win::CBS_DROPDOWNLIST | win::WS_VSCROLL | win::WS_TABSTOP;
constexpr win::DWORD kCdResPane = kCdResShown | win::WS_TABSTOP;
// DS_SETFONT is needed for the font name and size in the templates to take effect; dialog units
// are scaled by that font, so changing it resizes the whole layout.
constexpr win::DWORD kCdResPopup = win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT;
constexpr const char* kCdResListClass = "MCLISTCLASS";

// No mnemonic letter occurs twice here, so a new caption needs a free one. The four combo boxes
// each follow their label, which hands its mnemonic to them. The field and value labels have their
// own ids, so code can reach them, unlike the labels with -1.
constexpr DialogItemTemplate kCdResConditionItems[] = {
    {win::kStaticClass, "&Conditions", -1, kCdResLabel, 6, 4, 60, 8},
    {kCdResListClass, nullptr, kCdIdList, kCdResPane, 6, 14, 297, 78},
    {win::kButtonClass, "&Delete", kCdIdDelete, kCdResButton, 6, 96, 42, 14},
    {win::kButtonClass, "&Add ( )", kCdIdAddParens, kCdResButton, 52, 96, 42, 14},
    {win::kButtonClass, "D&el ( )", kCdIdDeleteParens, kCdResButton, 98, 96, 42, 14},
    {win::kButtonClass, "&Replace", kCdIdReplace, kCdResButton, 215, 96, 42, 14},
    {win::kButtonClass, "&Insert", kCdIdInsert, kCdResButton, 261, 96, 42, 14},
    {win::kStaticClass, "C&onnector", -1, kCdResLabel, 6, 114, 48, 8},
    {win::kComboBoxClass, nullptr, kCdIdConnector, kCdResChoice, 6, 124, 48, 60},
    {win::kStaticClass, "&Field Expression", kCdIdFieldLabel, kCdResLabel, 58, 114, 90, 8},
    {win::kComboBoxClass, nullptr, kCdIdField, kCdResCombo, 58, 124, 90, 80},
    {win::kStaticClass, "Opera&tor", -1, kCdResLabel, 152, 114, 44, 8},
    {win::kComboBoxClass, nullptr, kCdIdOperator, kCdResCombo, 152, 124, 44, 80},
    {win::kStaticClass, "&Value Expression", kCdIdValueLabel, kCdResLabel, 200, 114, 90, 8},
    {win::kComboBoxClass, nullptr, kCdIdValue, kCdResCombo, 200, 124, 103, 80},
    {win::kButtonClass, "Add F&unction", kCdIdFunction, kCdResButton, 58, 144, 64, 14},
    {win::kButtonClass, "Add &Parameter", kCdIdAddParameter, kCdResButton, 126, 144, 68, 14},
    {win::kButtonClass, "Edit Para&meters", kCdIdEditParameters, kCdResButton, 198, 144, 72, 14},
    {win::kButtonClass, "OK", win::IDOK, kCdResDefault, 307, 14, 34, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kCdResButton, 307, 31, 34, 14},
    {win::kButtonClass, "&Help", kBldIdHelp, kCdResButton, 307, 48, 34, 14},
};
// There is no caption text, so the title bar stays blank until code sets one. The size just
// encloses the controls: the right-hand buttons end at 307 + 34 = 341 of 345, the bottom row at
// 144 + 14 = 158 of 163.
constexpr win::DialogTemplate kCdResConditionDialog{kCdResPopup, 20, 20, 345, 163, nullptr, "Helv", 8,
                                                   kCdResConditionItems};

// The list comes before the buttons and so is first in the tab order.
constexpr DialogItemTemplate kCdResFunctionItems[] = {
    {win::kStaticClass, "&Available Functions", -1, kCdResLabel, 5, 5, 80, 8},
    {kCdResListClass, nullptr, kFnIdList, kCdResPane, 5, 15, 67, 116},
    {win::kButtonClass, "OK", win::IDOK, kCdResDefault, 78, 15, 40, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kCdResButton, 78, 33, 40, 14},
    {win::kButtonClass, "&Help", kBldIdHelp, kCdResButton, 78, 51, 40, 14},
};
constexpr win::DialogTemplate kCdResFunctionDialog{kCdResPopup, 20, 20, 122, 135, "Choose Function", "Helv", 8,
                                                  kCdResFunctionItems};

// The templates are passed by address and have static lifetime, so the pointers stay valid as long
// as the module is loaded.
constexpr win::DialogResource kCdResDialogs[] = {
    {kBldConditionsDialog, &kCdResConditionDialog},
    {kBldFunctionsDialog, &kCdResFunctionDialog},
};

// Its address identifies the module that holds these templates; the value is not used.
const int kConditionsResOwnMarker = 0;

// Runs during static initialization, so both dialogs are known by name before ordinary code in the
// module asks for them.
struct RegisterConditionsResources {
  RegisterConditionsResources() {
    win::RegisterDialogs(win::ModuleOfAddress(&kConditionsResOwnMarker), kCdResDialogs);
  }
} gRegisterConditionsResources;

}  // namespace
