// Error reporting of the controls. Every failure of the control layer ends in
// vbcReportControlError: the message names the control, the error goes into the error properties of
// the responsible Query, ZGrid or Connect control (a field or command control's is the Query it
// names), that control's eError fires, a message box shows as its pErrorOption says, and the error
// is reported to Basic. Database failures arrive as 31040 and are translated from the C API's last
// error. Password items of logon texts never reach a message: they are masked.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

inline constexpr size_t kVbcMessageBytes = 600;

// The id after translation; 0 for 0 and for the quiet failure (0xFFFF), which report nothing.
uint16_t vbcReportControlError(HCTL control, uint16_t id);
// Parks a copy of text (in the task pool) to be appended to the next message; the copy or null.
char* vbcSetErrorDetail(const char* text);
// Clears pError, pErrorDB and pErrorText of a Query, ZGrid or Connect control and the parked detail.
void vbcClearControlError(HCTL control);

// Where the reporter reads the C API's last error: the API itself, or a test's stand-in (null
// returns to the API). The codes -1 to -4 are hard to provoke from a real database.
struct VbcApiErrors {
  int16_t (*err)();
  int32_t (*dbErr)();
  void (*msgBuf)(char* buffer);  // 512 bytes
};
void vbcSetApiErrorsForTesting(const VbcApiErrors* errors);
