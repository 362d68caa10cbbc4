// Wildcard matching with a single backtracking point (the last many-wildcard), and the
// quote-aware search.
#include "zmutl01/foundation/utl_match.h"

#include <string_view>

#include "zmutl01/foundation/utl_string.h"

namespace {

// Returns a view into the caller's text, with nothing copied. A text of blanks only becomes empty
// and then matches "" or a pattern of many-wildcards alone.
std::string_view withoutTrailingBlanks(const char* text) {
  std::string_view s(text);
  while (!s.empty() && utlIsBlank(s.back())) s.remove_suffix(1);
  return s;
}

class Matcher {
 public:
  Matcher(std::string_view text, std::string_view pattern, char many, char one)
      : text_(text), pattern_(pattern), many_(many), one_(one == 0 ? '?' : one),
        caseBlind_(one == 0) {}

  bool run() {
    while (t_ < text_.size()) {
      if (p_ < pattern_.size() && pattern_[p_] == many_) {
        // The last many-wildcard takes whatever text is left, so the match succeeds before t_
        // reaches the end.
        if (skipMany()) return true;
      } else if (p_ < pattern_.size() && matchesOne(text_[t_], pattern_[p_])) {
        ++t_;
        ++p_;
      } else if (hasBacktrack_) {
        // The last many-wildcard takes one more character and the pattern restarts behind it. With
        // "abcbd" against "a*bd", "bd" is tried at index 1, then 2, then fits at 3. Earlier
        // many-wildcards need no retry, as the last one can absorb the same characters.
        t_ = ++backText_;
        p_ = backPattern_;
      } else {
        return false;
      }
    }
    while (p_ < pattern_.size() && pattern_[p_] == many_) ++p_;
    // With the text used up, the rest of the pattern may hold only many-wildcards: "ab" matches
    // "ab*" but not "ab?".
    return p_ == pattern_.size();
  }

 private:
  // Skips the many-wildcards and the single wildcards behind them (each takes one character);
  // true when that ends the pattern, else remembers the backtracking point.
  bool skipMany() {
    while (p_ < pattern_.size() && pattern_[p_] == many_) ++p_;
    while (p_ < pattern_.size() && pattern_[p_] == one_ && t_ < text_.size()) {
      ++p_;
      ++t_;
    }
    if (p_ == pattern_.size()) return true;
    hasBacktrack_ = true;
    backText_ = t_;
    backPattern_ = p_;
    return false;
  }

  bool matchesOne(char textChar, char patternChar) const {
    if (patternChar == one_) return true;
    return caseBlind_ ? utlCharNotEqualI(textChar, patternChar) == 0 : textChar == patternChar;
  }

  std::string_view text_;
  std::string_view pattern_;
  char many_;
  char one_;
  bool caseBlind_;
  size_t t_ = 0;
  size_t p_ = 0;
  bool hasBacktrack_ = false;
  size_t backText_ = 0;
  size_t backPattern_ = 0;
};

}  // namespace

int16_t utlWildcardMatch(const char* text, const char* pattern, char many, char one) {
  return Matcher(withoutTrailingBlanks(text), withoutTrailingBlanks(pattern), many, one).run() ? 1
                                                                                               : 0;
}

const char* utlFindUnquoted(const char* text, char c, char q1, char q2, char q3) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == c) return p;
    if (*p == q1 || *p == q2 || *p == q3) {
      const char* close = utlStrChr(p + 1, *p);
      if (close == nullptr) return nullptr;
      // Resumes behind the closing quote. A doubled quote inside a run closes it and opens the
      // next at once, so the text stays quoted; a run that is never closed hides everything after
      // it.
      p = close;
    }
  }
  return nullptr;
}
