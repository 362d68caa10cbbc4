// The query text editor's templates and menu (dialog units, Helv 8), and the strings of the tool
// bars, the editor and the expression checks, registered under the library's instance.
#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"
#include "platform/user/user.h"
#include "zbqry01/resources/qry_editor_ids.h"

namespace {

using win::DialogItemTemplate;
using win::MenuTemplateItem;

// Supplies the editor's fixed data as constant tables and hands them to the resource registry from
// the constructor of one static object, so they can be found by name or number once the module is
// loaded. The tables build on each other: items feed a menu or dialog template, and the template
// feeds a table of names. The tables are constexpr and so complete before that constructor runs.
// The string numbers share a range with the query builder's main table, where 9031 and 9033 stand
// on either side of 9032 here, so a new number must be free in both.
constexpr win::StringResource kEditorStrings[] = {
    {9012, "SQL statement must begin with SELECT"},
    {9032, "Error -- Incompatible data types"},
    {9034, "When comparing against NULL, use 'Is' or 'Is not'"},
    {9058, "To compare againt NULL, enter 'NULL' for the value"},
    {9060, "A NULL value is not allowed"},
    {9066, "Invalid logical value."},
    {10025, "Search complete"},
    {10026, "Replace selected text with "},
    {10045, "Cut selected text"},
    {10046, "Copy selected text"},
    {10047, "Paste text from clipboard"},
    {10048, "Find string"},
    {10049, "Find next string"},
    {10050, "Replace selected text"},
    {10095, "Character should be quoted. Add quotes?"},
    {10096, "Date value should be formatted. Format it?"},
    {10099, "Reading sample values from database"},
    {10100, "Number needs to be converted. Convert?"},
};

// The id is what the window receives as the command when an item is picked. The letters after the
// ampersands (T, C, P, F, N, R, V) must stay different within this popup.
constexpr MenuTemplateItem kEditItems[] = {
    {win::MF_STRING, kEdCmdCut, "Cu&t", {}},
    {win::MF_STRING, kEdCmdCopy, "&Copy", {}},
    {win::MF_STRING, kEdCmdPaste, "&Paste", {}},
    {win::MF_STRING, kEdCmdFind, "&Find...", {}},
    {win::MF_STRING, kEdCmdFindNext, "Find &Next", {}},
    {win::MF_STRING, kEdCmdReplace, "&Replace...", {}},
    {win::MF_STRING, kEdCmdCheck, "&Validity check", {}},
};
// The popup has the id 0 because opening it is not a command; its items send the ids.
constexpr MenuTemplateItem kEditorMenu[] = {{win::MF_POPUP, 0, "&Edit", kEditItems}};
constexpr win::MenuResource kEditorMenus[] = {{kEditorMenuName, kEditorMenu}};

constexpr win::DWORD kShown = win::WS_VISIBLE;
constexpr win::DWORD kLabel = kShown | win::SS_LEFT;
// WS_GROUP starts a new group here, so the arrow keys do not run from the buttons back into the
// controls before them.
constexpr win::DWORD kDefaultButton = kShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kButton = kShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
constexpr win::DWORD kCheck = kShown | win::BS_AUTOCHECKBOX | win::WS_TABSTOP;
constexpr win::DWORD kTextBox = kShown | win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP;

// There is no item for kEdIdEdit: the template leaves the area left of x = 243 empty. The buttons
// end at 243 + 55 = 298, 7 units inside the width of 305.
constexpr DialogItemTemplate kEditorItems[] = {
    {win::kButtonClass, "OK", win::IDOK, kDefaultButton, 243, 25, 55, 15},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kButton, 243, 42, 55, 15},
    {win::kButtonClass, "&Add Parameter", kEdIdAddParameter, kButton, 243, 62, 55, 15},
    {win::kButtonClass, "&Edit Parameters", kEdIdEditParameters, kButton, 243, 79, 55, 15},
    {win::kButtonClass, "&Help", kEdIdHelp, kButton, 243, 99, 55, 15},
};
// The template names its own window class, so kEditorClass must be registered before the dialog is
// created, or creation fails. Dialog units are measured from the font given here, so another face
// or size rescales the whole layout.
constexpr win::DialogTemplate kEditorDialog{
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_LOCALEDIT | win::DS_SETFONT,
    20, 10, 305, 187, "Edit Query Text", "Helv", 8, kEditorItems, kEditorClass, kEditorMenuName};

