// How the Connect and Query controls look on a form: their picture stretched over the control and
// their name upper-cased on a white box. The pictures are the library's own bitmaps, drawn once
// per request (the module carries no bitmap files).
#pragma once

#include <cstdint>

#include "platform/gdi/gdi_types.h"
#include "platform/user/window.h"
#include "platform/vbhost/vbhost.h"

// Bitmap resource ids of the control pictures.
constexpr uint16_t kVbcQueryPictureId = 4010;
constexpr uint16_t kVbcConnectPictureId = 16010;

// A new bitmap of the picture with that id (32 x 32 pixels); 0 for an unknown id or on failure.
// The caller deletes it.
win::HBITMAP vbcLoadControlPicture(uint16_t id);

// Where the name goes: centred vertically in the client area (Query), or in a box ending one
// eighth of the height above the bottom edge (Connect).
enum class VbcNamePlace : uint8_t { kCentre, kLowerEighth };

// Paints the control's window (WM_PAINT): the picture (may be 0) over the client area and the
// control's name (none: " ? ") in a box.
void vbcPaintNamedPicture(HCTL control, win::HWND window, win::HBITMAP picture, VbcNamePlace place);
