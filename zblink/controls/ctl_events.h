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
