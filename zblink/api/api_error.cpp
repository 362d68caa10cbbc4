// Recording errors in a program slot, and the return lines of the trace. Error texts never keep
// the value of a password item: every text taken from elsewhere passes the connection manager's
// masking, since a driver's message may quote a connection string.
#include "zblink/api/api_error.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

#include "zblink/api/api_messages.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"
#include "zblink/include/zblink.h"

namespace {

// Keeps the last error of each program slot and writes the matching trace lines. Failures come
// from four sources: a code of the library itself, the manager context, the driver's message list
// and the shared conversion services. For each there is a function that sets the code and fills
// the slot's text buffer, which is allocated once and then reused. The exported readers find the
// caller's slot and return what is stored without clearing it; a task without a slot reads slot 0.
constexpr int16_t kDriverListEnd = -5;
constexpr uint16_t kTraceFormatSize = 256;

// The slot that just recorded an error gets age 0 and the others grow by one: ages 4, 0, 7 become
// 5, 1, 0 when the third slot is given. Slot 0 is outside the loop.
void ageSlots(uint16_t slot) {
  for (uint16_t s = 1; s < gApiSlotHighWater; ++s) ++gApiPrograms[s].age;
  gApiPrograms[slot].age = 0;
}

// The slot's text buffer, allocated on first need; null (and the code -3) when memory is short.
char* textBuffer(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  if (p.errorText == nullptr) {
    p.errorText = static_cast<char*>(MEMALLOC(p.pool, kApiErrorTextSize));
    if (p.errorText == nullptr) {
      p.errorCode = kApiNoMemory;
      return nullptr;
    }
  }
  return p.errorText;
}

// Copies the text, masked, into the slot's buffer (cut to fit).
void storeText(uint16_t slot, char* buffer, const char* text) {
  char* masked = cmgMaskSecrets(gApiPrograms[slot].pool, text);
  // If masking fails an empty text is stored, so the unmasked one is never kept.
  utlStrCopyN(buffer, masked != nullptr ? masked : "", kApiErrorTextSize);
  MEMFREE(gApiPrograms[slot].pool, masked);
}

// Cuts trailing control characters.
void trimControls(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && static_cast<unsigned char>(text[n - 1]) < 32) text[--n] = '\0';
}

}  // namespace

int16_t apiCurrentError() { return gApiPrograms[apiFindProgram()].errorCode; }

void apiClearError(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  p.errorCode = 0;
  if (p.errorText != nullptr) p.errorText[0] = '\0';
}

void apiSetError(uint16_t slot, int16_t code, const char* text) {
  ApiProgram& p = gApiPrograms[slot];
  p.errorCode = code;
  // Code 0 is stored, but it ages no slot and leaves the old text in place.
  if (code == 0) return;
  ageSlots(slot);
  // No buffer is requested when memory is short; an existing one is just emptied.
  if (code == kApiNoMemory) {
    if (p.errorText != nullptr) p.errorText[0] = '\0';
    return;
  }
  char* buffer = textBuffer(slot);
  if (buffer == nullptr) return;
  buffer[0] = '\0';
  if (text != nullptr) storeText(slot, buffer, text);
  else if (code > 0) utlLoadString(buffer, static_cast<uint16_t>(code));
}

bool apiTakeCmgError(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  const CmgContext* ctx = p.manager;
  if (ctx == nullptr || ctx->errorId == 0) return false;
  p.errorCode = ctx->errorId;
  p.dbError = ctx->nativeError;
  ageSlots(slot);
  char* buffer = textBuffer(slot);
  // Still true without a buffer: the error exists, though its code has been replaced by
  // kApiNoMemory.
  if (buffer == nullptr) return true;
  buffer[0] = '\0';
  if (ctx->errorId > 0 && ctx->errorText != nullptr) storeText(slot, buffer, ctx->errorText);
  return true;
}

bool apiTakeCmgFailure(uint16_t slot) {
  const CmgContext* ctx = gApiPrograms[slot].manager;
  // The order matters: the first call records the error, warning or not, and its false for a null
  // context keeps the flags from being read through it.
  return apiTakeCmgError(slot) && (ctx->flags & kCtxWarning) == 0;
}

