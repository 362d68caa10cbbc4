// The font renderer behind the font objects: a logical font at a device size becomes a realized
// font, a DejaVu face at a pixel size with its metrics and its glyphs as 1-bit masks. Realized
// fonts are cached for the life of the process. Not for use outside platform/gdi.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/font.h"

namespace win {
struct DcRec;
}

namespace win::gdi {

// A glyph's coverage: width x height pixels, the top-left corner at (left, -top) from the pen
// position on the baseline.
struct GlyphMask {
  int left = 0, top = 0, width = 0, height = 0;
  int pitch = 0;              // bytes per row
  std::vector<uint8_t> bits;  // rows of bits, the leftmost pixel in the high bit
  bool at(int x, int y) const { return (bits[static_cast<size_t>(y * pitch + x / 8)] >> (7 - x % 8)) & 1; }
};

class RealizedFont {
 public:
  virtual ~RealizedFont() = default;
  const TEXTMETRIC& metrics() const { return metrics_; }
  int advance(uint8_t ch) const { return advances_[ch]; }
  int em() const { return em_; }
  // Null when the character has no outline (space) or no face could be loaded.
  virtual const GlyphMask* glyph(uint8_t ch) = 0;

 protected:
  TEXTMETRIC metrics_{};
  std::array<int, 256> advances_{};
  int em_ = 0;
};

// The font for a logical font whose height is already in device pixels (at most kMaxEm: larger
// fonts are drawn at that size). Never null. Held by shared pointer: the cache lets go of fonts
// not used for a while, and a caller keeps its own alive.
constexpr int kMaxEm = 1024;
// `stretch` widens (above 1) or narrows the glyphs when lfWidth is 0: a mapping that scales the
// axes apart scales the text with them.
std::shared_ptr<RealizedFont> realizeFont(const LOGFONT& deviceFont, double stretch = 1.0);

// The realized font selected in a context (the system font for none), and the width of a text in
// it with the context's character spacing.
std::shared_ptr<RealizedFont> fontOfDc(const win::DcRec* d);
int textWidth(RealizedFont& font, const win::DcRec* d, std::string_view text);

// The Unicode character of an ANSI (code page 1252) one.
uint32_t unicodeOfAnsi(uint8_t ch);

}  // namespace win::gdi
