// The tables dialog "SQLBLD_FILE" (dialog units, Helv 8) and the icons of its drive and folder
// rows, registered under the library's instance. The text-file format band lies below the
// template's height: the dialog grows over it for text sources only.
#include "platform/kernel/module.h"
#include "platform/user/user.h"
#include "zbqry01/builder/bld_tables.h"

namespace {

using win::DialogItemTemplate;

// Lays out the tables dialog and draws its drive and folder icons as rows of characters, then
// registers both under one module handle when the module is loaded. One template serves all kinds
// of source: controls for different sources lie in the same place or below the bottom edge, and
// the dialog's code decides which of them the user sees. The icon pictures pass through a small
// template function that takes the row count from the array. The static object at the end must
// stay below the tables it registers.
constexpr win::DWORD kTresShown = win::WS_VISIBLE;
constexpr win::DWORD kTresLabel = kTresShown | win::SS_LEFT;
constexpr win::DWORD kTresButton = kTresShown | win::BS_PUSHBUTTON | win::WS_TABSTOP;
// WS_GROUP on the edit boxes also ends the radio group before them. Without it the group would run
// on into later controls.
constexpr win::DWORD kTresEdit = kTresShown | win::WS_BORDER | win::ES_AUTOHSCROLL | win::WS_TABSTOP | win::WS_GROUP;
// An automatic radio button clears the others in its group. The first button of a group therefore
// adds WS_GROUP and WS_TABSTOP where it is listed, and the rest use this style alone.
constexpr win::DWORD kTresRadio = kTresShown | win::BS_AUTORADIOBUTTON;
// An owner-drawn list normally keeps only a value for each row. LBS_HASSTRINGS makes it store the
// text as well, so the text can be read back from the control while the dialog draws the row.
constexpr win::DWORD kTresOwnerList =
    kTresShown | win::LBS_NOTIFY | win::LBS_OWNERDRAWFIXED | win::LBS_HASSTRINGS | win::WS_VSCROLL | win::WS_BORDER | win::WS_TABSTOP;

// Drives and databases share the place 92, 126; the database combo lacks WS_VISIBLE, so the drives
// show first, and the two must be switched together. The "%s" label shows as it stands until its
// text is set. SS_NOPREFIX on the path keeps an ampersand in a folder name from being taken as an
// Alt letter. The header box is BS_CHECKBOX and not the automatic kind, so a click does not change
// its mark and the dialog's code has to do it.
constexpr DialogItemTemplate kTresItems[] = {
    {win::kStaticClass, "S&ource:", kTbIdSourceLabel, kTresLabel, 6, 6, 30, 8},
    {win::kComboBoxClass, nullptr, kTbIdSource, kTresShown | win::CBS_DROPDOWNLIST | win::WS_VSCROLL | win::WS_TABSTOP, 38, 4, 124, 60},
    {win::kStaticClass, "%s", kTbIdNameLabel, kTresLabel, 6, 20, 80, 8},
    {win::kEditClass, nullptr, kTbIdName, kTresEdit, 6, 30, 80, 12},
    {win::kListBoxClass, nullptr, kTbIdFiles, kTresShown | win::LBS_NOTIFY | win::WS_VSCROLL | win::WS_BORDER | win::WS_TABSTOP, 6, 44, 80, 96},
    {win::kStaticClass, "", kTbIdDirLabel, kTresLabel, 92, 20, 70, 8},
    {win::kStaticClass, "", kTbIdPath, kTresLabel | win::SS_NOPREFIX, 92, 30, 70, 8},
    {win::kListBoxClass, nullptr, kTbIdDirs, kTresOwnerList, 92, 40, 70, 72},
    {win::kStaticClass, "", kTbIdDriveLabel, kTresLabel, 92, 116, 70, 8},
    {win::kComboBoxClass, nullptr, kTbIdDrives,
     kTresShown | win::CBS_DROPDOWNLIST | win::CBS_OWNERDRAWFIXED | win::CBS_HASSTRINGS | win::WS_VSCROLL | win::WS_TABSTOP, 92, 126, 70, 60},
    {win::kComboBoxClass, nullptr, kTbIdDatabases, win::CBS_DROPDOWN | win::WS_VSCROLL | win::WS_TABSTOP, 92, 126, 70, 60},
    {win::kButtonClass, "->", kTbIdAdd, kTresButton, 168, 60, 18, 14},
    {win::kStaticClass, "&Selected Tables", kTbIdSelectedLabel, kTresLabel, 192, 6, 80, 8},
    {"MCLISTCLASS", nullptr, kTbIdSelected, kTresShown | win::WS_TABSTOP, 192, 16, 136, 80},
    {win::kButtonClass, "&Replace", kTbIdReplace, kTresButton, 192, 100, 40, 14},
    {win::kButtonClass, "&Insert", kTbIdInsert, kTresButton, 240, 100, 40, 14},
    {win::kButtonClass, "&Delete", kTbIdDelete, kTresButton, 288, 100, 40, 14},
    {win::kStaticClass, "&Expression:", -1, kTresLabel, 192, 118, 50, 8},
    {win::kEditClass, nullptr, kTbIdExpression, kTresEdit, 192, 128, 136, 12},
    {win::kButtonClass, "OK", kTbIdOk, kTresButton, 336, 6, 40, 14},
    {win::kButtonClass, "Cancel", win::IDCANCEL, kTresButton, 336, 24, 40, 14},
    {win::kButtonClass, "&Help", kTbIdHelp, kTresButton, 336, 42, 40, 14},
    // The text-file format band.
    {win::kButtonClass, "File &Format", kTbIdFormatGroup, kTresShown | win::BS_GROUPBOX, 6, 148, 180, 78},
    {win::kButtonClass, "Character &Delimited Values", kTbIdDelimited, kTresRadio | win::WS_GROUP | win::WS_TABSTOP, 12, 158, 160, 10},
    {win::kButtonClass, "Fi&xed-Length Values", kTbIdFixed, kTresRadio, 12, 184, 160, 10},
    {win::kStaticClass, "De&limiter:", kTbIdDelimiterLabel, kTresLabel, 24, 170, 40, 8},
    {win::kEditClass, nullptr, kTbIdDelimiter, kTresEdit, 66, 168, 16, 12},
    {win::kStaticClass, "&Parse:", kTbIdParseLabel, kTresLabel, 24, 198, 26, 8},
    {win::kEditClass, nullptr, kTbIdParse, kTresEdit, 52, 196, 128, 12},
    {win::kButtonClass, "First line contains field &names", kTbIdHeader,
     kTresShown | win::BS_CHECKBOX | win::WS_TABSTOP, 12, 212, 170, 10},
    {win::kStaticClass, "Field:", kTbIdFieldLabel, kTresLabel, 198, 158, 24, 8},
    {win::kStaticClass, "", kTbIdFieldNumber, kTresLabel, 224, 158, 20, 8},
    {win::kButtonClass, "C&har", kTbIdTypeChar, kTresRadio | win::WS_GROUP | win::WS_TABSTOP, 198, 170, 40, 10},
    {win::kButtonClass, "N&umber", kTbIdTypeNumber, kTresRadio, 240, 170, 48, 10},
    {win::kButtonClass, "D&ate", kTbIdTypeDate, kTresRadio, 290, 170, 40, 10},
    {win::kStaticClass, "&Mask:", kTbIdMaskLabel, kTresLabel, 198, 184, 24, 8},
    {win::kComboBoxClass, nullptr, kTbIdMask, kTresShown | win::CBS_DROPDOWN | win::WS_VSCROLL | win::WS_TABSTOP, 224, 182, 60, 60},
    {win::kStaticClass, "&Width:", kTbIdWidthLabel, kTresLabel, 198, 200, 26, 8},
    {win::kStaticClass, "De&cimals:", kTbIdDecimalsLabel, kTresLabel, 256, 200, 40, 8},
    {win::kEditClass, nullptr, kTbIdWidth, kTresEdit, 226, 198, 24, 12},
    {win::kEditClass, nullptr, kTbIdDecimals, kTresEdit, 298, 198, 20, 12},
    {win::kButtonClass, "Ne&xt", kTbIdNext, kTresButton, 336, 160, 40, 14},
    {win::kButtonClass, "Pre&v", kTbIdPrev, kTresButton, 336, 178, 40, 14},
    {win::kButtonClass, "Field Data &Type Info", kTbIdFieldGroup, kTresShown | win::BS_GROUPBOX, 192, 148, 190, 78},
};
// The height of 146 ends above the format band, which starts at 148 and reaches 148 + 78 = 226.
// The dialog has to grow past 226 units to show the whole band.
constexpr win::DialogTemplate kTresDialog{
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME | win::DS_SETFONT, 10, 10, 384, 146, "Tables",
    "Helv", 8, kTresItems};
constexpr win::DialogResource kTresDialogs[] = {{kBldTablesDialog, &kTresDialog}};

// 16 x 16 pictures in the top-left corner of 32 x 32 icons: folders closed, open and the open
// one of the current folder; a hard disk, a diskette, a network drive and a memory drive.
const char* const kTresFolder[] = {
    "", "", "..XXXXX", ".XLLLLLX", "XXXXXXXXXXXXXX", "XLLLLLLLLLLLLX", "XLLLLLLLLLLLLX", "XLLLLLLLLLLLLX",
    "XLLLLLLLLLLLLX", "XLLLLLLLLLLLLX", "XLLLLLLLLLLLLX", "XXXXXXXXXXXXXX",
};
const char* const kTresFolderOpen[] = {
    "", "", "..XXXXX", ".XWWWWWX", "XXXXXXXXXXXXXX", "XWWWWWWWWWWWWX", "XWWXXXXXXXXXXXXX", "XWXLLLLLLLLLLLX",
    "XWXLLLLLLLLLLX", "XXLLLLLLLLLLX", "XXLLLLLLLLLX", "XXXXXXXXXXXX",
};
// Has the outline of kTresFolderOpen with G in place of L, so a change to one shape belongs in
// both.
const char* const kTresFolderCurrent[] = {
    "", "", "..XXXXX", ".XWWWWWX", "XXXXXXXXXXXXXX", "XWWWWWWWWWWWWX", "XWWXXXXXXXXXXXXX", "XWXGGGGGGGGGGGX",
    "XWXGGGGGGGGGGX", "XXGGGGGGGGGGX", "XXGGGGGGGGGX", "XXXXXXXXXXXX",
};
const char* const kTresHard[] = {
    "", "", "", "", "", "..XXXXXXXXXXXX", ".XLLLLLLLLLLLX", "XXXXXXXXXXXXXX", "XLLLLLLLLLLGGX",
    "XLLLLLLLLLLGGX", "XXXXXXXXXXXXXX",
};
const char* const kTresFloppy[] = {
    "", "XXXXXXXXXXXX", "XLXWWWWWWXLX", "XLXWWWWWWXLX", "XLXWWWWWWXLX", "XLLLLLLLLLLX", "XLLXXXXXXLLX",
    "XLLXGGXXXLLX", "XLLXGGXXXLLX", "XXXXXXXXXXXX",
};
const char* const kTresNet[] = {
    "", "", "", "..XXXXXXXXXXXX", ".XLLLLLLLLLLLX", "XXXXXXXXXXXXXX", "XLLLLLLLLLLGGX", "XXXXXXXXXXXXXX",
    "......XX", "......XX", "XXXXXXXXXXXXXX",
};
const char* const kTresRam[] = {
    "", "", "", "", "XXXXXXXXXXXXXX", "XGXGXGXGXGXGXX", "XXXXXXXXXXXXXX", "XGGGGGGGGGGGGX", "XXXXXXXXXXXXXX",
    ".X.X.X.X.X.X.X",
};
// Taking the array by reference lets the compiler work out N; a plain pointer would lose the row
// count. kTresFolder gives 12 and kTresRam 10, so blank rows below a picture need not be written.
// The rows are not copied here, so the arrays must outlive the icon table.
template <size_t N>
constexpr win::IconResource tresIcon(const char* name, const char* const (&rows)[N]) {
  return {name, 32, static_cast<int16_t>(N), rows};
}
// The names are the keys under which the icons are registered: FOLDER3 is the open folder and
// FOLDER4 the current one.
const win::IconResource kTresIcons[] = {
    tresIcon("SQLBLD_FO_FOLDER", kTresFolder),   tresIcon("SQLBLD_FO_FOLDER3", kTresFolderOpen),
    tresIcon("SQLBLD_FO_FOLDER4", kTresFolderCurrent), tresIcon("SQLBLD_FO_HARD", kTresHard),
    tresIcon("SQLBLD_FO_FLOPPY", kTresFloppy),   tresIcon("SQLBLD_FO_NET", kTresNet),
    tresIcon("SQLBLD_FO_RAM", kTresRam),
};

const int kTablesResOwnMarker = 0;

struct RegisterTablesResources {
  RegisterTablesResources() {
    const win::HINSTANCE instance = win::ModuleOfAddress(&kTablesResOwnMarker);
    win::RegisterDialogs(instance, kTresDialogs);
    // The icon table is ready at this point because it is defined above the registering object,
    // and static objects within one file are initialised from top to bottom.
    win::RegisterIcons(instance, kTresIcons);
  }
} gRegisterTablesResources;

}  // namespace
