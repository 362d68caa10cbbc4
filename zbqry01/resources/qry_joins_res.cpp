// The template of the joins dialog (dialog units, Helv 8), registered under the library's
// instance.
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/builder/bld_joins.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

using win::DialogItemTemplate;

// Lays out the joins dialog and registers it by name when the module is loaded, through the
// constructor of a static object at the end. Nothing here has a name that another file can use.
// The object code must therefore be linked in directly, since a linker leaves out a static library
// member that nobody refers to.
constexpr win::DWORD kJnResShown = win::WS_VISIBLE;
constexpr win::DWORD kJnResButton = kJnResShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
constexpr win::DWORD kJnResCombo = kJnResShown | win::CBS_DROPDOWNLIST | win::WS_VSCROLL | win::WS_TABSTOP;
constexpr win::DWORD kJnResPane = kJnResShown | win::WS_TABSTOP;
// This custom class has to be registered before the dialog is created, or the list controls cannot
// be made.
constexpr const char* kJnResListClass = "MCLISTCLASS";

// The lower half is one strip without gaps: left table from 6 to 102, left pane to 118, operator
// to 174, right pane to 190 and right table to 286. Widening one means shifting those after it. A
// combo's height includes its dropped list, so the 80 and 90 units are taken up only while it is
// open.
constexpr DialogItemTemplate kJnResItems[] = {
    {win::kStaticClass, "&Table Joins", -1, kJnResShown | win::SS_LEFT, 6, 4, 80, 8},
    {kJnResListClass, nullptr, kJnIdJoins, kJnResPane, 6, 14, 258, 58},
    {win::kButtonClass, "&Insert", kJnIdInsert, kJnResButton, 6, 76, 40, 14},
    {win::kButtonClass, "&Replace", kJnIdReplace, kJnResButton, 50, 76, 40, 14},
    {win::kButtonClass, "&Delete", kJnIdDelete, kJnResButton, 94, 76, 40, 14},
    {win::kComboBoxClass, nullptr, kJnIdLeftTable, kJnResCombo, 6, 96, 96, 80},
    {kJnResListClass, nullptr, kJnIdLeftColumns, kJnResPane, 6, 112, 96, 70},
    {win::kStaticClass, nullptr, kJnIdLeftPane, kJnResShown | win::SS_WHITEFRAME, 102, 112, 16, 70},
    {win::kComboBoxClass, nullptr, kJnIdOperator, kJnResCombo, 118, 128, 56, 90},
    {win::kStaticClass, nullptr, kJnIdRightPane, kJnResShown | win::SS_WHITEFRAME, 174, 112, 16, 70},
    {win::kComboBoxClass, nullptr, kJnIdRightTable, kJnResCombo, 190, 96, 96, 80},
    {kJnResListClass, nullptr, kJnIdRightColumns, kJnResPane, 190, 112, 96, 70},
    {win::kButtonClass, "OK", win::IDOK, kJnResShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP, 270, 14,
     40, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kJnResButton, 270, 32, 40, 14},
    {win::kButtonClass, "&Help", kBldIdHelp, kJnResButton, 270, 50, 40, 14},
};
constexpr win::DialogTemplate kJnResDialog{
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT, 20, 20, 316, 188,
    "Table Joins", "Helv", 8, kJnResItems};

constexpr win::DialogResource kJnResDialogs[] = {{kBldJoinsDialog, &kJnResDialog}};

const int kJoinsResOwnMarker = 0;

struct RegisterJoinsResources {
  RegisterJoinsResources() { win::RegisterDialogs(win::ModuleOfAddress(&kJoinsResOwnMarker), kJnResDialogs); }
} gRegisterJoinsResources;

}  // namespace