int16_t apiTakeDriverErrors(uint16_t slot, int16_t code, DrvHandle* driver, DrvStatement* stmt) {
  ApiProgram& p = gApiPrograms[slot];
  ageSlots(slot);
  char* buffer = textBuffer(slot);
  if (buffer == nullptr) return 0;
  buffer[0] = '\0';
  // Set before the loop as a starting value; DBERROR gets the address of the code and can replace
  // it.
  p.errorCode = code;
  p.dbError = 0;
  if (code == 0) return 0;
  int16_t result = 0;
  for (;;) {
    const size_t used = std::strlen(buffer);
    if (used >= kApiErrorTextSize - 1u) break;
    // Room for the next message, less the terminator: with a size of 100 and 40 used, 59 remain.
    auto room = static_cast<uint16_t>(kApiErrorTextSize - 1u - used);
    result = DBERROR(driver, stmt, &p.errorCode, &p.dbError, buffer + used, &room);
    if (result != 0) {
      // Drops whatever the unsuccessful call may have written behind the joined messages.
      buffer[used] = '\0';
      if (result == kDriverListEnd) result = 0;
      break;
    }
    // room now holds the length the driver reports; it is capped so that the terminator stays
    // inside the buffer.
    buffer[used + std::min<size_t>(room, kApiErrorTextSize - 1u - used)] = '\0';
    trimControls(buffer + used);
  }
  // Driver texts may quote a connection string with its password.
  char copy[kApiErrorTextSize];
  std::memcpy(copy, buffer, kApiErrorTextSize);
  storeText(slot, buffer, copy);
  return result;
}

void apiTakeSharedError(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  ageSlots(slot);
  char* buffer = textBuffer(slot);
  if (buffer == nullptr) return;
  uint16_t id = 0;
  BEUERGET(&id, buffer, kApiErrorTextSize);
  p.errorCode = static_cast<int16_t>(id);
}

void apiTraceReturn(uint16_t slot, const char* name) {
  if (slot == 0 || gApiPrograms[slot].trace == 0) return;
  char format[kTraceFormatSize];
  // The doubled percent sign survives this step, so "zbSetDB" gives the format "zbSetDB returns
  // (%d)", which the trace writer then fills.
  std::snprintf(format, sizeof format, "%s returns (%%d)", name);
  _BEUTRACEWRITE(gApiPrograms[slot].trace, format, gApiPrograms[slot].errorCode);
  if (gApiPrograms[slot].errorCode == kApiDatabaseError) apiTraceDBErr(slot, name);
}

void apiTraceDBErr(uint16_t slot, const char* name) {
  if (slot == 0 || gApiPrograms[slot].trace == 0) return;
  char format[kTraceFormatSize];
  std::snprintf(format, sizeof format, "%s DBErr is (%%li)", name);
  _BEUTRACEWRITE(gApiPrograms[slot].trace, format, gApiPrograms[slot].dbError);
}

ZB_EXPORT int16_t ZBERR() noexcept { return gApiPrograms[apiFindProgram()].errorCode; }

ZB_EXPORT int32_t ZBDBERR() noexcept { return gApiPrograms[apiFindProgram()].dbError; }

// Hands out the slot's own buffer, null if none was ever allocated; later errors change its
// contents.
ZB_EXPORT char* ZBERRMSG() noexcept { return gApiPrograms[apiFindProgram()].errorText; }

ZB_EXPORT void ZBERRMSGBUF(char* buffer) noexcept {
  if (buffer == nullptr) return;
  const char* text = gApiPrograms[apiFindProgram()].errorText;
  // The caller's buffer must hold kApiErrorTextSize bytes.
  utlStrCopyN(buffer, text != nullptr ? text : "", kApiErrorTextSize);
}

ZB_EXPORT int16_t ZBTRACEON(const char* fileName) noexcept {
  const uint16_t slot = apiGetProgram(true);
  if (slot == 0) return kMsgProgramLimit;
  ApiProgram& p = gApiPrograms[slot];
  if (p.trace != 0) {
    apiSetError(slot, kMsgTraceOn);
    return kMsgTraceOn;
  }
  p.trace = fileName != nullptr ? BEUTRACEOPEN(fileName, 1) : 0;
  if (p.trace == 0) {
    apiSetError(slot, kMsgTraceName);
    return kMsgTraceName;
  }
  return 0;
}

ZB_EXPORT int16_t ZBTRACEOFF() noexcept {
  const uint16_t slot = apiFindProgram();
  if (slot == 0) {
    // Without a slot the error goes to slot 0, where ZBERR will look for it.
    apiSetError(0, kMsgBadHandle);
    return kMsgBadHandle;
  }
  ApiProgram& p = gApiPrograms[slot];
  if (p.trace == 0) {
    apiSetError(slot, kMsgTraceOff);
    return kMsgTraceOff;
  }
  BEUTRACECLOSE(p.trace);
  // Zero marks tracing as off, so later trace calls do not use the closed handle.
  p.trace = 0;
  return 0;
}
