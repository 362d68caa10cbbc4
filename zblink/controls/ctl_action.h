// The action functions Basic programs call on the data controls. Each takes the control first and
// returns a message id: 0 for success, otherwise the id the error reporter returned after
// reporting the failure on the control.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zmutl01/include/zb_base.h"

// Logs a Connect control on, or off.
ZB_EXPORT uint16_t FLOGON(HCTL control) noexcept;
ZB_EXPORT uint16_t FLOGOFF(HCTL control) noexcept;

// Run, end, browse and position a Query (or ZGrid).
ZB_EXPORT uint16_t FDOQUERY(HCTL control) noexcept;
ZB_EXPORT uint16_t FENDQUERY(HCTL control) noexcept;
ZB_EXPORT uint16_t FNEXT(HCTL control) noexcept;
ZB_EXPORT uint16_t FPREVIOUS(HCTL control) noexcept;
ZB_EXPORT uint16_t FRANDOM(HCTL control, int32_t record) noexcept;
// Query by example: enter the mode, clear the conditions.
ZB_EXPORT uint16_t FENTERQBE(HCTL control) noexcept;
ZB_EXPORT uint16_t FCLEARQBE(HCTL control) noexcept;
// Records in a row of the record window; before is a Basic boolean (True -1).
ZB_EXPORT uint16_t FNEW(HCTL control, int16_t row, int16_t before) noexcept;
ZB_EXPORT uint16_t FINSERT(HCTL control, int16_t row) noexcept;
ZB_EXPORT uint16_t FUPDATE(HCTL control, int16_t row) noexcept;
ZB_EXPORT uint16_t FDELETE(HCTL control, int16_t row) noexcept;
ZB_EXPORT uint16_t FLOCK(HCTL control, int16_t row) noexcept;
// Transactions of the control's connection.
ZB_EXPORT uint16_t FTRANBEGIN(HCTL control) noexcept;
ZB_EXPORT uint16_t FTRANCOMMIT(HCTL control) noexcept;
ZB_EXPORT uint16_t FTRANROLLBACK(HCTL control) noexcept;
// Runs any statement on the Query's connection.
ZB_EXPORT uint16_t FEXECSQL(HCTL control, const char* sql) noexcept;
// The Debug Properties dialog of any control.
ZB_EXPORT uint16_t FDEBUG(HCTL control) noexcept;

// The checks every Query action starts with: the control is a Query or ZGrid (31060), not in
// query-by-example mode where refused (31104), its errors cleared, a ZGrid refused where the
// action is for a Query only (31116). 0 or the id to report.
uint16_t vbcCheckQueryAction(HCTL control, bool refuseQbe, bool queryOnly);
// Makes the QBE translator's conditions part of fEnterQBE/fClearQBE: clears the QBE values of the
// Query's controls (installed by the query-by-example code; none: nothing to clear).
using VbcQbeClearer = uint16_t (*)(HCTL query);
void vbcSetQbeClearer(VbcQbeClearer clearer);
