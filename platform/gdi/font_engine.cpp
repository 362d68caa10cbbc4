// FreeType behind the font objects. A logical font picks a DejaVu face by its face name and
// family (sans, mono for fixed pitch, serif for the roman faces) and its weight and italic flag;
// the face file is found through fontconfig, else at Debian's path. Widths are the faces'
// unhinted advances rounded to whole pixels and the glyphs are drawn hinted in 1 bit, so the
// numbers depend on the font files only and what is drawn is what was measured. Without any face
// the metrics keep the proportions of a 13-pixel sans face and nothing is drawn.
#include "platform/gdi/font_engine.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "platform/keyboard/ansi_internal.h"

namespace win::gdi {
namespace {

constexpr int kDefaultEm = 12;

enum class Family { kSans, kMono, kSerif };

// Face names that mean a fixed or a roman face; every other name is sans.
struct FaceName {
  const char* name;
  Family family;
};
constexpr FaceName kFaceNames[] = {
    {"Courier", Family::kMono},        {"Courier New", Family::kMono},     {"Fixedsys", Family::kMono},
    {"Terminal", Family::kMono},       {"DejaVu Sans Mono", Family::kMono}, {"Lucida Console", Family::kMono},
    {"Tms Rmn", Family::kSerif},       {"Times New Roman", Family::kSerif}, {"Times", Family::kSerif},
    {"Roman", Family::kSerif},         {"DejaVu Serif", Family::kSerif},
};

Family familyOf(const LOGFONT& f) {
  for (const FaceName& n : kFaceNames) {
    if (detail::sameTextCaseBlind(f.lfFaceName, n.name)) return n.family;
  }
  if ((f.lfPitchAndFamily & 0x03) == FIXED_PITCH || (f.lfPitchAndFamily & 0xF0) == FF_MODERN) return Family::kMono;
  if ((f.lfPitchAndFamily & 0xF0) == FF_ROMAN) return Family::kSerif;
  return Family::kSans;
}

const char* familyName(Family f) {
  switch (f) {
    case Family::kMono: return "DejaVu Sans Mono";
    case Family::kSerif: return "DejaVu Serif";
    default: return "DejaVu Sans";
  }
}

// Debian's file names, for machines where fontconfig finds nothing.
std::string fixedPath(Family f, bool bold, bool italic) {
  static const char* kBase[] = {"DejaVuSans", "DejaVuSansMono", "DejaVuSerif"};
  std::string name = kBase[static_cast<int>(f)];
  const char* slant = f == Family::kSerif ? "Italic" : "Oblique";
  if (bold || italic) name += std::string("-") + (bold ? "Bold" : "") + (italic ? slant : "");
  return "/usr/share/fonts/truetype/dejavu/" + name + ".ttf";
}

// Asks fontconfig with a configuration of its own, ended at once, so nothing of it outlives the
// question (its results are cached by the caller).
std::string findFace(Family f, bool bold, bool italic) {
  std::string path;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config != nullptr) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName(f)));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_OBLIQUE : FC_SLANT_ROMAN);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcChar8* file = nullptr;
    FcChar8* family = nullptr;
    // Only a DejaVu face keeps the numbers the same from machine to machine.
    if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
        std::strcmp(reinterpret_cast<const char*>(family), familyName(f)) == 0 &&
        FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
  }
  return path.empty() ? fixedPath(f, bold, italic) : path;
}

std::string findFaceCached(Family f, bool bold, bool italic) {
  static std::map<std::tuple<Family, bool, bool>, std::string> found;
  const auto key = std::make_tuple(f, bold, italic);
  const auto it = found.find(key);
  if (it != found.end()) return it->second;
  return found[key] = findFace(f, bold, italic);
}

FT_Library library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    return FT_Init_FreeType(&l) == 0 ? l : nullptr;
  }();
  return lib;
}

