// Firing events of the controls. An event procedure may unload the control that fired (or its
// whole form), so every firing routine checks afterwards that the control still has its window
// and returns -1 when it does not; the caller then stops without touching the control again.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

// No parameters; the handler's result, or -1 when the control no longer exists.
int32_t vbcFirePlainEvent(HCTL control, uint16_t event);
// eError of target with CtlName = the source's name as seen from target, as a temporary Basic
// string released after the event.
int32_t vbcFireErrorEvent(HCTL target, HCTL source, uint16_t event);
// Fires with a parameter block (far pointers to the values, last parameter first).
int32_t vbcFireEventChecked(HCTL control, uint16_t event, void* params);

// Shift state: 1 Shift, 2 Ctrl, 4 Alt (keys down now).
uint16_t vbcGetShiftState();
// KeyPress with the key code, a lower-case letter raised when exactly one of Caps Lock and Shift
// is active; the handler's change of the code is not returned.
int32_t vbcFireKeyPress(HCTL control, uint16_t key, uint16_t event);
// KeyDown or KeyUp with the key code and the shift state.
int32_t vbcFireKeyUpDown(HCTL control, uint16_t key, uint16_t event);
// A mouse event: Button (masked to 0x03), Shift, X and Y in twips as floats; position has x in the
// low and y in the high word, in pixels.
int32_t vbcFireMouseEvent(HCTL control, uint16_t button, uint32_t position, uint16_t event);

// The Query's eFetch and eRecLeave. eRecLeave fires only for a row that shows a record; 1 when the
// handler set AbortFunction, 0 otherwise, -1 when the Query was destroyed by the handler.
inline constexpr uint16_t kQueryEventFetch = 0, kQueryEventRecLeave = 1;
int32_t vbcFireFetch(HCTL query, int16_t row);
int32_t vbcFireRecLeave(HCTL query, int32_t recordNumber, int16_t row);

// A field control's change (Change, or Click for list selections, as event): fires it and, for a
// change the user made in a shown or new record, locks the record, marks the row changed and in
// QBE mode takes the typed value as the control's condition. 0 or the message id of a failure,
// reported already (31178 when the handler destroyed the control).
uint16_t vbcOnFieldChange(HCTL field, uint16_t event);
// Marks the control changed; a row shown unchanged moves with all its controls to its changed state.
void vbcPropagateFieldChange(HCTL field);

// Makes the field's row the current row (pRowIndex) of the Query its pQueryName names, binding the
// Query first when it has no table yet: 0 with *query set, 31062 for an empty name, or the failure
// of the resolution or the binding (the Query's pRowIndex then -1).
uint16_t vbcAttachFieldToQuery(HCTL field, HCTL* query);

// Locking the record of a field control's row before its first change: vbcLockRowRecord, or a
// stand-in of a test (null goes back to vbcLockRowRecord). 0 or a message id, 1 when reported.
using VbcRowLocker = uint16_t (*)(HCTL field);
void vbcSetFieldRowLocker(VbcRowLocker locker);
