// The tables dialog "SQLBLD_FILE": the user browses the data source (drives, folders and files of
// a file source; databases, owners and tables of a database source), picks tables into the list of
// selected tables, gives them aliases and, for file sources, options; OK makes them the query's
// tables.
//
// The dialog keeps its own location (drive and folder) and lists through full DOS paths: browsing
// never changes the process's current drive or folder, so that relative table names opened later
// by the program still mean what they meant before.
#pragma once

#include <cstdint>

#include "platform/user/user.h"

class McList;
class QueryBuilder;

inline constexpr const char* kBldTablesDialog = "SQLBLD_FILE";

// Controls of "SQLBLD_FILE".
constexpr int kTbIdNameLabel = 100;
constexpr int kTbIdName = 101;
constexpr int kTbIdFiles = 102;
constexpr int kTbIdDirLabel = 103;
constexpr int kTbIdPath = 104;
constexpr int kTbIdDirs = 105;
constexpr int kTbIdDriveLabel = 106;
constexpr int kTbIdDrives = 107;
constexpr int kTbIdAdd = 108;
constexpr int kTbIdSelectedLabel = 109;
constexpr int kTbIdSelected = 110;
constexpr int kTbIdDelete = 111;
constexpr int kTbIdExpression = 112;
constexpr int kTbIdReplace = 113;
constexpr int kTbIdInsert = 114;
constexpr int kTbIdOk = 115;
constexpr int kTbIdFormatGroup = 116;
constexpr int kTbIdDelimited = 117;
constexpr int kTbIdFixed = 118;
constexpr int kTbIdDelimiterLabel = 119;
constexpr int kTbIdDelimiter = 120;
constexpr int kTbIdParseLabel = 121;
constexpr int kTbIdParse = 122;
constexpr int kTbIdHeader = 123;
constexpr int kTbIdFieldNumber = 124;
constexpr int kTbIdTypeChar = 125;
constexpr int kTbIdTypeNumber = 126;
constexpr int kTbIdTypeDate = 127;
constexpr int kTbIdMaskLabel = 128;
constexpr int kTbIdMask = 129;
constexpr int kTbIdWidthLabel = 130;
constexpr int kTbIdDecimalsLabel = 131;
constexpr int kTbIdWidth = 132;
constexpr int kTbIdDecimals = 133;
constexpr int kTbIdNext = 134;
constexpr int kTbIdPrev = 135;
constexpr int kTbIdFieldGroup = 136;
constexpr int kTbIdFieldLabel = 137;
constexpr int kTbIdSourceLabel = 138;
constexpr int kTbIdSource = 139;
constexpr int kTbIdDatabases = 140;
constexpr int kTbIdHelp = 10;

// The controller's tables command: the modal dialog over the builder's window; 1 OK, 0 Cancel.
int bldTablesDialog(QueryBuilder& builder, uint16_t command);

// The open dialog's list of selected tables (null when none is open).
McList* bldTablesSelectedList();

// Binary insertion into a list box (listBox true) or combo box over rows [first, first + count):
// 1 inserted, 0 when an equal row is there. One leading punctuation character of each text is
// skipped; case-blind first, then case-sensitive.
int bldInsertSorted(win::HWND dialog, int id, uint16_t first, uint16_t count, const char* text, bool listBox);

// The path label: the text, shortened to "C:\..\DIR\SUB" form when it does not fit and shorten is set.
void bldSetPathText(win::HWND dialog, const char* text, int id, bool shorten);

ZB_EXPORT win::BOOL FILEDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
