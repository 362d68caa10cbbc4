// The control procedures of the twelve models and the dispatch they share. Every procedure handles
// its own messages first and passes the rest to vbcControlProc, which keeps the kind word and the
// registry up to date and then hands the message to the host's default processing.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"

// Library-wide creation state of the control procedures.
enum : uint8_t {
  kCreationPropertyLoaded = 0x01,  // a property was loaded from the form file
  kCreationRecreating = 0x02,      // the window is being re-created: its destruction is no unload
  kCreationRecreatePending = 0x04,
};
uint8_t& vbcCreationState();

// Common processing of a control message for a control of the given kind: writes the kind word on
// 0x1002 and 0x1000, registers the control on 0x1000, unregisters it when its window is destroyed
// (not while it is re-created), and passes everything to the host's default processing.
int32_t vbcControlProc(uint16_t kind, HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                       win::LPARAM lParam);
// Re-creates the control's window with its model's current style (service 12), keeping it registered.
void vbcRecreateControlWindow(HCTL control);

#define ZB_CTLPROC(name) \
  ZB_EXPORT int32_t name(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept
ZB_CTLPROC(CONNECTCTLPROC);
ZB_CTLPROC(QUERYCTLPROC);
ZB_CTLPROC(TEXTCTLPROC);
ZB_CTLPROC(COMBOCTLPROC);
ZB_CTLPROC(LISTCTLPROC);
ZB_CTLPROC(CHECKCTLPROC);
ZB_CTLPROC(RADIOCTLPROC);
ZB_CTLPROC(PIXCTLPROC);
ZB_CTLPROC(PUSHCTLPROC);
ZB_CTLPROC(SCROLLCTLPROC);
ZB_CTLPROC(DBGRIDCTLPROC);
#undef ZB_CTLPROC
// The window procedure put on a DB_Combo's edit child, and the enumeration that finds that child.
ZB_EXPORT win::LRESULT EDITWINPROC(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL ENUMCOMBOWIN(win::HWND window, win::LPARAM lParam) noexcept;
