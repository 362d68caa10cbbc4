// Windows metafiles: the records of a drawing held in a global block and played into a context.
// Playing checks every record's length against the block and each record's parameters against
// its length; records it does not know, and records whose data do not fit, are skipped, so a
// damaged metafile draws what it can and never reads past its data.
#pragma once

#include "platform/gdi/gdi_types.h"

namespace win {

// The block becomes the metafile (the handle is the block's); 0 when it holds no metafile header.
HMETAFILE SetMetaFileBits(HGLOBAL bits);
// The metafile's block, which the caller now owns; the metafile handle is no longer one.
HGLOBAL GetMetaFileBits(HMETAFILE metafile);
// Loads a plain metafile file (a DOS path); 0 when it cannot be read or is not one.
HMETAFILE GetMetaFile(const char* fileName);
BOOL DeleteMetaFile(HMETAFILE metafile);
// FALSE for an unknown metafile or context, or a header that does not fit the block.
BOOL PlayMetaFile(HDC dc, HMETAFILE metafile);

}  // namespace win
