// Error slots and the trace file of ZMUTL01, as other libraries call them. Each client task has a
// slot holding its last conversion or formatting error; the trace file takes one line per call of
// _BEUTRACEWRITE, in a small format language (%d %i %u %s, l for 32-bit, CR LF at the end).
#pragma once

#include "zmutl01/include/zb_base.h"


// Ordinal 13. The calling task's last error: *id (0 without a slot) and its text in buffer (empty
// when none). 0, or -1 when the text was cut to fit size - 1 characters.
ZB_EXPORT int16_t BEUERGET(uint16_t* id, char* buffer, uint16_t size) ZB_NOEXCEPT;
// Ordinal 17. Finds or makes the calling task's slot; flag non-zero pins it (returns the use count
// before), flag 0 unpins it (returns the count after).
ZB_EXPORT int16_t BEUDBLIB(uint16_t flag) ZB_NOEXCEPT;
// Ordinal 18. Creates the file (replacing one) and returns the handle of a new trace record, or 0.
ZB_EXPORT ZB_WIN(HGLOBAL) BEUTRACEOPEN(const char* path, uint16_t flush) ZB_NOEXCEPT;
// Ordinal 19. Closes the file and frees the record.
ZB_EXPORT void BEUTRACECLOSE(ZB_WIN(HGLOBAL) trace) ZB_NOEXCEPT;
// Ordinal 20. Writes one record and CR LF. An integer argument is an int16_t/uint16_t (promoted to
// int) or, after l, an int32_t/uint32_t; %s takes a text pointer (null writes nothing).
ZB_EXPORT void _BEUTRACEWRITE(ZB_WIN(HGLOBAL) trace, const char* format, ...) ZB_NOEXCEPT;
