// ANSI text services on code page 1252: case mapping, character classes and the national
// comparison, all from one table of the letters above 0x7F (never the C locale). ß, ÿ, ª, º, µ and
// ƒ are lower-case letters without an upper-case form here, so upper-casing keeps them.
//
// National order compares in three levels: first the base letters (Æ counts as AE, ß as SS, Œ as
// OE, Þ as TH), with symbols before digits before letters; then the accents; then the case (lower
// before upper). A later level decides only when the earlier ones found the texts equal.
#include <array>

#include "platform/keyboard/ansi_internal.h"
#include "platform/keyboard/keyboard.h"

namespace win {
namespace {

enum Accent : uint8_t { kNone, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla,
                        kStroke, kCaron, kLigature, kOther };

struct Letter {
  uint8_t code;
  char base1, base2;  // base letters (base2 0 unless the letter counts as two)
  Accent accent;
  uint8_t twin;       // the other case, 0 when none
};

// The letters of code page 1252 above 0x7F.
constexpr Letter kLetters[] = {
    {0x83, 'F', 0, kOther, 0}, {0x8A, 'S', 0, kCaron, 0x9A}, {0x8C, 'O', 'E', kLigature, 0x9C},
    {0x8E, 'Z', 0, kCaron, 0x9E}, {0x9A, 'S', 0, kCaron, 0x8A}, {0x9C, 'O', 'E', kLigature, 0x8C},
    {0x9E, 'Z', 0, kCaron, 0x8E}, {0x9F, 'Y', 0, kDiaeresis, 0xFF}, {0xAA, 'A', 0, kOther, 0},
    {0xB5, 'M', 0, kOther, 0}, {0xBA, 'O', 0, kOther, 0}, {0xC0, 'A', 0, kGrave, 0xE0},
    {0xC1, 'A', 0, kAcute, 0xE1}, {0xC2, 'A', 0, kCircumflex, 0xE2}, {0xC3, 'A', 0, kTilde, 0xE3},
    {0xC4, 'A', 0, kDiaeresis, 0xE4}, {0xC5, 'A', 0, kRing, 0xE5},
    {0xC6, 'A', 'E', kLigature, 0xE6}, {0xC7, 'C', 0, kCedilla, 0xE7}, {0xC8, 'E', 0, kGrave, 0xE8},
    {0xC9, 'E', 0, kAcute, 0xE9}, {0xCA, 'E', 0, kCircumflex, 0xEA},
    {0xCB, 'E', 0, kDiaeresis, 0xEB}, {0xCC, 'I', 0, kGrave, 0xEC}, {0xCD, 'I', 0, kAcute, 0xED},
    {0xCE, 'I', 0, kCircumflex, 0xEE}, {0xCF, 'I', 0, kDiaeresis, 0xEF},
    {0xD0, 'D', 0, kOther, 0xF0}, {0xD1, 'N', 0, kTilde, 0xF1}, {0xD2, 'O', 0, kGrave, 0xF2},
    {0xD3, 'O', 0, kAcute, 0xF3}, {0xD4, 'O', 0, kCircumflex, 0xF4}, {0xD5, 'O', 0, kTilde, 0xF5},
    {0xD6, 'O', 0, kDiaeresis, 0xF6}, {0xD8, 'O', 0, kStroke, 0xF8}, {0xD9, 'U', 0, kGrave, 0xF9},
    {0xDA, 'U', 0, kAcute, 0xFA}, {0xDB, 'U', 0, kCircumflex, 0xFB},
    {0xDC, 'U', 0, kDiaeresis, 0xFC}, {0xDD, 'Y', 0, kAcute, 0xFD}, {0xDE, 'T', 'H', kOther, 0xFE},
    {0xDF, 'S', 'S', kLigature, 0}, {0xE0, 'A', 0, kGrave, 0xC0}, {0xE1, 'A', 0, kAcute, 0xC1},
    {0xE2, 'A', 0, kCircumflex, 0xC2}, {0xE3, 'A', 0, kTilde, 0xC3},
    {0xE4, 'A', 0, kDiaeresis, 0xC4}, {0xE5, 'A', 0, kRing, 0xC5},
    {0xE6, 'A', 'E', kLigature, 0xC6}, {0xE7, 'C', 0, kCedilla, 0xC7}, {0xE8, 'E', 0, kGrave, 0xC8},
    {0xE9, 'E', 0, kAcute, 0xC9}, {0xEA, 'E', 0, kCircumflex, 0xCA},
    {0xEB, 'E', 0, kDiaeresis, 0xCB}, {0xEC, 'I', 0, kGrave, 0xCC}, {0xED, 'I', 0, kAcute, 0xCD},
    {0xEE, 'I', 0, kCircumflex, 0xCE}, {0xEF, 'I', 0, kDiaeresis, 0xCF},
    {0xF0, 'D', 0, kOther, 0xD0}, {0xF1, 'N', 0, kTilde, 0xD1}, {0xF2, 'O', 0, kGrave, 0xD2},
    {0xF3, 'O', 0, kAcute, 0xD3}, {0xF4, 'O', 0, kCircumflex, 0xD4}, {0xF5, 'O', 0, kTilde, 0xD5},
    {0xF6, 'O', 0, kDiaeresis, 0xD6}, {0xF8, 'O', 0, kStroke, 0xD8}, {0xF9, 'U', 0, kGrave, 0xD9},
    {0xFA, 'U', 0, kAcute, 0xDA}, {0xFB, 'U', 0, kCircumflex, 0xDB},
    {0xFC, 'U', 0, kDiaeresis, 0xDC}, {0xFD, 'Y', 0, kAcute, 0xDD}, {0xFE, 'T', 'H', kOther, 0xDE},
    {0xFF, 'Y', 0, kDiaeresis, 0},
};

// Upper-case letters above 0x7F: those whose twin is their lower-case form.
constexpr bool isUpperHigh(uint8_t c) {
  return (c >= 0xC0 && c <= 0xDE) || c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9F;
}

constexpr uint8_t kUpper = 1, kLower = 2, kDigit = 4;

struct CharInfo {
  uint8_t kind = 0;
  uint8_t upper = 0, lower = 0;
  uint16_t primary1 = 0, primary2 = 0;  // weights; primary2 0 unless the character counts as two
  uint8_t accent = 0;
};

constexpr uint16_t kSymbolWeight = 0x100, kDigitWeight = 0x200, kLetterWeight = 0x300;

constexpr std::array<CharInfo, 256> makeTable() {
  std::array<CharInfo, 256> t{};
  for (int c = 0; c < 256; ++c) {
    CharInfo& i = t[c];
    i.upper = i.lower = static_cast<uint8_t>(c);
    i.primary1 = static_cast<uint16_t>(kSymbolWeight + c);
  }
  for (int c = '0'; c <= '9'; ++c) {
    t[c].kind = kDigit;
    t[c].primary1 = static_cast<uint16_t>(kDigitWeight + (c - '0'));
  }
  for (int c = 'A'; c <= 'Z'; ++c) {
    t[c] = CharInfo{kUpper, static_cast<uint8_t>(c), static_cast<uint8_t>(c + 32),
                    static_cast<uint16_t>(kLetterWeight + (c - 'A')), 0, kNone};
    t[c + 32] = CharInfo{kLower, static_cast<uint8_t>(c), static_cast<uint8_t>(c + 32),
                         static_cast<uint16_t>(kLetterWeight + (c - 'A')), 0, kNone};
  }
  // Superscript digits sort with their digits.
  constexpr std::pair<uint8_t, int> kSuperscripts[] = {{0xB9, 1}, {0xB2, 2}, {0xB3, 3}};
  for (auto [code, digit] : kSuperscripts) {
    t[code].primary1 = static_cast<uint16_t>(kDigitWeight + digit);
    t[code].accent = kOther;
  }
  for (const Letter& l : kLetters) {
    CharInfo& i = t[l.code];
    bool up = isUpperHigh(l.code);
    i.kind = up ? kUpper : kLower;
    i.upper = up || l.twin == 0 ? l.code : l.twin;
    i.lower = !up || l.twin == 0 ? l.code : l.twin;
    i.primary1 = static_cast<uint16_t>(kLetterWeight + (l.base1 - 'A'));
    i.primary2 = l.base2 ? static_cast<uint16_t>(kLetterWeight + (l.base2 - 'A')) : 0;
    i.accent = l.accent;
  }
  return t;
}

constexpr std::array<CharInfo, 256> kInfo = makeTable();

const CharInfo& info(char c) { return kInfo[static_cast<uint8_t>(c)]; }

// Walks a text as collation units (one per character, two for Æ, ß, Œ, Þ).
class Units {
 public:
  explicit Units(const char* s) : p_(reinterpret_cast<const uint8_t*>(s)) {}
  // False at the end; otherwise the unit's three weights.
  bool next(uint16_t* primary, uint8_t* accent, uint8_t* caseWeight) {
    if (*p_ == 0) return false;
    const CharInfo& i = kInfo[*p_];
    *primary = second_ ? i.primary2 : i.primary1;
    *accent = i.accent;
    *caseWeight = i.kind == kUpper ? 1 : 0;
    if (i.primary2 != 0 && !second_) {
      second_ = true;
    } else {
      second_ = false;
      ++p_;
    }
    return true;
  }

