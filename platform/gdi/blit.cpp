// Block transfers. Every transfer, from a context or from a DIB, goes through one routine that
// maps each destination pixel back to the source rectangle, converts between monochrome and
// colour, and applies the ternary raster operation with the destination context's brush.
#include "platform/gdi/blit.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace gdi {

// Works on all 24 colour bits at once by ORing together one AND term for each set bit of the
// index.
uint32_t rop3(DWORD rop, uint32_t src, uint32_t pat, uint32_t dest) {
  // Bit (P * 4 + S * 2 + D) of the operation's index byte is its result for those input bits.
  const unsigned index = (rop >> 16) & 0xFF;
  uint32_t r = 0;
  for (unsigned m = 0; m < 8; ++m) {
    // For SRCCOPY the index is 0xCC, with bits 2, 3, 6 and 7 set. Those are the four values of m
    // that contain the source bit, so their terms add up to src itself.
    if ((index >> m & 1) == 0) continue;
    const uint32_t p = (m & 4) ? pat : ~pat;
    const uint32_t s = (m & 2) ? src : ~src;
    const uint32_t d = (m & 1) ? dest : ~dest;
    r |= p & s & d;
  }
  // The complements above also set the top byte, which isn't part of a pixel.
  return r & 0xFFFFFF;
}

// Compares the half of the truth table where the source bit is 1 with the half where it is 0; if
// they match, the source can't affect the result. PATCOPY's 0xF0 gives 0x30 on both sides,
// SRCCOPY's 0xCC gives 0x33 against 0.
bool ropUsesSource(DWORD rop) {
  const unsigned i = (rop >> 16) & 0xFF;
  return ((i >> 2) & 0x33) != (i & 0x33);
}

// The same test for the pattern, whose bit separates the high nibble from the low one: 0xF0
// depends on it, 0xCC doesn't.
bool ropUsesPattern(DWORD rop) {
  const unsigned i = (rop >> 16) & 0xFF;
  return ((i >> 4) & 0x0F) != (i & 0x0F);
}

namespace {

bool onHatch(int hatch, int x, int y) {
  // Masking, unlike a remainder, stays in 0 to 7 for negative coordinates (-1 gives 7), so the
  // hatch runs on unbroken left of and above the brush origin.
  const int hx = x & 7, hy = y & 7;
  switch (hatch) {
    case HS_HORIZONTAL: return hy == 0;
    case HS_VERTICAL: return hx == 0;
    case HS_FDIAGONAL: return hx == hy;
    case HS_BDIAGONAL: return hx == 7 - hy;
    case HS_CROSS: return hx == 0 || hy == 0;
    case HS_DIAGCROSS: return hx == hy || hx == 7 - hy;
    default: return false;
  }
}

}  // namespace

// An empty result means the brush has no colour at this point, as between the lines of a hatch in
// transparent mode. The coordinates are device ones, taken relative to the brush origin, so
// neighbouring fills line up.
std::optional<uint32_t> brushPixel(const DcRec& dc, const Brush& brush, int x, int y) {
  const int px = x - dc.state.brushOrg.x;
  const int py = y - dc.state.brushOrg.y;
  switch (brush.log.lbStyle) {
    case BS_SOLID: return resolveColor(dc, brush.log.lbColor);
    case BS_HATCHED:
      if (onHatch(brush.log.lbHatch, px, py)) return resolveColor(dc, brush.log.lbColor);
      if (dc.state.bkMode == OPAQUE) return resolveColor(dc, dc.state.bkColor);
      return std::nullopt;
    case BS_PATTERN:
    case BS_DIBPATTERN: {
      if (!brush.pattern) return std::nullopt;
      // Only the top left 8 by 8 pixels of the pattern are used, repeated in both directions.
      const uint32_t p = brush.pattern->pixel(px & 7, py & 7);
      if (!brush.monoPattern) return p;
      return resolveColor(dc, p == 0 ? dc.state.textColor : dc.state.bkColor);
    }
    default: return std::nullopt;
  }
}

