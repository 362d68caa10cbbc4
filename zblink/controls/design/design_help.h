// Design-time help: F1 on a control, one of its properties or one of its events (the host's help
// message 0x1022) opens the topic of "ZBLINK.HLP" for it, or leaves the host to give its own help
// for the standard properties and events it owns.
#pragma once

#include <cstdint>

#include "platform/user/window.h"
#include "platform/vbhost/vbhost.h"

inline constexpr win::UINT kVbmHelp = 0x1022;
// The host's popup request for a property (wParam the slot, lParam what the popup fills).
inline constexpr win::UINT kVbmPopup = 0x1009;

// wParam: the request in the low byte (1 property, 2 event, 3 the control), the slot in the high
// byte. 0 when help was shown, 1 when the host should give its own.
int32_t vbcDesignHelpContext(uint16_t kind, win::HWND window, uint16_t wParam, const VbModel* model);
// The same for a control procedure's help message: the model is the control's own (the library's
// model of the kind when the control handle is null).
int32_t vbcControlHelp(uint16_t kind, HCTL control, win::HWND window, win::WPARAM wParam);
// The help context of a request (without showing it), -1 when the host gives its own help.
int32_t vbcDesignHelpTopic(uint16_t kind, uint16_t wParam, const VbModel* model);
