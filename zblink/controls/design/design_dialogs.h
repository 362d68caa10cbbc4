// The design-time dialogs: About box, Path Selection (pFilePath of a DB_Picture), Format Strings
// (pFormatString of a ZGrid) and Debug Properties (fDebug). Each works on the current task's
// pending control, except Debug Properties, which gets its control as the dialog's parameter.
#pragma once

#include <cstdint>

#include "platform/user/dialog.h"
#include "platform/vbhost/vbhost.h"

// The longest pFilePath the path dialog reads, and the longest format list the format dialog
// takes: the grid keeps format lists of up to 4,095 characters.
inline constexpr int kVbcPathTextMax = 511;
inline constexpr int kVbcFormatTextMax = 4095;

// One step of the About box's picture: tile drawn in to-cell; with a from-cell (not 0) the tile's
// moving picture is shown there first and the cell then cleared.
void vbcDrawAboutBitmap(win::HWND window, uint16_t tile, uint16_t fromCell, uint16_t toCell);

// Debug Properties' parts: the property list of a control (one line per property record, its name
// and, for strings and booleans, two tabs and its value), a line and a value as task-pool texts
// (the caller frees them; a value is null for other types), the flags of the property selected in
// the list (0 when none), the flag check boxes, and the names of the controls on the control's form.
void vbcFillPropertyList(win::HWND list, HCTL control);
char* vbcPropertyLineText(HCTL control, uint16_t slot, const VbProperty* record);
char* vbcPropertyValueText(HCTL control, uint16_t slot, const VbProperty* record);
uint32_t vbcFindPropertyByName(win::HWND dialog, HCTL control);
void vbcShowPropertyFlags(win::HWND dialog, uint32_t flags);
void vbcFillFormControlList(win::HWND combo, HCTL control);

// Runs Debug Properties on the control through the host's modal dialog service; 0.
uint16_t vbcRunDebugDialog(HCTL control);

ZB_EXPORT win::BOOL ZVABOUTDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL ZVPIXDIRDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL ZVFMTDLG(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
ZB_EXPORT win::BOOL DEBUGDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