// The label comes directly before its edit box because the dialog manager passes a label's Alt
// letter on to the next control that can take the focus. The item order is also the Tab order.
constexpr DialogItemTemplate kFindItems[] = {
    {win::kStaticClass, "&Find What:", -1, kLabel, 6, 8, 44, 8},
    {win::kEditClass, nullptr, kFdIdText, kTextBox, 52, 6, 120, 12},
    {win::kButtonClass, "&Match whole word only", kFdIdWholeWord, kCheck | win::WS_GROUP, 6, 26, 100, 10},
    {win::kButtonClass, "&Use Pattern Matching", kFdIdPattern, kCheck, 6, 40, 100, 10},
    {win::kButtonClass, "OK", win::IDOK, kDefaultButton, 180, 6, 50, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kButton, 180, 24, 50, 14},
    {win::kButtonClass, "&Help", kEdIdHelp, kButton, 180, 42, 50, 14},
};
constexpr win::DialogTemplate kFindDialog{
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT,
    40, 40, 236, 60, "Find String", "Helv", 8, kFindItems};

// The ids overlap with those of the find dialog but mean other things: 101 is the whole-word box
// there and the replacement text here, and 102 is pattern matching there and whole word here. Of
// the search controls only kFdIdText is shared. Enter presses Verify, the default button.
constexpr DialogItemTemplate kReplaceItems[] = {
    {win::kStaticClass, "&Find What:", -1, kLabel, 6, 8, 46, 8},
    {win::kEditClass, nullptr, kFdIdText, kTextBox, 56, 6, 120, 12},
    {win::kStaticClass, "&Replace with:", -1, kLabel, 6, 26, 48, 8},
    {win::kEditClass, nullptr, kRpIdText, kTextBox, 56, 24, 120, 12},
    {win::kButtonClass, "&Match whole word only", kRpIdWholeWord, kCheck | win::WS_GROUP, 6, 44, 100, 10},
    {win::kButtonClass, "&Use pattern matching", kRpIdPattern, kCheck, 6, 58, 100, 10},
    {win::kButtonClass, "&Verify", kRpIdVerify, kDefaultButton, 184, 6, 56, 14},
    {win::kButtonClass, "Replace &All", kRpIdAll, kButton, 184, 24, 56, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kButton, 184, 42, 56, 14},
    {win::kButtonClass, "&Help", kEdIdHelp, kButton, 184, 60, 56, 14},
};
constexpr win::DialogTemplate kReplaceDialog{
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT,
    40, 40, 246, 80, "Replace String", "Helv", 8, kReplaceItems};

constexpr win::DialogResource kEditorDialogs[] = {
    {kEditorDialogName, &kEditorDialog},
    {kFindDialogName, &kFindDialog},
    {kReplaceDialogName, &kReplaceDialog},
};

const int kEditorResOwnMarker = 0;

struct RegisterEditorResources {
  RegisterEditorResources() {
    // The handle comes from the address of a constant in this file, so the tables go under the
    // module that holds this code, even when the running program is a different one.
    const win::HINSTANCE instance = win::ModuleOfAddress(&kEditorResOwnMarker);
    win::RegisterStrings(instance, kEditorStrings);
    win::RegisterMenus(instance, kEditorMenus);
    win::RegisterDialogs(instance, kEditorDialogs);
  }
} gRegisterEditorResources;

}  // namespace