// Loaded faces by file; a face that fails to load is remembered as null.
FT_Face loadFace(const std::string& path) {
  static std::map<std::string, FT_Face> faces;
  const auto it = faces.find(path);
  if (it != faces.end()) return it->second;
  FT_Face face = nullptr;
  if (library() == nullptr || FT_New_Face(library(), path.c_str(), 0, &face) != 0) face = nullptr;
  faces[path] = face;
  return face;
}

// Weights of the lower-case letters and space in running text, per thousand: the average width
// of a face is its letters' widths weighted so.
constexpr int kLetterWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                    56, 56, 17, 4,  49, 56,  71, 31, 10, 18, 3,  18, 2};
constexpr int kSpaceWeight = 166;

class FreeTypeFont final : public RealizedFont {
 public:
  // xEm: the horizontal size of the em in pixels (0: as tall as it is wide).
  FreeTypeFont(FT_Face face, const LOGFONT& f, bool fixedPitch, int xEm);
  const GlyphMask* glyph(uint8_t ch) override;

 private:
  void measure(const LOGFONT& f, bool fixedPitch);
  void setSize() const {
    if (face_ != nullptr) FT_Set_Pixel_Sizes(face_, static_cast<FT_UInt>(xEm_), static_cast<FT_UInt>(em_));
  }
  FT_Face face_;
  int xEm_;
  std::map<uint8_t, GlyphMask> glyphs_;
};

int emOf(FT_Face face, const LOGFONT& f) {
  if (f.lfHeight < 0) return std::min(-f.lfHeight, kMaxEm);
  if (f.lfHeight == 0) return kDefaultEm;
  const auto* os2 = face != nullptr ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)) : nullptr;
  if (os2 == nullptr) return f.lfHeight * 7 / 8;
  const int cell = os2->usWinAscent + os2->usWinDescent;
  return std::clamp(static_cast<int>(std::lround(static_cast<double>(f.lfHeight) * face->units_per_EM / cell)), 1, kMaxEm);
}

FreeTypeFont::FreeTypeFont(FT_Face face, const LOGFONT& f, bool fixedPitch, int xEm) : face_(face), xEm_(xEm) {
  em_ = std::max(1, emOf(face, f));
  measure(f, fixedPitch);
}

void FreeTypeFont::measure(const LOGFONT& f, bool fixedPitch) {
  TEXTMETRIC& m = metrics_;
  const double scale = face_ != nullptr ? static_cast<double>(em_) / face_->units_per_EM : 0;
  const auto* os2 = face_ != nullptr ? static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2)) : nullptr;
  m.tmAscent = static_cast<int16_t>(os2 != nullptr ? std::ceil(os2->usWinAscent * scale) : em_ - em_ / 5 + 1);
  m.tmDescent = static_cast<int16_t>(os2 != nullptr ? std::ceil(os2->usWinDescent * scale) : em_ / 4);
  m.tmHeight = static_cast<int16_t>(m.tmAscent + m.tmDescent);
  m.tmInternalLeading = static_cast<int16_t>(std::max(0, m.tmHeight - em_));
  setSize();
  int widest = 0;
  for (int c = 0; c < 256; ++c) {
    int a = (em_ + 1) / 2;
    if (face_ != nullptr && FT_Load_Char(face_, unicodeOfAnsi(static_cast<uint8_t>(c)), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
      a = static_cast<int>((face_->glyph->linearHoriAdvance + 0x8000) >> 16);
    }
    advances_[static_cast<size_t>(c)] = a;
    if (c >= 0x20) widest = std::max(widest, a);
  }
  long weighted = kSpaceWeight * advances_[' '];
  for (int i = 0; i < 26; ++i) weighted += kLetterWeights[i] * advances_[static_cast<size_t>('a' + i)];
  m.tmAveCharWidth = static_cast<int16_t>(fixedPitch ? advances_['x'] : (weighted + 500) / 1000);
  m.tmMaxCharWidth = static_cast<int16_t>(widest);
  m.tmWeight = f.lfWeight == 0 ? FW_NORMAL : f.lfWeight;
  m.tmItalic = f.lfItalic;
  m.tmUnderlined = f.lfUnderline;
  m.tmStruckOut = f.lfStrikeOut;
  m.tmFirstChar = 0x20;
  m.tmLastChar = 0xFF;
  m.tmDefaultChar = 0x80;
  m.tmBreakChar = 0x20;
  // As GDI reports it: the low bit set means variable pitch.
  m.tmPitchAndFamily = static_cast<uint8_t>((f.lfPitchAndFamily & 0xF0) | (fixedPitch ? 0 : 1));
  m.tmCharSet = f.lfCharSet;
  m.tmDigitizedAspectX = kPixelsPerInch;
  m.tmDigitizedAspectY = kPixelsPerInch;
}

