// The builder's main menu, its accelerator table and the templates of the overview and the
// parameter dialog (dialog units, Helv 8), registered under the library's instance.
#include <array>

#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

using win::DialogItemTemplate;
using win::MenuTemplateItem;

// Describes the builder's menu, its help key and two dialogs as constant tables, then registers
// them from the constructor of a global object while the module is being loaded. The tables are
// built from the inside out, because each menu, dialog and resource list refers to arrays that
// must be declared before it. Being constexpr, they are complete before that constructor runs.
// Callers reach the resources through the registered names, and the numeric ids tie menu items and
// controls to the code that handles them.
constexpr MenuTemplateItem kResViewItems[] = {
    {win::MF_STRING, 1, "&World", {}},
    {win::MF_STRING, 2, "&Browse", {}},
};
// Command ids run on across the three popups, 1 to 14, and Help takes 15, so a new item needs a
// number beyond these. Item 10 has the same number as kBldIdHelp, so the id alone does not tell
// this command from a dialog's Help button.
constexpr MenuTemplateItem kResQueryItems[] = {
    {win::MF_STRING, 3, "&Tables...", {}},      {win::MF_STRING, 4, "&Joins...", {}},
    {win::MF_STRING, 5, "&Fields...", {}},      {win::MF_STRING, 6, "&Sort...", {}},
    {win::MF_STRING, 7, "&Conditions...", {}},  {win::MF_STRING, 8, "&Grouping...", {}},
    {win::MF_STRING, 9, "&Having...", {}},      {win::MF_SEPARATOR, 0, nullptr, {}},
    {win::MF_STRING, 10, "&Edit Query Text...", {}}, {win::MF_STRING, 11, "&Validity Check", {}},
};
constexpr MenuTemplateItem kResPreferenceItems[] = {
    {win::MF_STRING, 12, "&Use Database to Validate", {}},
    {win::MF_STRING, 13, "&Large Icons", {}},
    {win::MF_STRING, 14, "&Sample values from Database", {}},
};
// A popup only opens its list and sends no command, hence id 0; Help sits directly on the bar and
// sends 15 itself.
constexpr MenuTemplateItem kResMainMenu[] = {
    {win::MF_POPUP, 0, "&View", kResViewItems},
    {win::MF_POPUP, 0, "&Query", kResQueryItems},
    {win::MF_POPUP, 0, "&Preferences", kResPreferenceItems},
    {win::MF_STRING, 15, "&Help", {}},
};
constexpr win::MenuResource kResMenus[] = {{"SQLBLD_MENU", kResMainMenu}};

// FVIRTKEY makes the code count as a key rather than a character; without it VK_F1, 0x70, would
// match a typed "p". The command 15 is the one the Help menu item sends, so both take the same
// path.
constexpr win::ACCEL kResHelpKeys[] = {{win::FVIRTKEY, win::VK_F1, 15}};
constexpr win::AcceleratorResource kResAccelerators[] = {{"ZBSQL", kResHelpKeys}};

constexpr win::DWORD kResShown = win::WS_VISIBLE;
constexpr win::DWORD kResLabel = kResShown | win::SS_LEFT;
constexpr win::DWORD kResPane = kResShown | win::WS_TABSTOP;
constexpr win::DWORD kResDefaultButton = kResShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kResButton = kResShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
// A window class of this name has to be registered before a dialog using it is created, since
// Windows fails the whole dialog when a control's class is unknown.
constexpr const char* kResPaneClass = "MCLISTCLASS";

// The order of the rows is also the tab order. Labels that no code needs to find have id -1, while
// kOvIdDistinct and kOvIdJoinsLabel have ids of their own so they can be addressed at run time.
constexpr DialogItemTemplate kResMainItems[] = {
    {win::kStaticClass, "Tables", -1, kResLabel, 7, 1, 40, 8},
    {kResPaneClass, nullptr, kOvIdTables, kResPane, 7, 13, 129, 35},
    {win::kStaticClass, "Fields", -1, kResLabel, 143, 1, 26, 8},
    {win::kStaticClass, "", kOvIdDistinct, kResLabel, 170, 1, 40, 8},
    {kResPaneClass, nullptr, kOvIdFields, kResPane, 143, 13, 105, 78},
    {win::kStaticClass, "Sort Order", -1, kResLabel, 7, 48, 60, 8},
    {kResPaneClass, nullptr, kOvIdSort, kResPane, 7, 58, 129, 33},
    {win::kStaticClass, "Conditions", -1, kResLabel, 7, 91, 60, 8},
    {kResPaneClass, nullptr, kOvIdWhere, kResPane, 7, 101, 129, 35},
    {win::kStaticClass, "Table Joins", kOvIdJoinsLabel, kResLabel, 143, 91, 60, 8},
    {kResPaneClass, nullptr, kOvIdJoins, kResPane, 143, 101, 145, 35},
    {win::kStaticClass, "Group By", -1, kResLabel, 7, 137, 60, 8},
    {kResPaneClass, nullptr, kOvIdGroup, kResPane, 7, 147, 101, 35},
    {win::kStaticClass, "Having", -1, kResLabel, 114, 137, 60, 8},
    {kResPaneClass, nullptr, kOvIdHaving, kResPane, 114, 147, 174, 35},
    {win::kStaticClass, nullptr, kOvIdBand, kResShown | win::SS_WHITEFRAME, 1, 138, 1, 47},
    {win::kButtonClass, "OK", win::IDOK, kResDefaultButton, 253, 13, 34, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kResButton, 253, 30, 34, 14},
    {win::kButtonClass, "&Help", kBldIdHelp, kResButton, 253, 50, 34, 14},
};
// The height of 137 ends where the Group By and Having row begins: its panes run from 147 to 182,
// so they come into view only when the window is made taller. WS_CHILD means that the dialog needs
// a parent window.
constexpr win::DialogTemplate kResMainDialog{win::WS_CHILD | win::WS_VISIBLE | win::DS_SETFONT, 0, 0, 290, 137, nullptr,
                                          "Helv", 8, kResMainItems};

