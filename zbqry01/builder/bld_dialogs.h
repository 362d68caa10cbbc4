// Small routines the builder's dialogs share: the caller's windows disabled while the builder
// runs, check boxes, the enabling of a clause list's buttons, copying rows between a dialog's two
// lists, centring, text helpers and the flattening of line breaks in condition texts.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/user.h"
#include "zmutl01/include/zb_cmg.h"

class McList;

// EnableWindow on the builder caller's owner window and on each of its parents.
void bldEnableOwnerChain(bool enable);

bool bldIsChecked(win::HWND dialog, int id);
void bldSetCheck(win::HWND dialog, int id, bool on);

// Enables Replace, Delete and Insert for the list's current row. expressionId <= 0: no expression
// control (its text counts as present). A fixed list has no trailing empty row.
void bldListDlgEnable(win::HWND dialog, McList* list, int replaceId, int deleteId, int insertId,
                      int expressionId, bool modified, bool fixed);

// "->": the source's current row goes before the target's current row. "->>": the target becomes
// a copy of every source row followed by the empty insertion row.
void bldCopyCurrentRow(McList* source, McList* target);
void bldCopyAllRows(McList* source, McList* target);

// Offset of the last part of a name: after the last "." (a qualified name), or with the path flag
// after the last "\" behind any drive (a path).
int bldLastNamePart(const char* text, bool path);

// The first match of the pattern ("*" any run of characters on one line, "?" one character),
// case-sensitive: its offset, and its length in *length; -1 and 0 when there is none.
int bldWildcardFind(const char* text, const char* pattern, char many, char one, int* length);

// The window's whole text.
std::string bldWindowText(win::HWND window);

// Row n's whole text; "" for no such row.
std::string bldRowText(McList* list, int32_t n);

// Centres the window over the reference window, kept on the screen.
void bldCenterWindow(win::HWND reference, win::HWND window);

// Tabs and line breaks outside the connection's quotes become blanks, in place.
void bldFlattenWhitespace(CmgConnection* connection, char* text);

// An address kept on a window as two properties: "Segm" its high and "Offset" its low 32 bits.
void bldSetAddressProps(win::HWND window, void* address);
void* bldGetAddressProps(win::HWND window);
void bldRemoveAddressProps(win::HWND window);
