// Reading metafile files before a metafile is made of them. A placeable metafile's records are read
// into a global block; a plain one is read only to be checked. The size in words and every record
// length are checked against the file, so a damaged file is refused instead of being played past
// its end.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"
#include "platform/kernel/types.h"
#include "zmutl01/foundation/pic_format.h"

// A placeable metafile read from the start of the file.
struct PicPlaceableRead {
  win::HGLOBAL block = 0;  // the records, header first; the caller's to free or hand on
  PicPlaceableHeader box;
};
// 0, or 1004 (a read failed, or the file is shorter than its headers or its size says), 1503 (no
// memory for the records), 1512 (their block cannot be locked), 1005 (a metafile type other than
// 1 or 2), 1008 (records that do not hold together). The block is made only on success.
uint16_t picReadPlaceableMetafile(dos::Handle file, PicPlaceableRead* out);
// 0 when the file from its start is a metafile whose records hold together; 1004 when it cannot be
// read, 1005 otherwise.
uint16_t picCheckPlainMetafile(dos::Handle file);
