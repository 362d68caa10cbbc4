// The message protocol the field-control procedures share: creation and registration, the
// pFormatString property (kept by the control in US notation, shown in local notation), the
// properties that may not change while their Query is active, reporting a failure inside a message
// to the Basic program, and the end of the control.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_messages.h"

// Property slots of the common fields in one kind's table (0 where the kind has none).
struct VbcFieldSlots {
  uint16_t queryName, queryExpr, formatString, qbeValue, listQName, listQExpr;
};
const VbcFieldSlots& vbcFieldSlotsOf(uint16_t kind);

// Re-creates the window of a control with a pending style change; 0 or a message id.
using VbcRecreateProc = uint16_t (*)(HCTL control);

// Handles the message when it is one of the shared protocol: true with *result set.
bool vbcFieldCommonMessage(uint16_t kind, VbcRecreateProc recreate, HCTL control, win::HWND window,
                           win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int32_t* result);

// The host's own error numbers, which it reports itself when a control answers with them.
inline constexpr uint16_t kHostIllegalCall = 5, kHostInvalidValue = 380, kHostInvalidIndex = 381;

// A failure inside a message, reported to the Basic program: the host's own error numbers as they
// are, any other id with its message text. 0 stays 0.
int32_t vbcReportToBasic(uint16_t id);

// Re-creates the window now (design time, no form loading) or when the host next reports the
// control created; 0 or a message id.
int32_t vbcRecreateNowOrLater(HCTL control, VbcRecreateProc recreate);

// Re-creates the control's window with the given style for the duration (host services 13 and 12),
// the model's style restored to afterwards.
void vbcRecreateWithStyle(HCTL control, uint32_t style, uint32_t restoredStyle);

// The window text as a task-pool copy (null: out of memory).
char* vbcWindowTextCopy(win::HWND window);
// The text of a string-valued property being set (lParam of 0x1005).
inline const char* vbcSetText(win::LPARAM lParam) {
  return lParam ? reinterpret_cast<const char*>(lParam) : "";
}
// The control's row becomes its Query's current row (the control got the focus); a failure other
// than a missing pQueryName is reported to Basic.
void vbcAttachFieldOnFocus(HCTL control);

// Writes a new string handle of text into the buffer of a get (lParam of 0x1003).
void vbcAnswerText(win::LPARAM lParam, const char* text);

// Re-create the window of a text, combo or list control with the style of its current properties;
// 0 or 31051.
uint16_t vbcRecreateTextWindow(HCTL control);
uint16_t vbcRecreateComboWindow(HCTL control);
uint16_t vbcRecreateListWindow(HCTL control);
// The first child of the combo box whose class is exactly "Edit", or null.
win::HWND vbcFindComboEditChild(win::HWND combo);
