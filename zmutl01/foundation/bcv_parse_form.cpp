// The date-and-time subset of mask compiling, for the national forms. Letters name elements in
// either case; the case of name elements is kept as a case digit (0 lower, 1 capitalised, 2 upper).
#include "zmutl01/foundation/bcv_parse_form.h"

#include <cstring>

#include "zmutl01/foundation/bcv_parse_mask.h"
#include "zmutl01/foundation/msk_compile.h"

// The full mask compiler, when the library holds it. It stores no error: rebuilding the national
// forms must not touch the task's last error.
__attribute__((weak)) MaskFailure mskCompile(BcvMask& mask, const char* text, uint16_t valueType,
                                             uint32_t precision);

namespace {

constexpr int kMaxFractionDigits = 6;

char upperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isUpperAscii(char c) { return c >= 'A' && c <= 'Z'; }

// Characters of a run of the same letter, either case.
int runLength(const char* p, char letter) {
  int n = 0;
  while (upperAscii(p[n]) == letter) ++n;
  return n;
}

char caseDigit(const char* run, int n) {
  if (!isUpperAscii(run[0])) return '0';
  return (n >= 2 && isUpperAscii(run[1])) ? '2' : '1';
}

bool startsWithBlind(const char* p, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (upperAscii(*p) != *word) return false;
  }
  return true;
}

class Output {
 public:
  Output(char* text, size_t size) : text_(text), size_(size) {}
  void put(char c) {
    if (len_ + 1 < size_) {
      text_[len_++] = c;
    } else {
      fits_ = false;
    }
  }
  void put(char a, char b) { put(a); put(b); }
  bool finish() {
    if (size_ == 0) return false;
    text_[len_ < size_ ? len_ : size_ - 1] = '\0';
    return fits_;
  }

 private:
  char* text_;
  size_t size_;
  size_t len_ = 0;
  bool fits_ = true;
};

struct CompileState {
  uint16_t flags = 0;
  bool lastWasElement = false;
  bool minuteContext = false;  // an M now means minutes
};

void noteElement(CompileState& s, uint16_t bit) {
  if (s.lastWasElement) s.flags |= kSectAdjoin;
  s.lastWasElement = true;
  s.flags |= bit;
}

// One element starting at p; returns its length, 0 when p holds no element.
int compileElement(const char* p, Output& out, CompileState& s) {
  const char letter = upperAscii(*p);
  const int n = runLength(p, letter);
  switch (letter) {
    case 'Y':
      out.put('Y', n <= 2 ? '2' : '4');
      noteElement(s, kSectHasYear);
      s.minuteContext = false;
      return n;
    case 'M':
      if (s.minuteContext) {
        out.put('I', n >= 2 ? '2' : '1');
        noteElement(s, kSectHasMinute);
        s.minuteContext = false;
        return n;
      }
      out.put('M', static_cast<char>('0' + (n >= 4 ? 4 : n)));
      if (n >= 3) out.put(caseDigit(p, n));
      noteElement(s, kSectHasMonth);
      return n;
    case 'D':
      out.put('D', static_cast<char>('0' + (n >= 4 ? 4 : n)));
      if (n >= 3) out.put(caseDigit(p, n));
      noteElement(s, kSectHasDay);
      s.minuteContext = false;
      return n;
    case 'H':
      out.put('H', n >= 2 ? '2' : '1');
      noteElement(s, kSectHasHour);
      s.minuteContext = true;
      return n;
    case 'I':
      out.put('I', n >= 2 ? '2' : '1');
      noteElement(s, kSectHasMinute);
      s.minuteContext = false;
      return n;
    case 'S': {
      int used = n;
      int fraction = 0;
      if (p[n] == '.' && upperAscii(p[n + 1]) == 'S') {
        fraction = runLength(p + n + 1, 'S');
        if (fraction > kMaxFractionDigits) return 0;
        used += 1 + fraction;
      }
      out.put('S', n >= 2 ? '2' : '1');
      out.put(static_cast<char>('0' + fraction));
      noteElement(s, kSectHasSecond);
      s.minuteContext = false;
      return used;
    }
    default:
      return 0;
  }
}

// A quoted text with its quotes; returns its length, 0 when the closing quote is missing.
int copyQuoted(const char* p, Output& out) {
  const char quote = *p;
  int i = 1;
  out.put(quote);
  for (;;) {
    if (p[i] == '\0') return 0;
    if (p[i] == quote && p[i + 1] == quote) {
      out.put(quote, quote);
      i += 2;
    } else if (p[i] == quote) {
      out.put(quote);
      return i + 1;
    } else {
      out.put(p[i++]);
    }
  }
}

}  // namespace

bool bcvCompileDatePattern(const char* pattern, char* text, size_t size, uint16_t* flags) {
  Output out(text, size);
  CompileState s;
  const char* p = pattern;
  while (*p != '\0' && *p != ';') {
    int used = 0;
    if (*p == '"' || *p == '\'') {
      used = copyQuoted(p, out);
      s.lastWasElement = false;
    } else if (*p == '\\') {
      if (p[1] != '\0') out.put(p[0], p[1]);
      used = p[1] != '\0' ? 2 : 0;
      s.lastWasElement = false;
    } else if (startsWithBlind(p, "AM/PM") || startsWithBlind(p, "A/P")) {
      const bool full = startsWithBlind(p, "AM/PM");
      const bool upper = isUpperAscii(*p);
      out.put('A', full ? (upper ? '2' : '1') : (upper ? '4' : '3'));
      s.flags |= kSect12Hour | kSectDateForms;
      s.lastWasElement = false;
      used = full ? 5 : 3;
    } else if (std::strchr(" /.:,-", *p) != nullptr) {
      out.put(*p);
      s.lastWasElement = false;
      used = 1;
    } else {
      used = compileElement(p, out, s);
    }
    if (used == 0) return false;
    p += used;
  }
  *flags = s.flags;
  return out.finish() && (s.flags & kSectKindMask) != 0;
}

bool bcvCompileForm(const char* pattern, char* text, size_t size, uint16_t* flags) {
  if (mskCompile == nullptr) return bcvCompileDatePattern(pattern, text, size, flags);
  BcvMask mask{};
  if (mskCompile(mask, pattern, 8, 25).id != 0) return false;
  const char* first = bcvSectionText(mask, 0);
  size_t length = 0;
  while (length < kMaskSectionTextsSize && first[length] != '\0') ++length;
  if (length + 1 > size) return false;
  std::memcpy(text, first, length);
  text[length] = '\0';
  *flags = mask.sectionFlags[0];
  return true;
}
