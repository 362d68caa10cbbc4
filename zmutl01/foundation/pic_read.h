// Reading bitmap files (Windows, OS/2 1.x and 2.x, bitmap arrays) into images laid out as a .BMP
// file in one pool block. Every header size, colour count, bit count, offset and image size is
// checked against the file before it is used: a damaged file is refused, never read past its end.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"
#include "zmutl01/include/zb_mem.h"

// Reads the bitmap that begins at the file's current position (which may lie inside a larger
// file) into a new image in the pool: file header, a 40-byte information header (a core or 64-byte
// header is turned into one, its colour entries widened to 4 bytes), masks and colour table, bits.
// The header's colour count and image size are filled in. 0 with *image set; else
// kPicMsgUnreadable (a read failed or the file is too short), kPicMsgNotPicture, or 1503 when the
// pool has no room.
uint16_t picReadBmpFile(MemPool pool, dos::Handle file, uint8_t** image);
