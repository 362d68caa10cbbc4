// The error state of a program slot and its trace lines. Every exported function records its
// failure here instead of raising; zbErr and its friends read it until the next call clears it.
#pragma once

#include <cstdint>

#include "zblink/api/api_program.h"
#include "zmutl01/include/zb_beu.h"

// The current task's slot without making one or its manager context (the error readers).
uint16_t apiFindProgram();

// The error code of the current task's slot, or of slot 0 without one.
int16_t apiCurrentError();

// Error code 0 and an empty text; the database error stays.
void apiClearError(uint16_t slot);
// Records a code: a positive one without a text takes its message from the library's string
// table. Ages the slots. Code 0 changes nothing.
void apiSetError(uint16_t slot, int16_t code, const char* text = nullptr);
// The manager context's error, when it has one: false when there is none.
bool apiTakeCmgError(uint16_t slot);
// As apiTakeCmgError, but a warning (a driver call that succeeded with one: the call went on) is
// recorded for zbErr and zbErrMsg and gives false; only a failure gives true.
bool apiTakeCmgFailure(uint16_t slot);
// The driver's pending messages, joined, with code `code`; the result of the last DBERROR that
// did not end the list (0 when the list ended).
int16_t apiTakeDriverErrors(uint16_t slot, int16_t code, DrvHandle* driver, DrvStatement* stmt);
// The task's last conversion error of the foundation services.
void apiTakeSharedError(uint16_t slot);

// Trace lines of a slot that traces; nothing otherwise.
template <class... Args>
void apiTrace(uint16_t slot, const char* format, Args... args) {
  if (slot != 0 && gApiPrograms[slot].trace != 0) _BEUTRACEWRITE(gApiPrograms[slot].trace, format, args...);
}
// "<name> returns (<code>)", and the database-error line when the code is 4.
void apiTraceReturn(uint16_t slot, const char* name);
// "<name> DBErr is (<database error>)".
void apiTraceDBErr(uint16_t slot, const char* name);
