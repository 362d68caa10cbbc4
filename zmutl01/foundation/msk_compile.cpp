// The mask compiler and the two exports that deal in mask texts (BCVMSKCP, BCVMSKUNCP).
// The compiled section texts keep quotes, backslash pairs and number characters as written and
// replace date and time elements by their letter and digits, so that the formatters and the reader
// never have to look at letter runs again. All four section texts share 160 bytes; a mask whose
// compiled form would not fit is refused as too long.
#include "zmutl01/foundation/msk_compile.h"

#include <algorithm>
#include <cstring>

#include "zmutl01/foundation/bcv_digits.h"
#include "zmutl01/foundation/msk_text.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_msk.h"

namespace {

// A kind belongs to one section, not to the whole mask, so a number section and a date section can
// stand in the same mask.
enum class Kind { kNumber, kDate, kGeneral };

// The date writer copies fraction digits from a field of six, so a longer run of S after the point
// is refused.
constexpr int kMaxFractionSeconds = 6;

// The end of p differs from every letter of word, so the comparison stops there and never reads
// past a short text.
bool startsWith(const char* p, const char* word) {
  for (; *word != '\0'; ++p, ++word) {
    if (*p != *word) return false;
  }
  return true;
}

// The compiled section texts, one after another, never past the 160 bytes.
class TextWriter {
 public:
  explicit TextWriter(char* base) : base_(base) {}
  // A character that finds no room is dropped and only remembered, so callers write without
  // checking and run() asks fits() once at the end.
  void put(char c) {
    if (used_ < kMaskSectionTextsSize) {
      base_[used_++] = c;
    } else {
      overflow_ = true;
    }
  }
  void put(char a, char b) {
    put(a);
    put(b);
  }
  // True when the sections written, and an empty text for each section not written, fit.
  int used() const { return used_; }
  // Each section not written still needs one byte for its empty text: with two sections written,
  // 158 used bytes fit (158 + 2 = 160) and 159 do not.
  bool fits(int sectionsWritten) const {
    return !overflow_ && used_ + (kMskSections - sectionsWritten) <= kMaskSectionTextsSize;
  }

 private:
  char* base_;
  int used_ = 0;
  bool overflow_ = false;
};

// State of the section being compiled.
struct Section {
  uint16_t flags = 0;
  int16_t integerDigits = 0;
  int16_t fractionDigits = 0;
  int16_t power = 0;
  bool pointSeen = false;
  bool lastWasElement = false;  // date: the previous item was an element
  bool minuteContext = false;   // date: an M or MM now means minutes
};

// One pass over the mask text. run() looks ahead for the kind of each section, lets the method for
// that kind consume the text up to the next bare ";", then stores the counts of that section.
// Letters are matched in up_ and literals are copied from src_; both share the index pos_. The
// first failure stops all loops and is what run() returns.
class Compiler {
 public:
  Compiler(BcvMask& mask, const char* source, uint16_t valueType, uint32_t precision)
      : mask_(mask), src_(source), out_(mask.sectionTexts), valueType_(valueType), precision_(precision) {
    len_ = static_cast<int>(std::strlen(source));
    // The source must not be longer than kMaskTextMax, which mskCompile checks before it
    // constructs a Compiler; up_ has a fixed size.
    for (int i = 0; i < len_; ++i) up_[i] = mskUpper(source[i]);
    up_[len_] = '\0';
  }

  MaskFailure run() {
    int written = 0;
    for (;;) {
      // A fresh state for each section, so a point, a scale or a minute context never carries over
      // the ";".
      Section s;
      const int start = out_.used();
      switch (kindAhead()) {
        case Kind::kNumber: numberSection(s); break;
        case Kind::kDate: dateSection(s); break;
        case Kind::kGeneral: generalSection(s); break;
      }
      if (failed()) return failure_;
      // An empty section is compiled as a number section and would keep kSectNumber; the reset
      // leaves its flags at 0. A section that holds only a scale command loses its power here as
      // well, while [US] alone keeps the section as it is.
      if (out_.used() == start && (s.flags & kSectUs) == 0) s = Section{};  // an empty section
      out_.put('\0');
      mask_.sectionFlags[written] = s.flags;
      mask_.integerDigits[written] = s.integerDigits;
      // Two fraction digits give -1, none gives 1.
      mask_.roundingPlace[written] = static_cast<int16_t>(1 - s.fractionDigits);
      mask_.powerOfTen[written] = s.power;
      ++written;
      // A ";" after the fourth section ends the mask; a ";" at the end leaves the next one empty.
      if (pos_ >= len_ || written == kMskSections || ++pos_ >= len_) break;
    }
    if (!out_.fits(written)) fail(kMsgMaskTooLong);
    return failure_;
  }