namespace {

// Source indexes covered by destination index i of n when n destination pixels show m source ones.
std::pair<int, int> coverage(int i, int n, int m) {
  // The range is half-open. Shrinking 10 source pixels to 4, index 1 covers 10 / 4 = 2 up to 20 /
  // 4 = 5, that is 2, 3 and 4.
  const long long a = static_cast<long long>(i) * m / n;
  long long b = static_cast<long long>(i + 1) * m / n;
  // When stretching, several destination pixels share one source pixel: with 4 shown on 10, index
  // 1 gives 0 and 0, widened here to cover pixel 0.
  if (b <= a) b = a + 1;
  return {static_cast<int>(a), static_cast<int>(b)};
}

uint32_t sample(const SourceImage& src, int sx0, int sx1, int sy0, int sy1, int mode, bool& inside) {
  // The first covered pixel alone decides whether there is a source here; when there isn't,
  // transfer leaves the destination pixel as it was.
  inside = sx0 >= 0 && sy0 >= 0 && sx0 < src.width && sy0 < src.height && (!src.present || src.present(sx0, sy0));
  if (!inside) return 0;
  if (mode == COLORONCOLOR || mode > COLORONCOLOR) return src.pixel(sx0, sy0);
  // A great shrink combines a grid of at most 16 x 16 of the lines it drops.
  const int xStep = std::max(1, (sx1 - sx0) / 16), yStep = std::max(1, (sy1 - sy0) / 16);
  uint32_t v = src.pixel(sx0, sy0);
  for (int y = sy0; y < std::min(sy1, src.height); y += yStep) {
    for (int x = sx0; x < std::min(sx1, src.width); x += xStep) {
      if (src.present && !src.present(x, y)) continue;
      // AND lets black details survive the shrink, OR white ones. The starting pixel is combined
      // twice, which changes nothing for either operation.
      v = mode == BLACKONWHITE ? (v & src.pixel(x, y)) : (v | src.pixel(x, y));
    }
  }
  return v;
}

// A source pixel as the destination takes it.
uint32_t convert(const DcRec& dest, const Canvas& canvas, const SourceImage& src, uint32_t p) {
  if (src.monochrome && !canvas.monochrome()) {
    return resolveColor(dest, p == 0 ? dest.state.textColor : dest.state.bkColor);
  }
  // An exact comparison, so the background must be in the same form as the pixels read; snapshot
  // passes it through the canvas for that.
  if (!src.monochrome && canvas.monochrome()) return p == src.background ? 0xFFFFFF : 0;
  return p;
}

}  // namespace

// Both boxes must have ordered corners, with flips given by the mirror flags. Returns false only
// when there is no canvas to paint on; an empty box counts as done.
bool transfer(DcRec& dest, const Box& to, bool mirrorX, bool mirrorY, const SourceImage* src, const Box& from, DWORD rop) {
  Canvas canvas(dest);
  if (!canvas.valid()) return false;
  const Brush* brush = find<Brush>(dest.state.brush.get());
  const int dw = to.right - to.left, dh = to.bottom - to.top;
  const int sw = from.right - from.left, sh = from.bottom - from.top;
  if (dw <= 0 || dh <= 0 || (src != nullptr && (sw <= 0 || sh <= 0))) return true;
  // Only the part of the box inside the clip is visited.
  const Box reach = intersect(to, canvas.bounds());
  // A solid brush copied (erasing, filling) puts one value everywhere: worked out once.
  const bool solidCopy = src == nullptr && rop == PATCOPY && brush != nullptr && brush->log.lbStyle == BS_SOLID;
  const uint32_t solidValue = solidCopy ? canvas.device(resolveColor(dest, brush->log.lbColor)) : 0;
  // The indexes count from the corner of the whole box, not of its visible part, so clipping
  // doesn't shift or rescale the picture.
  for (int j = reach.top - to.top; j < reach.bottom - to.top; ++j) {
    const int y = to.top + j;
    const auto [sy0, sy1] = src ? coverage(mirrorY ? dh - 1 - j : j, dh, sh) : std::pair<int, int>{0, 1};
    for (int i = reach.left - to.left; i < reach.right - to.left; ++i) {
      const int x = to.left + i;
      // The clip may consist of several boxes, so a pixel within reach can still lie between them.
      if (!canvas.visible(x, y)) continue;
      if (solidCopy) {
        canvas.write(x, y, solidValue);
        continue;
      }
      uint32_t s = 0;
      if (src != nullptr) {
        // A mirrored axis counts from the far end: with dw = 4, i = 0 uses index 3.
        const auto [sx0, sx1] = coverage(mirrorX ? dw - 1 - i : i, dw, sw);
        bool inside = false;
        s = sample(*src, from.left + sx0, from.left + sx1, from.top + sy0, from.top + sy1, dest.state.stretchMode, inside);
        if (!inside) continue;
        s = convert(dest, canvas, *src, s);
      }
      const auto p = brush != nullptr ? brushPixel(dest, *brush, x, y) : std::nullopt;
      // The pattern is reduced to the canvas's own colours before the bits are combined. Where the
      // brush has no colour it counts as 0.
      canvas.write(x, y, rop3(rop, s, canvas.device(p.value_or(0)), canvas.read(x, y)));
    }
  }
  // Writing a pixel doesn't mark it, so the changed area is reported once for each clip box.
  for (const Box& c : canvas.clipBoxes()) {
    const Box drawn = intersect(to, c);
    if (!drawn.empty()) canvas.markDirty(drawn);
  }
  return true;
}

