// Drawing text. ExtTextOut places the text cell (advances by the realized font, the context's
// character spacing, or the caller's widths) by the alignment, paints the background in the opaque
// mode, then the glyph masks in the text colour, then underline and strike-out bars. DrawText
// breaks the text into lines (at line ends, and between words with DT_WORDBREAK), takes "&" as the
// prefix of an underlined character unless DT_NOPREFIX, and draws each line with ExtTextOut.
#include "platform/gdi/text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_internal.h"

namespace win {

using namespace gdi;

namespace {

struct Placed {
  int x = 0, top = 0, width = 0;  // device
};

// The text cell's left and top in device pixels by the alignment; `x`, `y` already device.
Placed place(const DcState& s, const TEXTMETRIC& m, int x, int y, int width) {
  Placed p{x, y, width};
  // TA_CENTER contains the bit of TA_RIGHT, so it serves as the mask and the result is compared
  // for equality; a plain bit test would take centred text for right-aligned. TA_BASELINE and
  // TA_BOTTOM below are related in the same way.
  const UINT h = s.textAlign & TA_CENTER;
  if (h == TA_CENTER) p.x -= width / 2;
  else if (h == TA_RIGHT) p.x -= width;
  const UINT v = s.textAlign & TA_BASELINE;
  if (v == TA_BASELINE) p.top -= m.tmAscent;
  else if (v == TA_BOTTOM) p.top -= m.tmHeight;
  return p;
}

void fillBox(Canvas& c, const Box& b, uint32_t pixel) {
  for (int y = b.top; y < b.bottom; ++y) c.span(y, b.left, b.right, pixel, R2_COPYPEN);
}

// g.left shifts the mask from the pen and g.top counts upwards from the baseline: with the
// baseline at 20 and g.top 9, the first mask row lands on row 11.
void drawGlyph(Canvas& c, const GlyphMask& g, int penX, int baseline, uint32_t pixel, const Box* clip) {
  for (int y = 0; y < g.height; ++y) {
    for (int x = 0; x < g.width; ++x) {
      if (!g.at(x, y)) continue;
      const int px = penX + g.left + x, py = baseline - g.top + y;
      if (clip == nullptr || clip->contains(px, py)) c.plot(px, py, pixel, R2_COPYPEN);
    }
  }
}

// Underline and strike-out bars as thick as a twelfth of the em.
void drawBars(Canvas& c, const LOGFONT& f, const TEXTMETRIC& m, int em, const Placed& p, uint32_t pixel) {
  // An em of 36 gives bars 3 pixels thick; below 24 the division or the minimum gives 1, so small
  // fonts keep a visible bar.
  const int thickness = std::max(1, em / 12);
  const int baseline = p.top + m.tmAscent;
  if (f.lfUnderline) fillBox(c, Box{p.x, baseline + 1, p.x + p.width, baseline + 1 + thickness}, pixel);
  if (f.lfStrikeOut) fillBox(c, Box{p.x, baseline - em / 3, p.x + p.width, baseline - em / 3 + thickness}, pixel);
}

// When the context's font handle finds no font, the stock system font decides about underline and
// strike-out.
const LOGFONT& selectedLogFont(const DcRec& d) {
  const Font* f = find<Font>(d.state.font.get());
  return f != nullptr ? f->log : std::get<Font>(*findObject(stockObject(SYSTEM_FONT))).log;
}

}  // namespace

BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int16_t* dx) {
  DcRec* d = liveDc(dc);
  // Null text is accepted with a count of 0, which lets a caller use ETO_OPAQUE just to fill a
  // rectangle.
  if (d == nullptr || (text == nullptr && count > 0)) return FALSE;
  Canvas canvas(*d);
  if (!canvas.valid()) return FALSE;
  const auto fontRef = fontOfDc(d);
  RealizedFont& font = *fontRef;
  const TEXTMETRIC& m = font.metrics();
  const bool updateCp = (d->state.textAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the text starts at the context's current position, and the x and y passed in
  // are ignored.
  const IntPoint start = updateCp ? d->state.position : IntPoint{x, y};
  std::vector<int> advances;
  for (UINT i = 0; i < count; ++i) {
    // Widths from the caller are logical and need scaling, and they replace the character spacing
    // rather than adding to it. The cast to uint8_t keeps characters from 0x80 up from becoming
    // negative where char is signed.
    const int a = dx != nullptr ? widthToDevice(d->state, dx[i]) : font.advance(static_cast<uint8_t>(text[i])) + d->state.charExtra;
    advances.push_back(a);
  }
  int width = 0;
  for (int a : advances) width += a;
  const IntPoint at = toDevice(d->state, start.x, start.y);
  const Placed p = place(d->state, m, at.x, at.y, width);
  const Box rectBox = rect != nullptr ? deviceBox(d->state, rect->left, rect->top, rect->right, rect->bottom) : Box{};
  // Filled before the cell and the glyphs, which would otherwise be painted over, and regardless
  // of the background mode.
  if (rect != nullptr && (options & ETO_OPAQUE) != 0) fillBox(canvas, rectBox, resolveColor(*d, d->state.bkColor));
  const Box* clip = rect != nullptr && (options & ETO_CLIPPED) != 0 ? &rectBox : nullptr;
  if (d->state.bkMode == OPAQUE) {
    const Box cell{p.x, p.top, p.x + width, p.top + m.tmHeight};
    // fillBox knows nothing of the clip, so the cell is cut to it beforehand.
    fillBox(canvas, clip != nullptr ? intersect(cell, *clip) : cell, resolveColor(*d, d->state.bkColor));
  }
  const uint32_t ink = resolveColor(*d, d->state.textColor);
  // Glyphs wholly outside the clip are not even rendered.
  const Box reach = clip != nullptr ? intersect(canvas.bounds(), *clip) : canvas.bounds();
  const bool rowsVisible = p.top < reach.bottom && p.top + m.tmHeight > reach.top;
  int penX = p.x;
  for (UINT i = 0; i < count; ++i) {
    // The margins leave room for glyphs that reach beyond their pen position. With a maximum width
    // of 10 and a visible range from 100 to 200, pens from 81 to 209 are rendered.
    const bool near = rowsVisible && penX - m.tmMaxCharWidth < reach.right && penX + 2 * m.tmMaxCharWidth > reach.left;
    if (const GlyphMask* g = near ? font.glyph(static_cast<uint8_t>(text[i])) : nullptr) {
      drawGlyph(canvas, *g, penX, p.top + m.tmAscent, ink, clip);
    }
    // Skipped glyphs advance the pen too, or the visible ones after them would be drawn too far
    // left.
    penX += advances[i];
  }
  drawBars(canvas, selectedLogFont(*d), m, font.em(), p, ink);
  // Starts from at, not from the placed cell, so vertical alignment does not move the current
  // position up.
  if (updateCp) d->state.position = toLogical(d->state, at.x + width, at.y);
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, const char* text, int count) {
  // A negative count would turn into a huge one in the cast to UINT.
  if (count < 0) return FALSE;
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

namespace {

// A line of DrawText: its characters (prefixes taken out) and the one to underline.
struct Line {
  std::string text;
  // An index into text after the prefixes are removed; -1 when no character is underlined.
  int underline = -1;
};

constexpr int kTabChars = 8;

std::string expandTabs(std::string_view s, bool expand) {
  std::string out;
  for (const char c : s) {
    if (c == '\t' && expand) {
      // Pads to the next multiple of eight characters: after "ab" a tab adds 6 spaces, after eight
      // characters a full 8. Stops count characters, not pixels.
      out.append(kTabChars - out.size() % kTabChars, ' ');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A doubled "&" yields a literal one, a lone "&" at the end is kept, and the last prefix wins.
// "A&&B&C" becomes "A&BC" with underline 3, the index of C.
Line stripPrefixes(std::string_view s, bool noPrefix) {
  Line l;
  for (size_t i = 0; i < s.size(); ++i) {
    if (!noPrefix && s[i] == '&' && i + 1 < s.size()) {
      ++i;
      if (s[i] != '&') l.underline = static_cast<int>(l.text.size());
    }
    l.text.push_back(s[i]);
  }
  return l;
}

// Breaks a paragraph at spaces so each line fits `limit` pixels; a word wider than the limit
// stands on a line of its own.
std::vector<std::string> wrap(RealizedFont& font, const DcRec* d, std::string_view para, int limit, bool noPrefix) {
  std::vector<std::string> lines;
  std::string current;
  size_t i = 0;
  while (i < para.size()) {
    const size_t wordEnd = std::min(para.find(' ', i), para.size());
    const std::string candidate = current + std::string(para.substr(i, wordEnd - i));
    // Measured without the prefixes, which take no room, but the lines returned keep them for
    // layout to strip; stripping twice would damage "&&". The test for an empty current lets an
    // overlong word through: the continue retries the same word on a fresh line, and without that
    // test it would loop forever.
    if (!current.empty() && textWidth(font, d, stripPrefixes(candidate, noPrefix).text) > limit) {
      while (!current.empty() && current.back() == ' ') current.pop_back();
      lines.push_back(current);
      current.clear();
      continue;
    }
    current = candidate;
    if (wordEnd < para.size()) current.push_back(' ');
    i = wordEnd + 1;
  }
  while (!current.empty() && current.back() == ' ') current.pop_back();
  // Runs for an empty paragraph as well, so a blank line in the text keeps its height.
  lines.push_back(current);
  return lines;
}

std::vector<Line> layout(RealizedFont& font, const DcRec* d, std::string_view text, UINT format, int limit) {
  const bool noPrefix = (format & DT_NOPREFIX) != 0;
  std::vector<std::string> raw;
  if (format & DT_SINGLELINE) {
    std::string one;
    for (const char c : text) {
      // Line breaks are dropped without a space in their place: "a\nb" becomes "ab".
      if (c != '\r' && c != '\n') one.push_back(c);
    }
    raw.push_back(one);
  } else {
    size_t i = 0;
    // An index equal to the size is still a paragraph: empty text gives one blank line, and "a\n"
    // gives two lines, the second empty.
    while (i <= text.size()) {
      const size_t end = std::min(text.find('\n', i), text.size());
      std::string_view para = text.substr(i, end - i);
      if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
      if (format & DT_WORDBREAK) {
        for (auto& l : wrap(font, d, para, limit, noPrefix)) raw.push_back(std::move(l));
      } else {
        raw.emplace_back(para);
      }
      if (end == text.size()) break;
      i = end + 1;
    }
  }
  std::vector<Line> lines;
  // Tabs are expanded first because the underline index must refer to the final characters; spaces
  // inserted later would shift it.
  for (const auto& r : raw) lines.push_back(stripPrefixes(expandTabs(r, (format & DT_EXPANDTABS) != 0), noPrefix));
  return lines;
}

void drawLine(HDC dc, DcRec& d, RealizedFont& font, const Line& line, int x, int y, const RECT& clip, UINT format) {
  // x and y are the line's top left corner, so the program's alignment is set aside for the call
  // and restored after it. This also turns off TA_UPDATECP, which would make ExtTextOut ignore x
  // and y.
  const UINT align = SetTextAlign(dc, TA_LEFT | TA_TOP);
  const UINT options = (format & DT_NOCLIP) ? 0 : ETO_CLIPPED;
  ExtTextOut(dc, x, y, options, &clip, line.text.data(), static_cast<UINT>(line.text.size()), nullptr);
  SetTextAlign(dc, align);
  if (line.underline < 0) return;
  // The prefixed character's underline, one pixel below the baseline.
  const int before = textWidth(font, &d, std::string_view(line.text).substr(0, static_cast<size_t>(line.underline)));
  const int w = font.advance(static_cast<uint8_t>(line.text[static_cast<size_t>(line.underline)]));
  const IntPoint at = toDevice(d.state, x, y);
  Canvas canvas(d);
  const Box clipBox = deviceBox(d.state, clip.left, clip.top, clip.right, clip.bottom);
  const int row = at.y + font.metrics().tmAscent + 1;
  for (int px = at.x + before; px < at.x + before + w; ++px) {
    // These pixels bypass ExtTextOut and its clipping, so each is tested against the rectangle
    // here.
    if ((format & DT_NOCLIP) || clipBox.contains(px, row)) canvas.plot(px, row, resolveColor(d, d.state.textColor), R2_COPYPEN);
  }
}

}  // namespace

int DrawText(HDC dc, const char* text, int count, RECT* rect, UINT format) {
  DcRec* d = liveDc(dc);
  if (d == nullptr || text == nullptr || rect == nullptr) return 0;
  const size_t n = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  const auto fontRef = fontOfDc(d);
  RealizedFont& font = *fontRef;
  const TEXTMETRIC& m = font.metrics();
  const int lineHeight = m.tmHeight + ((format & DT_EXTERNALLEADING) ? m.tmExternalLeading : 0);
  const std::vector<Line> lines = layout(font, d, std::string_view(text, n), format, rect->right - rect->left);
  const int height = lineHeight * static_cast<int>(lines.size());
  // Only right and bottom change; left and top stay as the anchor. Returning here also skips the
  // alignment below, which would have no meaning for a rectangle still being measured.
  if (format & DT_CALCRECT) {
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, textWidth(font, d, l.text));
    rect->right = static_cast<int16_t>(rect->left + widest);
    rect->bottom = static_cast<int16_t>(rect->top + height);
    return height;
  }
  int y = rect->top;
  // Vertical alignment applies to a single line only; other text starts at the top. With a top of
  // 0, a bottom of 50 and a line height of 16, DT_VCENTER gives y = 17.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
    else if (format & DT_BOTTOM) y = rect->bottom - lineHeight;
  }
  for (const Line& l : lines) {
    const int w = textWidth(font, d, l.text);
    int x = rect->left;
    if (format & DT_CENTER) x = rect->left + (rect->right - rect->left - w) / 2;
    else if (format & DT_RIGHT) x = rect->right - w;
    drawLine(dc, *d, font, l, x, y, *rect, format);
    y += lineHeight;
  }
  // Counts all lines, including those that the rectangle cut off.
  return height;
}

}  // namespace win