 private:
  bool failed() const { return failure_.id != 0; }
  void fail(uint16_t id, char offending = '\0') {
    // Only the first failure is kept, so a later one cannot replace the message and character that
    // belong to the cause.
    if (!failed()) failure_ = {id, offending};
  }
  // Only a bare ";" ends a section: one inside quotes, after a backslash or inside brackets is
  // consumed along with its item and never seen here.
  bool atEnd() const { return pos_ >= len_ || up_[pos_] == ';'; }

  // Length of a quoted text at i with its quotes; 0 when the closing quote is missing.
  int quotedLength(int i) const {
    // The quote that opens the text is the one that closes it; the other kind is plain text
    // inside. A doubled quote stays inside the text: 'a''b' has length 6.
    const char quote = src_[i];
    int j = i + 1;
    while (j < len_) {
      if (src_[j] == quote && j + 1 < len_ && src_[j + 1] == quote) {
        j += 2;
      } else if (src_[j] == quote) {
        return j + 1 - i;
      } else {
        ++j;
      }
    }
    return 0;
  }

  // The kind of the section ahead, from its first element that only one kind allows.
  Kind kindAhead() const {
    // The scan leaves pos_ alone, so the section is compiled from its start afterwards. Quoted
    // texts, backslash pairs and commands are skipped first, because letters in them say nothing
    // about the kind: "Day "0 is a number section.
    for (int i = pos_; i < len_ && up_[i] != ';';) {
      const char c = up_[i];
      if (c == '"' || c == '\'') {
        const int n = quotedLength(i);
        // The number section meets the same open quote again and reports it; the same goes for a
        // "[" without its "]".
        if (n == 0) break;
        i += n;
        continue;
      }
      if (c == '\\') {
        i += 2;
        continue;
      }
      if (c == '[') {
        const char* close = std::strchr(up_ + i, ']');
        if (close == nullptr) break;
        i = static_cast<int>(close - up_) + 1;
        continue;
      }
      if (c == 'G') return Kind::kGeneral;
      // strchr would also find the terminating zero, but i < len_ keeps c from being zero.
      if (std::strchr("YMDHIS", c) != nullptr) return Kind::kDate;
      // An A that begins neither form does not decide the kind; the scan goes on and the section
      // method refuses the letter later.
      if (c == 'A' && (startsWith(up_ + i, "AM/PM") || startsWith(up_ + i, "A/P"))) return Kind::kDate;
      if (mskIsDigitPlaceholder(c) || std::strchr("%E$()+J", c) != nullptr) return Kind::kNumber;
      ++i;
    }
    // A section of literals only, or an empty one, counts as a number, so a lone "/" or ":" is
    // refused there although a date section would take it.
    return Kind::kNumber;
  }

  void copyQuoted() {
    const int n = quotedLength(pos_);
    if (n == 0) return fail(kMsgMaskQuote);
    // The quotes and doubled quotes go along unchanged; they are resolved only when the text is
    // shown.
    for (int i = 0; i < n; ++i) out_.put(src_[pos_ + i]);
    pos_ += n;
  }

  // The caller passes the message for a backslash that ends the mask, since number and date
  // sections report it differently.
  void copyEscaped(uint16_t idAtEnd) {
    if (pos_ + 1 >= len_) return fail(idAtEnd, '\\');
    out_.put(src_[pos_], src_[pos_ + 1]);
    pos_ += 2;
  }

