// The graphics-interface helpers of the picture routines.
#include "zmutl01/foundation/pic_gdi.h"

#include <algorithm>
#include <new>

#include "platform/user/window.h"
#include "zmutl01/include/zb_mem.h"

// Turns a checked image view into a palette and a device bitmap, and manages the GDI state needed
// on the way. picMakeBitmap creates the palette first, selects it into the context, then passes
// header, table and bits to GDI through a PicBitmapInfo. Screen context and palette selection are
// undone by destructors, so a selection has to end before its context is released or its palette
// deleted.
PicScreenDC::PicScreenDC() : dc_(win::GetDC(nullptr)) {}

PicScreenDC::~PicScreenDC() {
  if (dc_ != nullptr) win::ReleaseDC(nullptr, dc_);
}

PicPaletteSelection::PicPaletteSelection(win::HDC dc, win::HPALETTE palette) : dc_(dc) {
  if (palette == 0) return;
  previous_ = win::SelectPalette(dc, palette, win::FALSE);
  win::RealizePalette(dc);
}

PicPaletteSelection::~PicPaletteSelection() {
  if (previous_ != 0) win::SelectPalette(dc_, previous_, win::FALSE);
}

// Whole uint32_t units keep the record aligned. The 2 extra units cover the division's remainder
// and the one colour entry inside BITMAPINFO: an empty table gives 40 / 4 + 2 = 12 units, 48 bytes
// for a 44-byte record.
PicBitmapInfo::PicBitmapInfo(const BmpInfoHeader& header, std::span<const uint8_t> table)
    : storage_((sizeof(win::BITMAPINFOHEADER) + table.size()) / sizeof(uint32_t) + 2),
      tableBytes_(table.size()) {
  auto* record = new (storage_.data()) win::BITMAPINFO{};
  record->bmiHeader = header;
  // Copied after the record is constructed, since that zeroes the first colour entry.
  std::copy(table.begin(), table.end(), reinterpret_cast<uint8_t*>(storage_.data()) + sizeof(win::BITMAPINFOHEADER));
}

win::BITMAPINFO* PicBitmapInfo::info() {
  return std::launder(reinterpret_cast<win::BITMAPINFO*>(storage_.data()));
}

std::span<const uint8_t> PicBitmapInfo::table() const {
  return {reinterpret_cast<const uint8_t*>(storage_.data()) + sizeof(win::BITMAPINFOHEADER), tableBytes_};
}

std::span<const uint8_t> picColorEntries(const BmpImageView& image) {
  const size_t masks = image.header.biCompression == win::BI_BITFIELDS ? kBmpMaskBytes : 0;
  return image.table.subspan(std::min(masks, image.table.size()));
}

win::HPALETTE picCreatePalette(const BmpImageView& image) {
  const std::span<const uint8_t> colors = picColorEntries(image);
  const uint32_t count = static_cast<uint32_t>(colors.size() / 4);
  // Only 24-bit images without a table get the fixed palette; 16 and 32 bits without one end with
  // 0 below.
  const bool fixed = count == 0 && image.header.biBitCount == 24;
  const uint32_t entries = fixed ? kPicFixedPaletteSize : count;
  if (entries == 0) return 0;
  // The record lives in the null pool only while the palette is made.
  void* block = MEMALLOC(nullptr, 4 + 4 * entries);
  if (block == nullptr) return 0;
  auto* record = new (block) win::LOGPALETTE{0x300, static_cast<uint16_t>(entries), {}};
  for (uint32_t i = 0; i < entries; ++i) {
    // Table entries are stored blue first, hence the reversed indexes.
    const PicRgb rgb = fixed ? picFixedPaletteEntry(i)
                             : PicRgb{colors[i * 4 + 2], colors[i * 4 + 1], colors[i * 4]};
    record->palPalEntry[i] = {rgb.red, rgb.green, rgb.blue, 0};
  }
  const win::HPALETTE palette = win::CreatePalette(record);
  MEMFREE(nullptr, block);
  return palette;
}

win::HBITMAP picMakeBitmap(win::HDC dc, const BmpImageView& image, win::HPALETTE* palette) {
  *palette = picCreatePalette(image);
  win::HBITMAP bitmap = 0;
  {
    const PicPaletteSelection selection(dc, *palette);
    PicBitmapInfo info(image.header, image.table);
    bitmap = win::CreateDIBitmap(dc, info.header(), win::CBM_INIT, image.bits.data(), info.info(),
                                 win::DIB_RGB_COLORS);
  }
  // The selection's scope has closed, so the palette is no longer selected here and can be
  // deleted. On failure the caller receives neither handle.
  if (bitmap == 0 && *palette != 0) {
    win::DeleteObject(*palette);
    *palette = 0;
  }
  return bitmap;
}
