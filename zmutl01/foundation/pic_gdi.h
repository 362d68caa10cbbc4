// What the picture routines share of the graphics interface: the screen's device context for the
// length of a call, a palette selected and realised for the length of a call, and an image's header
// and table as the aligned BITMAPINFO record the DIB calls take (an image in memory keeps them at
// offset 14, which no record may be read at in place).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/gdi/gdi.h"
#include "zmutl01/foundation/pic_format.h"

// The screen's device context, released when the object goes.
class PicScreenDC {
 public:
  PicScreenDC();
  ~PicScreenDC();
  PicScreenDC(const PicScreenDC&) = delete;
  PicScreenDC& operator=(const PicScreenDC&) = delete;
  win::HDC get() const { return dc_; }

 private:
  win::HDC dc_;
};

// Selects (foreground) and realises a palette; the previous one is put back when the object goes.
// A palette of 0 selects nothing.
class PicPaletteSelection {
 public:
  PicPaletteSelection(win::HDC dc, win::HPALETTE palette);
  ~PicPaletteSelection();
  PicPaletteSelection(const PicPaletteSelection&) = delete;
  PicPaletteSelection& operator=(const PicPaletteSelection&) = delete;

 private:
  win::HDC dc_;
  win::HPALETTE previous_ = 0;
};

// A header with room for `tableBytes` bytes of masks and colours behind it.
class PicBitmapInfo {
 public:
  PicBitmapInfo(const BmpInfoHeader& header, std::span<const uint8_t> table);
  win::BITMAPINFO* info();
  const win::BITMAPINFOHEADER* header() { return &info()->bmiHeader; }
  // The masks and colours behind the header, as the DIB calls left them.
  std::span<const uint8_t> table() const;

 private:
  std::vector<uint32_t> storage_;
  size_t tableBytes_;
};

// The palette for an image's colours: as many entries as its colour count, from its colour table
// (the entries after any masks); the fixed palette for 24 bits without colours; else 0.
win::HPALETTE picCreatePalette(const BmpImageView& image);
// A device bitmap of the image for the context, with its palette (0 when it needs none) selected and
// realised while the bitmap is made and handed out in *palette. 0 (and no palette) on failure.
win::HBITMAP picMakeBitmap(win::HDC dc, const BmpImageView& image, win::HPALETTE* palette);
// The image's colour entries (the table without its masks).
std::span<const uint8_t> picColorEntries(const BmpImageView& image);
