// Translating date escapes (see sel_date_escape.h).
#include "zbdbf01/sql/sel_date_escape.h"

#include <cstddef>

namespace {

// yyyy-mm-dd hh:mm:ss.ffffff
constexpr size_t kDateTimeTextLength = 26;
// A d stands for a digit and every other character for itself. Only the shape is tested, so a
// month of 99 passes.
constexpr std::string_view kDateTimeShape = "dddd-dd-dd dd:dd:dd.dddddd";

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t skipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && isBlank(text[at])) ++at;
  return at;
}

bool hasShape(std::string_view text) {
  if (text.size() != kDateTimeTextLength) return false;
  for (size_t i = 0; i < kDateTimeShape.size(); ++i) {
    if (kDateTimeShape[i] == 'd' ? !isDigit(text[i]) : text[i] != kDateTimeShape[i]) return false;
  }
  return true;
}

// The escape starting at the bracket at `at`: its date-time text and the position past its closing
// bracket, or nothing when the form does not follow.
struct Escape {
  std::string_view dateTime;
  size_t end = 0;
};
std::optional<Escape> escapeAt(std::string_view text, size_t at) {
  size_t p = skipBlanks(text, at + 1);
  if (p >= text.size() || text[p] != 'd') return std::nullopt;
  p = skipBlanks(text, p + 1);
  if (p >= text.size() || text[p] != '\'') return std::nullopt;
  ++p;
  // The 2 are the closing quote and bracket, so text[p] and text[p + 1] below stay inside the
  // text. p is at most text.size() here, so the subtraction cannot wrap.
  if (text.size() - p < kDateTimeTextLength + 2) return std::nullopt;
  const std::string_view dateTime = text.substr(p, kDateTimeTextLength);
  p += kDateTimeTextLength;
  if (!hasShape(dateTime) || text[p] != '\'' || text[p + 1] != ']') return std::nullopt;
  return Escape{dateTime, p + 2};
}

std::string literalOf(std::string_view dateTime) {
  std::string out = "{";
  out.append(dateTime.substr(5, 2)).append("/").append(dateTime.substr(8, 2)).append("/");
  // The time part is dropped. 1998-03-07 gives {03/07/98} and 2004-03-07 gives {03/07/2004}.
  out.append(dateTime.starts_with("19") ? dateTime.substr(2, 2) : dateTime.substr(0, 4));
  return out + "}";
}

}  // namespace

std::optional<std::string> selTranslateDateEscapes(std::string_view text) {
  std::string out;
  bool found = false;
  char quote = 0;
  size_t copied = 0;  // text before this position is already in out
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      // A doubled quote closes the run and opens it again at once, so the text after it still
      // counts as quoted. A run that is never closed keeps the rest untranslated.
      if (c == quote) quote = 0;
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
      continue;
    }
    if (c != '[') continue;
    const std::optional<Escape> escape = escapeAt(text, i);
    // copied does not move here, so the bracket goes out with the next piece of plain text.
    if (!escape) continue;
    out.append(text.substr(copied, i - copied)).append(literalOf(escape->dateTime));
    copied = escape->end;
    // The loop's ++i then lands on the first character after the escape.
    i = escape->end - 1;
    found = true;
  }
  if (!found) return std::nullopt;
  out.append(text.substr(copied));
  return out;
}
