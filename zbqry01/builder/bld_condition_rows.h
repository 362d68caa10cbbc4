// The row work of the condition dialogs: a row built from the four boxes and stored (inserted or
// replacing the current row), the current row loaded back into the boxes, and the buttons and
// the field box enabled for the list's state.
//
// A row's text is the field part, the operator part (blanks around it) and the value part run
// together; the row keeps the left length (end of the field part) and the right offset (start of
// the value part). Rows hold up to two full expressions, so they are not cut at any edit limit.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/user.h"

class McList;
class QueryBuilder;

// The connector box's items: "" and "NOT" for the first row, the binary ones for later rows.
void bldFillConnectorCombo(win::HWND combo, bool firstRow);

// 1 when the row was stored, 0 when refused (9054 without an operator, or the check's message).
int bldApplyConditionRow(McList* list, win::HWND dialog, win::HWND connector, win::HWND field, win::HWND op,
                         win::HWND value, bool insert, bool having, QueryBuilder& builder);
// Row n takes the row: inserted before it (n + 1 current after), or in its place; filling the
// empty last row, kept there for adding, puts a fresh empty row after it.
void bldStoreConditionRow(McList* list, int32_t n, bool insert, const char* text, uint8_t connector, int32_t left,
                          int32_t right);
void bldLoadConditionRow(McList* list, win::HWND connector, win::HWND field, win::HWND op, win::HWND value);
void bldConditionDlgEnable(win::HWND dialog, McList* list, int replaceId, int deleteId, int insertId, int addParensId,
                           int deleteParensId, int fieldId, int opId, int valueId, bool modified);

// The text of row n (empty when there is none).
std::string bldConditionRowText(McList* list, int32_t n);
