// The design-time popup. A control whose property opens a dialog instead of an edit field answers
// the host's popup request (kVbmPopup) by recording the request in its task slot (the pending
// control and the request bits) and handing back a hidden popup window; when the host shows that
// window, it posts itself a message and runs the requested dialog from there, outside the host's
// property handling.
#pragma once

#include <cstdint>

#include "platform/user/dialog.h"
#include "platform/vbhost/vbhost.h"

// Request bits, tested in this order: builder on the control (tables, conditions, fields), builder
// for a DB_Command's pSQL, Path Selection (metafiles with 0x40), Format Strings, About box.
enum : uint16_t {
  kPopupAbout = 0x01,
  kPopupAboutOther = 0x02,
  kPopupTables = 0x04,
  kPopupPath = 0x08,
  kPopupWhere = 0x10,
  kPopupCommandSql = 0x20,
  kPopupMetafiles = 0x40,
  kPopupFormats = 0x80,
  kPopupFields = 0x100,
};

// A hidden window of the popup class ("ZBVBPopupWin"), null when it cannot be made.
win::HWND vbcCreatePopupWindow();
// Makes control the current task's pending control with the request and creates the popup: the
// window (null without a task slot).
win::HWND vbcOpenPropertyPopup(HCTL control, uint16_t requestBits);
// A control's answer to the host's popup request (kVbmPopup) for a property that opens a dialog: the
// popup as vbcOpenPropertyPopup makes it, its window stored where lParam points (a win::HWND, as
// a window does not fit the 32-bit result). 0, or -1 when no popup could be made.
int32_t vbcAnswerPropertyPopup(HCTL control, uint16_t requestBits, win::LPARAM lParam);
// The dialog requests of the controls that answer their popups through the shared control
// procedure: a DB_Picture's pFilePath (Path Selection; metafile names for the metafile formats)
// and a DB_Command's pSQL (the builder). True when the property is one of them, with *result the
// answer; false for every other property.
bool vbcAnswerKindPopup(uint16_t kind, HCTL control, win::WPARAM slot, win::LPARAM lParam, int32_t* result);
// The Path Selection request for a picture format (0, 1 bitmaps; 2, 3 metafiles).
uint16_t vbcPicturePathRequest(uint8_t pictureFormat);

// For a popup whose name list could not be filled: the request bits a previous popup left are
// cleared before the failure is reported on the control, so the popup opened after it runs no
// dialog. Returns that popup's window.
win::HWND vbcOpenPopupAfterListFailure(HCTL control, uint16_t id);

ZB_EXPORT win::LRESULT ZBVBPOPUPWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                        win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL QRYBUILDERPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam) noexcept;