  // A [ command: [US], [S*1...0], [S/1...0]; any other is passed over.
  void command(Section& s) {
    const char* close = std::strchr(up_ + pos_, ']');
    if (close == nullptr) return fail(kMsgMaskCommandEnd);
    // The body is taken from the upper-case copy, so [us] works like [US].
    const std::string_view body(up_ + pos_ + 1, close - (up_ + pos_ + 1));
    pos_ = static_cast<int>(close - up_) + 1;
    if (body == "US") {
      s.flags |= kSectUs;
      return;
    }
    if (body.empty() || body[0] != 'S') return;
    // Any command that begins with S must be a complete scale: [SX] fails, while [X] is passed
    // over.
    if (body.size() < 2 || (body[1] != '*' && body[1] != '/')) return fail(kMsgMaskScaleOperator);
    const std::string_view number = body.substr(2);
    // The number must be a 1 followed by nothing but zeros; a plain 1 is accepted and leaves the
    // power as it was.
    if (number.empty() || number[0] != '1' || number.find_first_not_of('0', 1) != std::string_view::npos) {
      return fail(kMsgMaskScaleNumber);
    }
    const auto zeros = static_cast<int16_t>(number.size() - 1);
    // Scales add up, also with the 2 of each percent sign: [S*1000] adds 3, [S/100] takes 2 away,
    // so [S/100] with one % ends at 0.
    s.power = static_cast<int16_t>(s.power + (body[1] == '*' ? zeros : -zeros));
  }

  // ---- number sections ----

  void placeholder(Section& s, char c) {
    out_.put(c);
    if (s.pointSeen) {
      ++s.fractionDigits;
    } else {
      ++s.integerDigits;
    }
  }

  void point(Section& s) {
    // A later point is written as a backslash pair, so whoever walks the text takes it as a
    // literal. For 0.0.0 the text becomes 0.0\.0 with one integer and two fraction digits.
    if (s.pointSeen) return out_.put('\\', '.');  // only the first point is the decimal point
    s.pointSeen = true;
    out_.put('.');
  }

  void exponent(Section& s) {
    const char sign = pos_ + 1 < len_ ? up_[pos_ + 1] : '\0';
    if (sign != '+' && sign != '-') return fail(kMsgMaskExponentSign);
    int n = 0;
    while (pos_ + 2 + n < len_ && mskIsDigitPlaceholder(up_[pos_ + 2 + n])) ++n;
    if (n == 0) return fail(kMsgMaskExponentDigits);
    if ((s.flags & kSectExponent) != 0) return fail(kMsgMaskNumberChar, src_[pos_]);
    // Four characters replace the whole exponent: E, the case digit, the sign and the number of
    // digits, so e+00 becomes E0+2. The count is capped at 9 to stay one character, yet pos_ moves
    // past the full run. These placeholders do not count as integer or fraction digits.
    out_.put('E', src_[pos_] == 'e' ? '0' : '2');
    out_.put(sign, static_cast<char>('0' + std::min(n, 9)));
    s.flags |= kSectExponent;
    pos_ += 2 + n;
  }

  void numberSection(Section& s) {
    s.flags |= kSectNumber;
    while (!failed() && !atEnd()) {
      const char c = up_[pos_];
      if (mskIsDigitPlaceholder(c)) {
        placeholder(s, c);
        ++pos_;
        continue;
      }
      switch (c) {
        case '.': point(s); ++pos_; break;
        case ',': s.flags |= kSectGroups; out_.put(','); ++pos_; break;
        case '%': s.power = static_cast<int16_t>(s.power + 2); out_.put('%'); ++pos_; break;
        case '$': case '(': case ')': case '+': case '-': case ' ': out_.put(c); ++pos_; break;
        case '*':
          if (pos_ + 1 >= len_) return fail(kMsgMaskNumberChar, '*');
          // The character after * is taken as it stands, even a ";" or a quote, so both must be
          // consumed together.
          out_.put('*', src_[pos_ + 1]);
          pos_ += 2;
          break;
        case 'E': exponent(s); break;
        case '"': case '\'': copyQuoted(); break;
        case '\\': copyEscaped(kMsgMaskNumberChar); break;
        case '[': command(s); break;
        case 'J':
          s.flags |= kSectDayNumber;
          // The pattern runs through the same methods as typed characters, so the digit counts
          // come out right: J alone gives 8 integer and 8 fraction digits. After an earlier point
          // the one in the pattern becomes a literal.
          for (const char* p = kDayNumberPattern; *p != '\0'; ++p) {
            if (*p == '.') {
              point(s);
            } else {
              placeholder(s, *p);
            }
          }
          ++pos_;
          break;
        default: return fail(kMsgMaskNumberChar, src_[pos_]);
      }
    }
  }

