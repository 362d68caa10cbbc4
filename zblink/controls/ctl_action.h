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
