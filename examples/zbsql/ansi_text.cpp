// Code page 1252 to and from UTF-8. 0xA0 to 0xFF are Latin-1; 0x80 to 0x9F carry the table below.
#include "examples/zbsql/ansi_text.h"

#include <array>
#include <cstdint>

namespace zbsql {
namespace {

// Code points of 0x80 to 0x9F; the holes (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 codes.
constexpr std::array<char32_t, 32> kCp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Three bytes are the longest form here, enough because the callers' code points (the table and
// Latin-1) all lie below 0x10000. 0x20AC becomes E2 82 AC: its top 4 bits, then two groups of 6.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// ASCII and Latin-1 map to themselves; the rest is searched in the table, whose index gives the
// byte, so 0x20AC at index 0 returns 0x80. A C1 code outside the five holes, such as U+0085, is
// not found and gives null.
std::optional<char> ansiOf(char32_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (size_t i = 0; i < kCp1252High.size(); ++i) {
    if (kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

// The code point at text[i], advancing i; null for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, size_t& i) {
  const auto lead = static_cast<uint8_t>(text[i++]);
  if (lead < 0x80) return lead;
  // Continuation bytes that must follow; -1 marks a lead of 0x80 to 0xBF, which cannot start a
  // sequence.
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // The length is checked before the loop reads on. On this return i has passed the lead byte
  // alone.
  if (more < 0 || lead > 0xF4 || i + more > text.size()) return std::nullopt;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
  char32_t c = lead & (0x3F >> more);
  for (; more > 0; --more) {
    const auto b = static_cast<uint8_t>(text[i++]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  return c;
}

}  // namespace

void appendAnsiAsUtf8(std::string& out, std::string_view ansi) {
  size_t plain = 0;  // the ASCII run before the first high byte goes in one piece
  while (plain < ansi.size() && static_cast<uint8_t>(ansi[plain]) < 0x80) ++plain;
  out.append(ansi.data(), plain);
  for (const char ch : ansi.substr(plain)) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      // 0x93 takes entry 19, U+201C, while 0xE9 is already its own code point.
      appendUtf8(out, b < 0xA0 ? kCp1252High[b - 0x80] : b);
    }
  }
}

std::string ansiToUtf8(std::string_view ansi) {
  std::string out;
  out.reserve(ansi.size());
  appendAnsiAsUtf8(out, ansi);
  return out;
}

std::optional<std::string> utf8ToAnsi(std::string_view utf8, std::string* bad) {
  std::string out;
  // Enough for the whole result, as each code point takes at least one byte in and gives one out.
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t start = i;
    const std::optional<char32_t> c = nextCodePoint(utf8, i);
    const std::optional<char> a = c ? ansiOf(*c) : std::nullopt;
    if (!a) {
      // The slice runs to where decoding stopped: the full sequence of a character without an ANSI
      // byte, or the bytes consumed before a malformed one was given up.
      if (bad) *bad = std::string(utf8.substr(start, i - start));
      return std::nullopt;
    }
    out += *a;
  }
  return out;
}

size_t utf8Width(std::string_view utf8) {
  size_t n = 0;
  // Continuation bytes (10xxxxxx) are skipped, so C3 A9 counts as one.
  for (const char ch : utf8) n += (static_cast<uint8_t>(ch) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

std::string escapeControls(std::string_view utf8, bool keepLineBreaks) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<uint8_t>(utf8[i]);
    const bool lineBreak = b == '\t' || b == '\r' || b == '\n';
    if ((b < 0x20 && !(keepLineBreaks && lineBreak)) || b == 0x7F) {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    } else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) >= 0x80 &&
               static_cast<uint8_t>(utf8[i + 1]) <= 0x9F) {
      const auto c = static_cast<uint8_t>(utf8[++i]);  // U+0080 to U+009F
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace zbsql
