// Names, control ids and commands of the query text editor and its find and replace dialogs.
#pragma once

inline constexpr const char* kEditorDialogName = "SQLBLD_SQLEDITTEXT";
inline constexpr const char* kFindDialogName = "SQLBLD_FIND";
inline constexpr const char* kReplaceDialogName = "SQLBLD_REPLACE";
inline constexpr const char* kEditorMenuName = "SQLTXT_MENU";
inline constexpr const char* kEditorClass = "ZBSQLBLDEDITTEXT";

// The editor.
constexpr int kEdIdHelp = 10;
constexpr int kEdIdEdit = 100;
constexpr int kEdIdAddParameter = 101;
constexpr int kEdIdEditParameters = 102;
constexpr int kEdCmdStart = 103;  // posted once after creation
constexpr int kEdCmdCut = 1025;
constexpr int kEdCmdCopy = 1026;
constexpr int kEdCmdPaste = 1027;
constexpr int kEdCmdFind = 1028;
constexpr int kEdCmdFindNext = 1029;
constexpr int kEdCmdReplace = 1030;
constexpr int kEdCmdStatus = 1031;
constexpr int kEdCmdCheck = 1032;

// The find dialog.
constexpr int kFdIdText = 100;
constexpr int kFdIdWholeWord = 101;
constexpr int kFdIdPattern = 102;
// The replace dialog (its find text is kFdIdText).
constexpr int kRpIdText = 101;
constexpr int kRpIdWholeWord = 102;
constexpr int kRpIdPattern = 103;
constexpr int kRpIdVerify = 104;
constexpr int kRpIdAll = 105;
