// The design-time dialogs' templates (dialog units, Helv 8) and the Format Strings dialog's
// "[default]" entry. "Dummy" is never seen: its procedure ends it while it is being made, so
// that the query builder runs from inside the host's modal dialog service.
#include "platform/kernel/resource.h"
#include "platform/user/user.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/design/design_ids.h"

namespace {

using win::DialogItemTemplate;

// The Format Strings dialog's first entry; the formats it lists after it are the control layer's
// own strings (its column formats), registered when the library starts.
constexpr win::StringResource kDesignStrings[] = {
    {31399, "[default]"},
};

// Added to each item style below because a dialog control created without it stays hidden.
constexpr win::DWORD kShown = win::WS_VISIBLE;
constexpr win::DWORD kLabel = kShown | win::SS_LEFT;
// Enter presses this button, and WS_GROUP makes it start a new arrow-key group.
constexpr win::DWORD kDefaultButton = kShown | win::BS_DEFPUSHBUTTON | win::WS_GROUP | win::WS_TABSTOP;
constexpr win::DWORD kButton = kShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
// BS_CHECKBOX does not toggle itself on a click, so the mark changes only when the dialog
// procedure sets it. Without WS_TABSTOP, Tab passes these boxes by.
constexpr win::DWORD kCheck = kShown | win::BS_CHECKBOX;
// ES_AUTOHSCROLL lets the text grow past the visible width. Without it, typing would stop at the
// box's right edge, well short of a long folder list.
constexpr win::DWORD kTextBox = kShown | win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP;
// LBS_NOTIFY makes the list report double-clicks, which pathCommand needs to enter a folder.
// Sorting is left out here and added per list, since not each list may be reordered.
constexpr win::DWORD kList = kShown | win::WS_BORDER | win::WS_VSCROLL | win::LBS_NOTIFY | win::WS_TABSTOP;
constexpr win::DWORD kDropList = kShown | win::CBS_DROPDOWNLIST | win::WS_VSCROLL | win::WS_TABSTOP;
// DS_SETFONT makes the typeface and point size in the template count. The dialog units are
// measured from that font, so changing it rescales the whole layout.
constexpr win::DWORD kDialogStyle =
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT;

// No size, items or WS_VISIBLE: QRYBUILDERPROC runs the builder and calls EndDialog within
// WM_INITDIALOG, before the dialog would be shown.
constexpr win::DialogTemplate kBuilderLinkDialog{win::WS_POPUP | win::DS_SETFONT, 0, 0, 0, 0, "", "Helv", 8, {}};

// Item order is the Tab order, and a label's mnemonic moves the focus to the next control that can
// take it, so "&Path:" must stay directly before its edit box. SS_NOPREFIX keeps an "&" in a
// folder name from being drawn as an underline.
constexpr DialogItemTemplate kPathItems[] = {
    {win::kStaticClass, "&Path:", -1, kLabel, 6, 6, 40, 8},
    {win::kEditClass, nullptr, kIdPathEdit, kTextBox, 6, 16, 180, 12},
    {win::kStaticClass, "Files:", -1, kLabel, 6, 34, 60, 8},
    {win::kListBoxClass, nullptr, kIdPathFiles, kList | win::LBS_SORT, 6, 44, 84, 72},
    {win::kStaticClass, "Directories:", -1, kLabel, 96, 34, 90, 8},
    {win::kStaticClass, nullptr, kIdPathCurrent, kLabel | win::SS_NOPREFIX, 96, 44, 90, 8},
    {win::kListBoxClass, nullptr, kIdPathDirs, kList | win::LBS_SORT, 96, 54, 90, 62},
    {win::kButtonClass, "OK", win::IDOK, kDefaultButton, 194, 6, 50, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kButton, 194, 24, 50, 14},
    {win::kButtonClass, "&Add", kIdAdd, kButton, 194, 48, 50, 14},
    {win::kButtonClass, "&Help...", kIdHelp, kButton, 194, 66, 50, 14},
};
// The size leaves 6 units around the items: the buttons end at 194 + 50 = 244 of 250, the lists at
// 44 + 72 = 54 + 62 = 116 of 122.
constexpr win::DialogTemplate kPathDialog{kDialogStyle, 30, 20, 250, 122, "Path Selection", "Helv", 8, kPathItems};

// The format list has no LBS_SORT, so entries keep the order in which they are added and
// "[default]" can stay first. The expressions text is 18 units high, room for two lines of 8.
constexpr DialogItemTemplate kFormatItems[] = {
    {win::kStaticClass, "&Formats:", -1, kLabel, 6, 6, 60, 8},
    {win::kEditClass, nullptr, kIdFmtEdit, kTextBox, 6, 16, 180, 12},
    {win::kStaticClass, "Expressions:", -1, kLabel, 6, 34, 60, 8},
    {win::kStaticClass, nullptr, kIdFmtExprs, kLabel | win::SS_NOPREFIX, 6, 44, 180, 18},
    {win::kStaticClass, "Format &Strings", -1, kLabel, 6, 66, 80, 8},
    {win::kListBoxClass, nullptr, kIdFmtList, kList, 6, 76, 180, 70},
    {win::kButtonClass, "OK", win::IDOK, kDefaultButton, 194, 6, 50, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kButton, 194, 24, 50, 14},
    {win::kButtonClass, "&Add", kIdAdd, kButton, 194, 76, 50, 14},
    {win::kButtonClass, "&Help...", kIdHelp, kButton, 194, 94, 50, 14},
};
constexpr win::DialogTemplate kFormatDialog{kDialogStyle, 30, 20, 250, 152, "Format Strings", "Helv", 8,
                                            kFormatItems};

// The version line has no text here, only an id through which it can be set. Escape still sends
// IDCANCEL although there is no Cancel button.
constexpr DialogItemTemplate kAboutItems[] = {
    {win::kStaticClass, "Zorbel Orvane/VB", -1, kShown | win::SS_CENTER, 76, 20, 110, 10},
    {win::kStaticClass, nullptr, kIdAboutVersion, kShown | win::SS_CENTER, 76, 34, 110, 10},
    {win::kButtonClass, "OK", win::IDOK, kDefaultButton, 106, 62, 50, 14},
};
constexpr win::DialogTemplate kAboutDialog{kDialogStyle, 40, 30, 192, 90, "About Zorbel Orvane/VB", "Helv", 8,
                                           kAboutItems};

// The check boxes follow their ids in steps of 12 units, y = 14 + 12 * (id - 310), so 321 sits at
// 146. A combo box's height of 80 includes its dropped list, which is why it may reach over the
// items below it.
constexpr DialogItemTemplate kDebugItems[] = {
    {win::kStaticClass, "Properties", -1, kLabel, 6, 4, 80, 8},
    {win::kListBoxClass, nullptr, kIdDbgProperties, kList | win::WS_HSCROLL | win::LBS_USETABSTOPS, 6, 14, 150, 150},
    {win::kButtonClass, "Run-Time Read-Only", kIdDbgRunReadOnly, kCheck, 160, 14, 100, 10},
    {win::kButtonClass, "Run-Time Write-Only", kIdDbgRunWriteOnly, kCheck, 160, 26, 100, 10},
    {win::kButtonClass, "Design-Time NoShow", kIdDbgNoShow, kCheck, 160, 38, 100, 10},
    {win::kButtonClass, "Defult Value", kIdDbgDefault, kCheck, 160, 50, 100, 10},
    {win::kButtonClass, "Editable", kIdDbgEditable, kCheck, 160, 62, 100, 10},
    {win::kButtonClass, "Owner Set", kIdDbgOwnerSet, kCheck, 160, 74, 100, 10},
    {win::kButtonClass, "Owner Get", kIdDbgOwnerGet, kCheck, 160, 86, 100, 10},
    {win::kButtonClass, "Owner Save", kIdDbgOwnerSave, kCheck, 160, 98, 100, 10},
    {win::kButtonClass, "Property Array", kIdDbgArray, kCheck, 160, 110, 100, 10},
    {win::kButtonClass, "Pre-HWND", kIdDbgPreHwnd, kCheck, 160, 122, 100, 10},
    {win::kButtonClass, "Check Property", kIdDbgCheck, kCheck, 160, 134, 100, 10},
    {win::kButtonClass, "Update On Edit", kIdDbgUpdateOnEdit, kCheck, 160, 146, 100, 10},
    {win::kStaticClass, "Controls", -1, kLabel, 266, 4, 80, 8},
    {win::kComboBoxClass, nullptr, kIdDbgControls, kDropList, 266, 14, 90, 80},
    {win::kStaticClass, "Form List", -1, kLabel, 266, 34, 80, 8},
    {win::kComboBoxClass, nullptr, kIdDbgForms, kDropList, 266, 44, 90, 80},
    {win::kStaticClass, "Events", -1, kLabel, 266, 64, 80, 8},
    {win::kListBoxClass, nullptr, kIdDbgEvents, kList, 266, 74, 90, 60},
    {win::kButtonClass, "OK", win::IDOK, kDefaultButton, 266, 150, 42, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kButton, 314, 150, 42, 14},
};
constexpr win::DialogTemplate kDebugDialog{kDialogStyle, 10, 10, 362, 170, "Debug Properties", "Helv", 8,
                                           kDebugItems};

// Pairs each name with the address of its template. The templates have static storage, so these
// pointers stay valid for as long as the library is loaded.
constexpr win::DialogResource kDesignDialogs[] = {
    {kDlgBuilderLink, &kBuilderLinkDialog}, {kDlgPath, &kPathDialog},   {kDlgFormats, &kFormatDialog},
    {kDlgAbout, &kAboutDialog},             {kDlgDebug, &kDebugDialog},
};

}  // namespace

// runDesignDialog calls this before each dialog it opens, so calls after the first return at once.
void vbcRegisterDesignResources() {
  static bool registered = false;
  if (registered) return;
  // Registered under the same instance that runDesignDialog hands to the host's dialog service
  // with the template name; the two must agree for the name to be found.
  win::RegisterStrings(vbcModuleInstance(), kDesignStrings);
  win::RegisterDialogs(vbcModuleInstance(), kDesignDialogs);
  // Set last, so an exception from either registration would leave the next call to try again.
  registered = true;
}