namespace {

// A copy of a context's pixels (device rectangle `box`), so source and destination may overlap.
struct ContextSource {
  SourceImage image;
  std::vector<uint32_t> pixels;
  Box origin;
};

// Fills `out` with the pixels of `box`, renumbered from 0, 0. The context's clip isn't consulted,
// and places off the surface stay 0.
bool snapshot(DcRec& dc, const Box& box, ContextSource& out) {
  Canvas canvas(dc);
  if (!canvas.valid()) return false;
  out.origin = box;
  const int w = box.right - box.left, h = box.bottom - box.top;
  out.pixels.assign(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int px = box.left + x, py = box.top + y;
      if (canvas.visibleOnSurface(px, py)) out.pixels[static_cast<size_t>(y * w + x)] = canvas.read(px, py);
    }
  }
  out.image.width = w;
  out.image.height = h;
  out.image.monochrome = canvas.monochrome();
  out.image.background = canvas.device(resolveColor(dc, dc.state.bkColor));
  // The pixel function points into `out`, so the structure must stay where it is, neither copied
  // nor moved, while its image is in use.
  const std::vector<uint32_t>* pixels = &out.pixels;
  out.image.pixel = [pixels, w](int x, int y) { return (*pixels)[static_cast<size_t>(y * w + x)]; };
  return true;
}

// Converts both corners and sorts them. A flip can come from a negative size or from the mapping:
// with device units, x = 10 and w = -4 give the box 6 to 10 and mirrorX set.
Box deviceExtent(const DcState& s, int x, int y, int w, int h, bool& mirrorX, bool& mirrorY) {
  const IntPoint a = toDevice(s, x, y);
  const IntPoint b = toDevice(s, x + w, y + h);
  mirrorX = b.x < a.x;
  mirrorY = b.y < a.y;
  return Box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

}  // namespace

}  // namespace gdi

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || ropUsesSource(rop)) return FALSE;
  bool mx = false, my = false;
  const Box to = deviceExtent(d->state, x, y, width, height, mx, my);
  // The mirror flags are dropped because there is no source to flip, and the pattern follows the
  // brush origin.
  return transfer(*d, to, false, false, nullptr, Box{}, rop) ? TRUE : FALSE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
  DcRec* d = liveDc(dest);
  if (d == nullptr) return FALSE;
  // Tested before the source handle is looked up, so an operation without a source works with a
  // null one.
  if (!ropUsesSource(rop)) return PatBlt(dest, x, y, width, height, rop);
  DcRec* s = liveDc(src);
  if (s == nullptr) return FALSE;
  bool dmx = false, dmy = false, smx = false, smy = false;
  const Box to = deviceExtent(d->state, x, y, width, height, dmx, dmy);
  const Box from = deviceExtent(s->state, xSrc, ySrc, srcWidth, srcHeight, smx, smy);
  ContextSource source;
  if (!snapshot(*s, from, source)) return FALSE;
  const Box local{0, 0, from.right - from.left, from.bottom - from.top};
  // Flips on both sides cancel out, so an axis is mirrored only when exactly one of them is
  // flipped.
  return transfer(*d, to, dmx != smx, dmy != smy, &source.image, local, rop) ? TRUE : FALSE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
  const DcRec* d = liveDc(dest);
  const DcRec* s = liveDc(src);
  if (d == nullptr) return FALSE;
  if (s == nullptr || !ropUsesSource(rop)) return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
  // The source extent is the destination's in device pixels, whatever the source's mapping.
  const int dw = widthToDevice(d->state, width), dh = heightToDevice(d->state, height);
  const IntPoint so = toDevice(s->state, xSrc, ySrc);
  // Converts the far corner back to source units, because StretchBlt expects logical sizes. If 10
  // destination units span 20 pixels and the source maps one to one, the source width becomes 20
  // and nothing is stretched.
  const IntPoint back = toLogical(s->state, so.x + dw, so.y + dh);
  return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, back.x - xSrc, back.y - ySrc, rop);
}

}  // namespace win
