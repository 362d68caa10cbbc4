// The record window of a record query: its rows show consecutive records of the result, fetched
// by record number, so it slides by any number of records. Rows that stay visible are copied, not
// fetched again; eRecLeave asks the program before a row leaves, eFetch tells it when one was
// loaded. Every event handler may end the query or unload the form: after each event the state is
// read again, and a control that is gone ends the operation quietly (-1).
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

// Row states (pRecState of every control of the row).
enum : uint16_t {
  kRowStateEmpty = 0, kRowStateLoading = 1, kRowStateShown = 2, kRowStateChanged = 3, kRowStateNew = 4, kRowStateNewChanged = 5, kRowStateQbe = 6,
  kRowStateQbeChanged = 7, kRowStateMoving = 8, kRowStateEnteringQbe = 9, kRowStateClearingQbe = 10, kRowStateClearingNew = 11,
};

uint16_t vbcGetRowState(HCTL query, int16_t row);
void vbcSetRowState(HCTL query, int16_t row, uint16_t state);
void vbcSetAllRowStates(HCTL query, uint16_t state);

// eRecLeave for a row holding a record: 1 when the handler set AbortFunction, 0, or -1 when the
// Query is gone or lost its statement (31061 reported).
int16_t vbcQueryRowLeave(HCTL query, int16_t row);
// eRecLeave for every row (bottom up), then every row empty (state 0, no record): 0, 31001
// (abort, the rows kept), or -1 when the Query is gone or a handler ended it.
uint16_t vbcLeaveAllRows(HCTL query);
// Loads the statement's current record into the row and fires eFetch: 0, an id, or kVbcQuiet.
uint16_t vbcQueryFetchRow(HCTL query, int16_t row);
// Reloads the row from the current record with field flag bits set for the duration.
uint16_t vbcSetRowControlsState(HCTL query, int16_t row, uint16_t bits);
// Empties the row: its controls get state and an empty value; no record.
uint16_t vbcResetRowControls(HCTL query, int16_t row, uint16_t state);

uint16_t vbcQueryFillWindow(HCTL query);
uint16_t vbcQueryMoveWindow(HCTL query, int32_t n);
// Opens an empty row at row: direction -1 pushes the rows below down, +1 the rows above up.
uint16_t vbcQueryNewRow(HCTL query, int16_t row, int16_t direction);
// Takes the row at pRowIndex out of the window after its record was deleted.
uint16_t vbcQueryDeleteRow(HCTL query);
// The record number a new record in row is inserted at.
int32_t vbcInsertPosition(HCTL query, int16_t row);
// Rows without a record within the known count (all of them while the count is unknown).
int32_t vbcCountEmptyRows(HCTL query);

// List queries: every record's value of each list control's column as an item of its list.
void vbcClearListQueries(HCTL query);
uint16_t vbcFillListQueries(HCTL query);
