// How a picture control's value is stored in a column, by pPictureFormat:
//
//   format            long binary column (native 101-103)   character column (also memo)
//   0 bitmap          the .BMP image bytes                  the image as hex digits, 2 per byte
//   2 metafile        the metafile bits                     x and y extents (16-bit, low byte first)
//                                                           and the bits, all as hex digits
//   1, 3 file name    the name                              the name (no trailing blanks)
//
// Hex digits are upper case. A character value holds at most 64000 characters with room for a
// 5-byte reserve: an image of 31995 bytes fits, one of 31996 does not.
//
// Metafile extents were once written as their 4 raw bytes in front of the digits; an extent with a
// zero byte cut such a text short. The reader still takes that form when it is whole: the bits of
// a metafile begin with the header words 1 or 2 and 9, so the digits "01000900" or "02000900"
// stand right after the extents, 4 characters in (raw) or 8 (hex).
//
// Every stored value is checked before use: a value that is not a whole image or metafile gives
// the control's message id (31133, 31140), never a read past its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/file.h"
#include "platform/gdi/gdi_types.h"

enum : uint8_t { kPicFormatBitmap = 0, kPicFormatBitmapFile = 1, kPicFormatMetafile = 2, kPicFormatMetafileFile = 3 };

inline constexpr uint32_t kPicMaxCharacterValue = 64000;

// Long binary native types: the value is the bytes themselves.
bool vbcIsLongBinaryType(uint16_t nativeType);

// The stored form of a bitmap image: 0, or 31132 when it does not fit a character column.
uint16_t vbcEncodeBitmapValue(const uint8_t* image, uint32_t size, bool character, std::string* out);
// The stored form of metafile bits: 0, or 31144 when they do not fit a character column.
uint16_t vbcEncodeMetafileValue(const uint8_t* bits, uint32_t size, int16_t xExt, int16_t yExt, bool character,
                                std::string* out);

// The image of a stored bitmap value: 0 or 31133 (too short, a file name, not hex, not a whole
// image).
uint16_t vbcDecodeBitmapValue(std::string_view value, bool character, std::vector<uint8_t>* image);
// The bits and extents of a stored metafile value (extents 0 for long binary): 0 or 31140.
uint16_t vbcDecodeMetafileValue(std::string_view value, bool character, std::vector<uint8_t>* bits, int16_t* xExt,
                                int16_t* yExt);

// Device objects of decoded values: 0, 31124 (no bitmap), 31141 (no metafile), 31051 (memory).
uint16_t vbcBitmapOfImage(std::vector<uint8_t>& image, win::HBITMAP* bitmap, win::HPALETTE* palette);
uint16_t vbcMetafileOfBits(const std::vector<uint8_t>& bits, win::HMETAFILE* metafile);
// Stored forms of device objects: 0, 31125 (no image), 31143 (no bits), or the encoders' ids. The
// metafile stays the caller's (its bits are handed back to it).
uint16_t vbcStoredBitmap(win::HBITMAP bitmap, bool character, std::string* out);
uint16_t vbcStoredMetafile(win::HMETAFILE* metafile, int16_t xExt, int16_t yExt, bool character, std::string* out);

// Picture files. The name must have 5 to 80 characters and end in .BMP (bitmap) or .WMF
// (metafile), else 31128 or 31136.
uint16_t vbcCheckPictureFileName(std::string_view name, bool bitmap);
// The paths tried for name in order: the name as given, then (unless a bitmap name has a drive,
// "C:A.BMP") each directory of the ";"-separated filePath with the name, "\" between. Paths of
// any length.
std::vector<std::string> vbcPictureFileCandidates(std::string_view name, const char* filePath, bool bitmap);
// Opens the first candidate that opens (read only): 0, or 31126 / 31137 (detail: the name).
uint16_t vbcOpenPictureOnPath(std::string_view name, const char* filePath, bool bitmap, dos::Handle* file);