const GlyphMask* FreeTypeFont::glyph(uint8_t ch) {
  if (face_ == nullptr) return nullptr;
  const auto it = glyphs_.find(ch);
  if (it != glyphs_.end()) return it->second.bits.empty() ? nullptr : &it->second;
  GlyphMask& g = glyphs_[ch];
  setSize();
  if (FT_Load_Char(face_, unicodeOfAnsi(ch), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) != 0) return nullptr;
  const FT_GlyphSlot slot = face_->glyph;
  const FT_Bitmap& bm = slot->bitmap;
  g.left = slot->bitmap_left;
  g.top = slot->bitmap_top;
  g.width = static_cast<int>(bm.width);
  g.height = static_cast<int>(bm.rows);
  g.pitch = (g.width + 7) / 8;
  g.bits.assign(static_cast<size_t>(g.pitch) * static_cast<size_t>(g.height), 0);
  for (int y = 0; y < g.height; ++y) {
    const uint8_t* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
    std::copy_n(row, g.pitch, g.bits.begin() + static_cast<ptrdiff_t>(y) * g.pitch);
  }
  return g.bits.empty() ? nullptr : &g;
}

}  // namespace

uint32_t unicodeOfAnsi(uint8_t ch) {
  // 0x80..0x9F of code page 1252; unassigned codes show as themselves.
  static constexpr uint16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                         0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                         0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                         0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
  return ch >= 0x80 && ch < 0xA0 ? kHigh[ch - 0x80] : ch;
}

std::shared_ptr<RealizedFont> realizeFont(const LOGFONT& f, double stretch) {
  // The fonts in use stay; past this many the least recently used one is let go.
  constexpr size_t kCachedFonts = 48;
  using Key = std::tuple<std::string, int, int, bool>;
  static std::map<Key, std::pair<std::shared_ptr<RealizedFont>, uint64_t>> cache;
  static uint64_t clock = 0;
  const Family family = familyOf(f);
  const bool bold = f.lfWeight >= 600;
  const std::string path = findFaceCached(family, bold, f.lfItalic != 0);
  FT_Face face = loadFace(path);
  const int em = emOf(face, f);
  const bool fixed = family == Family::kMono;
  int xEm = 0;
  if (f.lfWidth != 0 && face != nullptr) {
    // A width asks for the average character that wide: the face is stretched to it.
    LOGFONT natural = f;
    natural.lfWidth = 0;
    const int average = std::max<int>(1, realizeFont(natural)->metrics().tmAveCharWidth);
    xEm = std::clamp(static_cast<int>(std::lround(static_cast<double>(em) * std::abs(f.lfWidth) / average)), 1, kMaxEm);
  } else if (std::abs(stretch - 1.0) > 0.01) {
    xEm = std::clamp(static_cast<int>(std::lround(em * stretch)), 1, kMaxEm);
  }
  auto& slot = cache[Key{path, em, xEm, fixed}];
  if (!slot.first) {
    LOGFONT sized = f;
    sized.lfHeight = static_cast<int16_t>(-em);
    slot.first = std::make_shared<FreeTypeFont>(face, sized, fixed, xEm);
  }
  slot.second = ++clock;
  std::shared_ptr<RealizedFont> font = slot.first;
  if (cache.size() > kCachedFonts) {
    auto oldest = std::min_element(cache.begin(), cache.end(), [](const auto& a, const auto& b) { return a.second.second < b.second.second; });
    cache.erase(oldest);
  }
  return font;
}

}  // namespace win::gdi
