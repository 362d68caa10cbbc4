// Metafiles.
#include "platform/gdi/metafile.h"

#include "platform/gdi/gdi_internal.h"

namespace win {

HMETAFILE SetMetaFileBits(HGLOBAL) { return 0; }
HGLOBAL GetMetaFileBits(HMETAFILE) { return 0; }
HMETAFILE GetMetaFile(const char*) { return 0; }
BOOL DeleteMetaFile(HMETAFILE) { return FALSE; }
BOOL PlayMetaFile(HDC, HMETAFILE) { return FALSE; }

}  // namespace win
