// The binding table of a Query: the field controls that name it, placed in rows by columns.
// Columns are the distinct select-list expressions (letter case aside), rows the positions of the
// control-array members sharing an expression, so an array of five DB_Text gives a five-row record
// window. The binding also writes each control's row, column, value type and text limit into its
// instance data, where the field controls' value code reads them.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_instance.h"

// One row of the record window.
struct VbcRow {
  int32_t recordNumber = -1;  // 1-based record of the result shown; -1 none
  int16_t rowMarks[2] = {-1, -1};
  HCTL* cells = nullptr;      // columnCount field controls, 0 where none sits
};

// A 16-bit field of a field control's data (0 for a control that is gone), and its setter.
uint16_t vbcFieldWord(HCTL control, uint8_t offset);
void vbcSetFieldWord(HCTL control, uint8_t offset, uint16_t value);

// Binds the Query's field controls: 0 or 31050, 31051, 31084, 31085, 31092, 31093, 31094 or the
// binding error 31096 for a stored-procedure column that is no column number.
uint16_t vbcBindQueryFields(HCTL query);
// Frees the table; 0.
uint16_t vbcUnbindQueryFields(HCTL query);
// The field's select expression for the Query's role (pQueryExpr or pListQExpr), null when empty.
const char* vbcFieldQueryExpr(HCTL query, HCTL field);
// Column types and text limits of every bound control from the statement: 0 or 31040.
uint16_t vbcLoadColumnTypes(HCTL query, int16_t hstmt);
// zbSetKey for the row-0 controls whose pKey is set: 0, 31032 or 31040.
uint16_t vbcSetKeyColumns(HCTL query);
// Runs the Query: binds and composes its SELECT (sql null) or runs sql; onlyIfIdle leaves an active
// statement alone. 0 or an id (not reported).
uint16_t vbcExecuteQuery(HCTL query, const char* sql, bool onlyIfIdle);
// The field's column number in its Query's statement (1-based), for the Query's role.
uint16_t vbcFieldColumnFor(HCTL query, HCTL field);
// Removes the field from its Query's table: 0 when found.
uint16_t vbcUnbindFieldControl(HCTL field);