  // ---- date sections ----

  int runOf(char letter) const {
    // Counted in the upper-case copy, so mMm is one run of three.
    int n = 0;
    while (pos_ + n < len_ && up_[pos_ + n] == letter) ++n;
    return n;
  }

  // Only the first two letters decide: mmm gives 0, Mmm gives 1, MMM gives 2.
  char caseDigit(int n) const {
    if (!mskIsUpper(src_[pos_])) return '0';
    return (n >= 2 && mskIsUpper(src_[pos_ + 1])) ? '2' : '1';
  }

  void element(Section& s, uint16_t bit) {
    // Two elements with nothing written between them, as in YYYYMMDD, mark the section as
    // adjoining.
    if (s.lastWasElement) s.flags |= kSectAdjoin;
    s.lastWasElement = true;
    s.flags |= bit;
  }

  void minutes(Section& s, int n) {
    out_.put('I', n >= 2 ? '2' : '1');
    element(s, kSectHasMinute);
    // One hour makes only one M run mean minutes: in HH:MM MM the second MM is the month again.
    s.minuteContext = false;
    pos_ += n;
  }

  void seconds(Section& s, int n) {
    int used = n;
    int fraction = 0;
    // A point belongs to the seconds only when an S follows; otherwise it stays behind as a
    // separator. SS.SSS consumes six characters and becomes S23.
    if (pos_ + n + 1 < len_ && up_[pos_ + n] == '.' && up_[pos_ + n + 1] == 'S') {
      while (pos_ + n + 1 + fraction < len_ && up_[pos_ + n + 1 + fraction] == 'S') ++fraction;
      if (fraction > kMaxFractionSeconds) return fail(kMsgMaskDateChar, src_[pos_]);
      used += 1 + fraction;
    }
    out_.put('S', n >= 2 ? '2' : '1');
    // The fraction digit is written even when it is 0, because the date writer steps over three
    // characters for seconds.
    out_.put(static_cast<char>('0' + fraction));
    element(s, kSectHasSecond);
    s.minuteContext = false;
    pos_ += used;
  }

  void clockHalf(Section& s) {
    const bool full = startsWith(up_ + pos_, "AM/PM");
    if (!full && !startsWith(up_ + pos_, "A/P")) return fail(kMsgMaskDateChar, src_[pos_]);
    const bool upper = mskIsUpper(src_[pos_]);
    out_.put('A', full ? (upper ? '2' : '1') : (upper ? '4' : '3'));
    // The flag holds for the whole section, so an hour in front of AM/PM is shown on the 12-hour
    // clock too.
    s.flags |= kSect12Hour | kSectDateForms;
    s.lastWasElement = false;
    pos_ += full ? 5 : 3;
  }

