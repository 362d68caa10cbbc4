// The controls' side of the host: the current task's service table, instance data by control,
// string handles, string properties the controls save in the form file themselves, and the
// per-kind fields that several controls' code reads.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_instance.h"

// The current task's host. Controls run only inside a host, so it is always there for them.
const VbHostServices& vbcHost();
// The host's version word: 0x0100 for a 1.0 table without asking, else service 47.
uint16_t vbcHostVersion();
// Service 18: 1 design time, 2 run time.
bool vbcIsDesignTime();
bool vbcIsRunTime();

// The control's instance data (null for a control that no longer exists) and its kind.
uint8_t* vbcInstanceData(HCTL control);
uint16_t vbcControlKind(HCTL control);

// String handles: null for a null handle, an unknown one, or an empty text.
const char* vbcHszText(HSZ handle);
const char* vbcHszLock(HSZ handle);
void vbcHszUnlock(HSZ handle);
// The text of the string handle stored at offset of the control's instance data.
const char* vbcInstanceText(HCTL control, unsigned offset);

// A text as the control saves it in the form file: a length byte (255: a 16-bit little-endian
// length follows) and the bytes. Texts longer than 65535 bytes are saved cut to that length.
uint16_t vbcSaveStringProperty(VbFormFile* file, const char* text);
// Reads it back into a task-pool copy (*text null for an empty one): 0, 31051 (the bytes are
// still consumed, so the next property reads from its own start), or the stream's error.
uint16_t vbcLoadStringProperty(VbFormFile* file, char** text);

// Per-kind fields.
uint8_t vbcQbeCaseOfControl(HCTL control);
uint16_t vbcVersionWordOfControl(HCTL control);
int16_t vbcIsDataVisibleControl(HCTL control);
