// Date escapes (see sel_date_escape.h).
#include "zbdbf01/sql/select/sel_date_escape.h"

#include <optional>

#include "zmutl01/foundation/utl_string.h"

namespace {

// Rewrites date escapes in one pass over the text, copying everything else unchanged. The pass
// remembers which quote is open and tries a match only at a bracket outside quotes. A match is all
// or nothing: on failure the bracket is copied like any other character and the scan goes on right
// after it.
constexpr size_t kDateTimeLength = 26;  // yyyy-mm-dd hh:mm:ss.ffffff

bool digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

size_t skipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && utlIsBlank(text[at])) ++at;
  return at;
}

struct Escape {
  std::string constant;  // "{mm/dd/yy}"
  size_t end;            // just past the closing bracket
};

// The escape whose "[" is at `at`, if the whole form is there.
std::optional<Escape> escapeAt(std::string_view text, size_t at) {
  size_t i = skipBlanks(text, at + 1);
  if (i >= text.size() || text[i] != 'd') return std::nullopt;
  i = skipBlanks(text, i + 1);
  if (i >= text.size() || text[i] != '\'') return std::nullopt;
  const std::string_view value = text.substr(i + 1, kDateTimeLength);
  const size_t close = i + 1 + kDateTimeLength;
  // The length test must come first: it proves close is within the text, and substr throws beyond
  // that.
  if (value.size() < kDateTimeLength || text.substr(close, 2) != "']") return std::nullopt;
  const std::string_view year = value.substr(0, 4), month = value.substr(5, 2),
                         day = value.substr(8, 2);
  if (!digits(year) || !digits(month) || !digits(day) || value[4] != '-' || value[7] != '-') {
    return std::nullopt;
  }
  // 1998-03-05 gives {03/05/98}, while 2004-03-05 gives {03/05/2004}; the time is dropped.
  const std::string_view shownYear = year.starts_with("19") ? year.substr(2) : year;
  std::string constant = "{" + std::string(month) + "/" + std::string(day) + "/";
  return Escape{constant + std::string(shownYear) + "}", close + 2};
}

}  // namespace

std::string selTranslateDateEscapes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  char quote = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (quote != 0) {
      // A doubled quote closes the run and reopens it at once, so the text after it still counts
      // as quoted.
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '[') {
      if (const std::optional<Escape> escape = escapeAt(text, i)) {
        out += escape->constant;
        i = escape->end;
        continue;
      }
    }
    out.push_back(c);
    ++i;
  }
  return out;
}