  // An element letter at pos_; false when the letter is none.
  bool dateElement(Section& s, char c) {
    const int n = runOf(c);
    const char count4 = static_cast<char>('0' + std::min(n, 4));
    switch (c) {
      case 'Y':
        out_.put('Y', n <= 2 ? '2' : '4');
        element(s, kSectHasYear);
        s.minuteContext = false;
        break;
      case 'M':
        // Right after an hour, M and MM are minutes, but MMM and longer are still the month. A
        // month does not end the minute context; a year, a day, minutes or seconds do.
        if (s.minuteContext && n <= 2) {
          minutes(s, n);
          return true;
        }
        out_.put('M', count4);
        // The case digit exists only for names, so M1 and M2 take two characters and M3 and M4
        // take three. The date writer relies on these lengths.
        if (n >= 3) out_.put(caseDigit(n));
        element(s, kSectHasMonth);
        break;
      case 'D':
        out_.put('D', count4);
        if (n >= 3) out_.put(caseDigit(n));
        element(s, kSectHasDay);
        s.minuteContext = false;
        break;
      case 'H':
        out_.put('H', n >= 2 ? '2' : '1');
        element(s, kSectHasHour);
        s.minuteContext = true;
        break;
      case 'I': minutes(s, n); return true;
      case 'S': seconds(s, n); return true;
      default: return false;
    }
    pos_ += n;
    return true;
  }

  void dateSection(Section& s) {
    while (!failed() && !atEnd()) {
      const char c = up_[pos_];
      if (dateElement(s, c)) continue;
      switch (c) {
        case 'A': clockHalf(s); break;
        case ' ': case '/': case '.': case ':': case ',': case '-':
          out_.put(c);
          s.lastWasElement = false;
          ++pos_;
          break;
        case '"': case '\'': copyQuoted(); s.lastWasElement = false; break;
        case '\\': copyEscaped(kMsgMaskDateChar); s.lastWasElement = false; break;
        // A command writes nothing, so elements on both sides of it still count as adjoining.
        case '[': command(s); break;
        default: return fail(kMsgMaskDateChar, src_[pos_]);
      }
    }
  }

  // ---- G sections ----

  // The number pattern of a packed decimal's own precision and scale: # repeated, 0, and after a
  // point one 0 per scale place. Over-long patterns keep their digit counts but are written short.
  void packedPattern(Section& s) {
    const PackedLayout layout = bcvPackedLayout(precision_);
    // At least one integer digit is kept, so the 0 before the point has a place. Five integer and
    // two fraction digits give ####0.00.
    const int integer = std::max(layout.integer, 1);
    // With both parts capped at 60 the pattern takes at most 122 characters and leaves room in the
    // shared 160 bytes.
    const int hashes = std::min(integer - 1, 60);
    for (int i = 0; i < hashes; ++i) out_.put('#');
    out_.put('0');
    s.integerDigits = static_cast<int16_t>(std::min(integer, 0x7FFF));
    if (layout.fraction > 0) {
      out_.put('.');
      for (int i = 0; i < std::min(layout.fraction, 60); ++i) out_.put('0');
      s.fractionDigits = static_cast<int16_t>(layout.fraction);
    }
    s.flags |= kSectNumber;
  }

  void gCode(Section& s, char code, uint16_t kind) {
    out_.put('G', code);
    s.flags |= kind;
  }

  // Emits the compiled form of G, GC, GD, GDT, GL, GLT, GT, GF or GN (form: the letters after G).
  void gForm(Section& s, std::string_view form) {
    const bool date = valueType_ == kValueDateTime;
    const bool packed = valueType_ == kValueDecimal;
    if (form.empty() && date) {
      // The scale is tested first: any scale but 0 means a time, and only then does a precision
      // below 10 choose the short date over date and time.
      if (bcvScaleOf(precision_) != 0) return gCode(s, kGFormTime, kSectTimeForm);
      if (bcvPrecisionOf(precision_) < 10) return gCode(s, kGFormShortDate, kSectDateForms);
      return gCode(s, kGFormShortDateTime, kSectDateForms);
    }
    // This must precede the general cases below, which would otherwise take G and GN of a packed
    // decimal.
    if ((form.empty() || form == "N") && packed) return packedPattern(s);
    if (form.empty()) return gCode(s, kGFormGeneral, kSectNumber);
    if (form == "N") {
      if (date) return gCode(s, kGFormDayNumber, kSectNumber | kSectDayNumber);
      return gCode(s, kGFormGeneral, kSectNumber);
    }
    if (form == "C") return gCode(s, kGFormCurrency, kSectNumber | kSectKindCurrency);
    if (form == "F") return gCode(s, kGFormNumber, kSectNumber);
    if (form == "D") return gCode(s, kGFormShortDate, kSectDateForms);
    if (form == "DT") return gCode(s, kGFormShortDateTime, kSectDateForms);
    if (form == "L") return gCode(s, kGFormLongDate, kSectDateForms);
    if (form == "LT") return gCode(s, kGFormLongDateTime, kSectDateForms);
    return gCode(s, kGFormTime, kSectTimeForm);  // "T"
  }

