// Names and control ids of the design-time dialogs, and the string ids they load. The dialog
// procedures and their templates (design_resources.cpp) share these, and tests drive the dialogs
// through them.
#pragma once

#include <cstdint>

// Templates.
inline constexpr const char* kDlgBuilderLink = "Dummy";
inline constexpr const char* kDlgPath = "PIXDIRDLG";
inline constexpr const char* kDlgFormats = "GRIDFMT";
inline constexpr const char* kDlgAbout = "ABOUTDLG";
inline constexpr const char* kDlgDebug = "DEBUGDLG";

// Shared buttons.
inline constexpr int kIdAdd = 214;
inline constexpr int kIdHelp = 229;

// Path Selection.
inline constexpr int kIdPathFiles = 211, kIdPathDirs = 212, kIdPathCurrent = 213, kIdPathEdit = 215;

// Format Strings.
inline constexpr int kIdFmtEdit = 240, kIdFmtExprs = 241, kIdFmtList = 242;

// About box.
inline constexpr int kIdAboutVersion = 200;

// Debug Properties: the property list, the flag check boxes 310 to 321, the control lists.
inline constexpr int kIdDbgProperties = 300, kIdDbgEvents = 301, kIdDbgControls = 330, kIdDbgForms = 331;
inline constexpr int kIdDbgRunReadOnly = 310, kIdDbgRunWriteOnly = 311, kIdDbgNoShow = 312, kIdDbgDefault = 313,
                     kIdDbgEditable = 314, kIdDbgOwnerSet = 315, kIdDbgOwnerGet = 316, kIdDbgOwnerSave = 317,
                     kIdDbgArray = 318, kIdDbgPreHwnd = 319, kIdDbgCheck = 320, kIdDbgUpdateOnEdit = 321;

// The pending control's property the Path Selection edits (a DB_Picture's pFilePath).
inline constexpr uint16_t kPictureSlotFilePath = 34;

// Strings: the format list's first entry and the number and date formats.
enum : uint16_t {
  kStrDefaultFormat = 31399,
  kStrFirstNumberFormat = 31400,
  kStrLastNumberFormat = 31405,
  kStrFirstDateFormat = 31410,
  kStrLastDateFormat = 31419,
};

// The design-time templates and strings, registered under the library's instance once.
void vbcRegisterDesignResources();