 private:
  const uint8_t* p_;
  bool second_ = false;
};

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// One level of the comparison: 0 when the texts are equal at that level.
int compareLevel(const char* a, const char* b, int level) {
  Units ua(a), ub(b);
  for (;;) {
    uint16_t pa = 0, pb = 0;
    uint8_t aa = 0, ab = 0, ca = 0, cb = 0;
    bool moreA = ua.next(&pa, &aa, &ca);
    bool moreB = ub.next(&pb, &ab, &cb);
    if (!moreA || !moreB) return moreA ? 1 : (moreB ? -1 : 0);
    int d = level == 0 ? pa - pb : (level == 1 ? aa - ab : ca - cb);
    if (d != 0) return sign(d);
  }
}

int compareNational(const char* a, const char* b, bool caseBlind) {
  if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
  for (int level = 0; level < (caseBlind ? 2 : 3); ++level) {
    if (int r = compareLevel(a, b, level)) return r;
  }
  return 0;
}

}  // namespace

char AnsiUpperChar(char c) { return static_cast<char>(info(c).upper); }
char AnsiLowerChar(char c) { return static_cast<char>(info(c).lower); }

namespace {

using CaseMap = char (*)(char);

char* mapText(char* text, CaseMap map) {
  if (!text) return text;
  for (char* p = text; *p; ++p) *p = map(*p);
  return text;
}

UINT mapBuffer(char* text, UINT length, CaseMap map) {
  if (!text) return 0;
  for (UINT i = 0; i < length; ++i) text[i] = map(text[i]);
  return length;
}

}  // namespace

char* AnsiUpper(char* text) { return mapText(text, AnsiUpperChar); }
char* AnsiLower(char* text) { return mapText(text, AnsiLowerChar); }
UINT AnsiUpperBuff(char* text, UINT length) { return mapBuffer(text, length, AnsiUpperChar); }
UINT AnsiLowerBuff(char* text, UINT length) { return mapBuffer(text, length, AnsiLowerChar); }

BOOL IsCharAlpha(char c) { return (info(c).kind & (kUpper | kLower)) ? TRUE : FALSE; }
BOOL IsCharAlphaNumeric(char c) { return info(c).kind != 0 ? TRUE : FALSE; }
BOOL IsCharUpper(char c) { return info(c).kind == kUpper ? TRUE : FALSE; }
BOOL IsCharLower(char c) { return info(c).kind == kLower ? TRUE : FALSE; }

int lstrcmp(const char* a, const char* b) { return compareNational(a, b, false); }
int lstrcmpi(const char* a, const char* b) { return compareNational(a, b, true); }

bool detail::sameTextCaseBlind(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AnsiUpperChar(a[i]) != AnsiUpperChar(b[i])) return false;
  }
  return true;
}

}  // namespace win
