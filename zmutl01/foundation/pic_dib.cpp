// Images of device bitmaps: the bitmap's pixels at a chosen bit count, with the colours of a
// palette, in one pool block laid out as a .BMP file; and such an image written to a file.
#include <algorithm>
#include <cstdlib>

#include "zmutl01/foundation/pic_file.h"
#include "zmutl01/foundation/pic_gdi.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/include/zb_pic.h"

namespace {

// The header GDI is asked to complete: the bitmap's size and the bit count wanted.
std::optional<BmpInfoHeader> headerFor(win::HBITMAP bitmap, uint32_t compression, uint16_t bits) {
  win::BITMAP description{};
  if (bitmap == 0 || win::GetObject(bitmap, sizeof description, &description) != sizeof description) {
    return std::nullopt;
  }
  BmpInfoHeader h{};
  h.biSize = kBmpInfoHeaderSize;
  h.biWidth = description.bmWidth;
  h.biHeight = description.bmHeight;
  h.biPlanes = 1;
  h.biBitCount = bits != 0 ? bits : static_cast<uint16_t>(description.bmPlanes * description.bmBitsPixel);
  h.biCompression = compression;
  return h;
}

// The image size GDI left 0: the rows, and half as much again for a compression.
uint64_t imageSizeOf(const BmpInfoHeader& h) {
  if (h.biSizeImage != 0) return h.biSizeImage;
  const uint64_t raw = picRawImageSize(h);
  return h.biCompression != win::BI_RGB ? raw * 3 / 2 : raw;
}

// Fills the image in *image (resized to hold the bits); false when GDI refuses either step.
bool fetchImage(MemPool pool, win::HDC dc, win::HBITMAP bitmap, BmpInfoHeader header, uint8_t** image) {
  const uint32_t tableBytes = static_cast<uint32_t>(picTableBytes(header));
  PicBitmapInfo info(header, std::vector<uint8_t>(tableBytes));
  const auto lines = static_cast<win::UINT>(std::abs(header.biHeight));
  if (win::GetDIBits(dc, bitmap, 0, lines, nullptr, info.info(), win::DIB_RGB_COLORS) == 0) return false;
  BmpInfoHeader completed = *info.header();
  const uint64_t bitsOffset = kBmpImageHeadSize + tableBytes;
  const uint64_t total = bitsOffset + imageSizeOf(completed);
  if (total > UINT32_MAX || memResize(pool, *image, static_cast<uint32_t>(total)) == 0) return false;
  if (win::GetDIBits(dc, bitmap, 0, lines, *image + bitsOffset, info.info(), win::DIB_RGB_COLORS) == 0) {
    return false;
  }
  const std::span<uint8_t> bytes(*image, static_cast<size_t>(total));
  BmpFileHeader{kBmpTypeBitmap, static_cast<uint32_t>(total), static_cast<uint32_t>(bitsOffset)}.encode(bytes);
  picEncodeInfoHeader(*info.header(), bytes.subspan(kBmpFileHeaderSize));
  const std::span<const uint8_t> table = info.table();
  std::copy(table.begin(), table.end(), bytes.begin() + kBmpImageHeadSize);
  return true;
}

}  // namespace

ZB_EXPORT BmpImage* PICDIBFROMBITMAP(MemPool pool, win::HBITMAP bitmap, uint32_t compression,
                                     uint16_t bitsPerPixel, win::HPALETTE palette) noexcept {
  const auto header = headerFor(bitmap, compression, bitsPerPixel);
  if (!header) return nullptr;
  const PicScreenDC screen;
  const win::HPALETTE colors =
      palette != 0 ? palette : static_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE));
  const PicPaletteSelection selection(screen.get(), colors);
  auto* image = static_cast<uint8_t*>(MEMALLOCZ(pool, static_cast<uint32_t>(kBmpImageHeadSize + picTableBytes(*header))));
  if (image == nullptr) return nullptr;
  if (!fetchImage(pool, screen.get(), bitmap, *header, &image)) {
    MEMFREE(pool, image);
    return nullptr;
  }
  return image;
}

ZB_EXPORT uint32_t PICWRITEBMP(dos::Handle file, win::HBITMAP bitmap, win::HPALETTE palette) noexcept {
  BmpImage* image = PICDIBFROMBITMAP(nullptr, bitmap, win::BI_RGB, 0, palette);
  if (image == nullptr) return 0;
  const uint32_t size = picLe32({image, kBmpFileHeaderSize}, 2);
  for (uint32_t done = 0; done < size;) {
    const auto piece = static_cast<uint16_t>(std::min(size - done, kPicPiece));
    // A failed write is not reported, as callers have always had it; the rest is not tried.
    if (utlWriteAt(file, -1, image + done, piece) != 0) break;
    done += piece;
  }
  MEMFREE(nullptr, image);
  return size;
}
