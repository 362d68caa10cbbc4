// The tool bars' button bitmaps, drawn from pictures of our own: each button is a raised grey
// face with a small picture in its middle, 26 x 22 pixels in the small set and 32 x 32 in the
// large one (the large names carry a "B" after "SQLBLD_").
#pragma once

#include "platform/gdi/gdi_types.h"

// A new bitmap for the resource name (case-blind); 0 for a name the library does not have. The
// caller deletes it.
win::HBITMAP bldLoadToolBitmap(const char* name);