  // The letters of a G form after the G at pos_ - 1.
  std::string_view gLetters() {
    // After a final G this reads the zero at the end of up_ and yields no letters. A letter that
    // extends no form stays at pos_ for generalSection to refuse, such as the X of GTX.
    const char c = up_[pos_];
    int n = 0;
    if (c == 'C' || c == 'F' || c == 'N' || c == 'T') {
      n = 1;
    } else if (c == 'D' || c == 'L') {
      n = up_[pos_ + 1] == 'T' ? 2 : 1;
    }
    const std::string_view letters(up_ + pos_, n);
    pos_ += n;
    return letters;
  }

  void generalSection(Section& s) {
    s.flags |= kSectGForm;
    bool seen = false;
    std::string_view form;
    while (!failed() && !atEnd()) {
      const char c = up_[pos_];
      if (c == ' ') {
        ++pos_;
      } else if (c == '[') {
        command(s);
      } else if (c == 'G' && !seen) {
        seen = true;
        ++pos_;
        form = gLetters();
      } else {
        // Only spaces and commands may surround the form: -G is taken as a G section by kindAhead
        // and refused here, as is a second G.
        return fail(kMsgMaskGeneralChar, src_[pos_]);
      }
    }
    // The form is written after the whole section is read, so commands may stand before or after
    // it.
    if (!failed()) gForm(s, form);
  }

  BcvMask& mask_;
  const char* src_;
  char up_[kMaskTextMax + 2] = {};
  int len_ = 0;
  int pos_ = 0;
  TextWriter out_;
  uint16_t valueType_;
  uint32_t precision_;
  MaskFailure failure_;
};

bool isBlank(const char* text) {
  if (text == nullptr) return true;
  for (; *text != '\0'; ++text) {
    if (*text != ' ') return false;
  }
  return true;
}

}  // namespace

MaskFailure mskCompile(BcvMask& mask, const char* text, uint16_t valueType, uint32_t precision) {
  // Clearing first leaves no text or counts of an earlier mask in the sections this one does not
  // have.
  mask = BcvMask{};
  // A null, empty or all-space text compiles as G, but sourceText keeps what was given.
  const char* source = isBlank(text) ? "G" : text;
  if (std::strlen(source) > kMaskTextMax) return {kMsgMaskTooLong, '\0'};
  // The copy is cut because blanks longer than kMaskTextMax pass the check above, which then
  // measured only the G.
  if (text != nullptr) std::memcpy(mask.sourceText, text, std::min<size_t>(std::strlen(text), kMaskTextMax));
  mask.valueType = valueType;
  mask.precision = bcvPrecisionOf(precision);
  mask.scale = static_cast<uint16_t>(precision >> 16);
  return Compiler(mask, source, valueType, precision).run();
}

ZB_EXPORT uint16_t BCVMSKCP(BcvMask* mask, const char* text, uint16_t valueType, uint32_t precision, uint16_t,
                            uint16_t, uint16_t) noexcept {
  const MaskFailure failure = mskCompile(*mask, text, valueType, precision);
  if (failure.id != 0) mskFail(failure.id, failure.offending);
  return failure.id;
}

ZB_EXPORT int16_t BCVMSKUNCP(const BcvMask* mask, char* output) noexcept {
  // The search is bounded because a text of full length need not be terminated; output needs room
  // for kMaskTextMax characters and a zero.
  const char* end = std::find(mask->sourceText, mask->sourceText + kMaskTextMax, '\0');
  const auto n = static_cast<size_t>(end - mask->sourceText);
  std::memcpy(output, mask->sourceText, n);
  output[n] = '\0';
  return 0;
}