// WS_GROUP on the first radio button opens the group and the other five leave it out, so choosing
// one clears the rest. The group lasts until the next control with WS_GROUP, the label's edit
// field, which is why kResEdit carries that style.
constexpr win::DWORD kResFirstRadio = kResShown | win::BS_AUTORADIOBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kResRadio = kResShown | win::BS_AUTORADIOBUTTON;
constexpr win::DWORD kResEdit = kResShown | win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP | win::WS_GROUP;
// The type buttons must keep consecutive ids, because the id stands for the type: Number is 104,
// and 104 - 103 + 1 gives type 2. Each text label comes right before its field, since Windows
// passes a label's mnemonic on to the next control. The combo box's height of 60 includes its
// dropped-down list.
constexpr DialogItemTemplate kResParamItems[] = {
    {win::kStaticClass, "&Name:", -1, kResLabel, 6, 8, 40, 8},
    {win::kComboBoxClass, nullptr, kPrIdName, kResShown | win::CBS_DROPDOWN | win::CBS_SORT | win::WS_VSCROLL | win::WS_TABSTOP | win::WS_GROUP,
     50, 6, 100, 60},
    {win::kButtonClass, "Type", -1, kResShown | win::BS_GROUPBOX, 6, 24, 144, 50},
    {win::kButtonClass, "&Character", kPrIdFirstType, kResFirstRadio, 12, 35, 60, 10},
    {win::kButtonClass, "N&umber", 104, kResRadio, 12, 47, 60, 10},
    {win::kButtonClass, "&Date", 105, kResRadio, 12, 59, 60, 10},
    {win::kButtonClass, "&Time", 106, kResRadio, 80, 35, 60, 10},
    {win::kButtonClass, "D&ate-Time", 107, kResRadio, 80, 47, 60, 10},
    {win::kButtonClass, "L&ogical", kPrIdLastType, kResRadio, 80, 59, 60, 10},
    {win::kStaticClass, "&Label:", -1, kResLabel, 6, 82, 40, 8},
    {win::kEditClass, nullptr, kPrIdLabel, kResEdit, 50, 80, 100, 12},
    {win::kStaticClass, "&Default:", -1, kResLabel, 6, 98, 40, 8},
    {win::kEditClass, nullptr, kPrIdDefault, kResEdit, 50, 96, 100, 12},
    {win::kStaticClass, "&Format:", -1, kResLabel, 6, 114, 40, 8},
    {win::kEditClass, nullptr, kPrIdFormat, kResEdit, 50, 112, 100, 12},
    {win::kButtonClass, "Le&xical Parameter", kPrIdLexical, kResShown | win::BS_AUTOCHECKBOX | win::WS_TABSTOP, 6, 128, 100, 10},
    {win::kButtonClass, "OK", win::IDOK, kResDefaultButton, 160, 6, 40, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kResButton, 160, 24, 40, 14},
    {win::kButtonClass, "&Help", kBldIdHelp, kResButton, 160, 42, 40, 14},
};
constexpr win::DialogTemplate kResParamDialog{
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT, 20, 20, 206, 144,
    "Query Parameters", "Helv", 8, kResParamItems};

// The names come from the shared id header, so code that opens a dialog and this table cannot
// drift apart in spelling.
constexpr win::DialogResource kResDialogs[] = {
    {kBldMainDialog, &kResMainDialog},
    {kBldParamsDialog, &kResParamDialog},
};

// Only the address matters, not the value: it lies inside this module, so looking it up yields the
// library's own instance even when another program has loaded it.
const int kBuilderResOwnMarker = 0;

// Registers everything as a side effect of constructing the one global object. No name here is
// visible outside the file, so a linker that takes objects from a static archive only on demand
// would leave the resources out.
struct RegisterBuilderResources {
  RegisterBuilderResources() {
    const win::HINSTANCE instance = win::ModuleOfAddress(&kBuilderResOwnMarker);
    win::RegisterMenus(instance, kResMenus);
    win::RegisterAccelerators(instance, kResAccelerators);
    win::RegisterDialogs(instance, kResDialogs);
  }
} gRegisterBuilderResources;

}  // namespace
