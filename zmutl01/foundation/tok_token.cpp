// The SQL tokenizer. One call reads one token: blanks are skipped, the first character (and the
// one after it) decides the kind, and the kind decides which characters continue the token.
// Tokens longer than 79 characters fail, are cut (first 78 and the last), or go on in a
// null-pool copy (long form), as the caller's flags ask. Nothing survives between calls.
#include "zmutl01/foundation/tok_token.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_mem.h"

namespace {

using uchar = unsigned char;

constexpr size_t kPointerSize = sizeof(char*);

bool isDigit(uchar c) { return c >= '0' && c <= '9'; }
// ASCII letters and the Latin-1 letters 192 to 255 except the multiplication and division signs.
bool isLetter(uchar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c != 215 && c != 247); }
bool isWordChar(uchar c) { return isLetter(c) || isDigit(c) || c == '_'; }
bool endsFileName(uchar c) { return c <= ' ' || c == ',' || c == '/' || c == '(' || c == ';' || c == ')'; }

constexpr const char* kTwoCharOperators[] = {"||", "<>", "<=", ">=", "!=", "!<", "!>", "**", "*=", "=*"};

enum class Kind { kWord, kFileName, kHostVar, kRest, kDotted, kNumber, kOperator, kQuoted, kBrace, kParameter, kSingle };

// The token being written: into the caller's buffer, or after 79 characters into the long copy.
class TokenWriter {
 public:
  TokenWriter(char* buffer, uint16_t flags) : buffer_(buffer), flags_(flags) {}
  ~TokenWriter() { MEMFREE(nullptr, copy_); }
  TokenWriter(const TokenWriter&) = delete;
  TokenWriter& operator=(const TokenWriter&) = delete;

  // Adds c, read at `at` in the text. 0 or the id of the failure.
  uint16_t put(char c, const char* at) {
    if (copy_) {
      copy_[length_++] = c;
      return 0;
    }
    if (length_ < kTokenMaxLength) {
      buffer_[length_++] = c;
      return 0;
    }
    if (flags_ & kTokLongFlag) {
      copy_ = static_cast<char*>(MEMALLOC(nullptr, static_cast<uint32_t>(std::strlen(at) + 100)));
      if (!copy_) return kTokMsgNoMemory;
      std::memcpy(copy_, buffer_, static_cast<size_t>(length_));
      copy_[length_++] = c;
      return 0;
    }
    if (flags_ & kTokCutFlag) {
      buffer_[kTokenMaxLength - 1] = c;
      return 0;
    }
    return kTokMsgTooBig;
  }

  // The token so far, terminated (in the copy when there is one).
  const char* text() {
    char* t = copy_ ? copy_ : buffer_;
    t[length_] = '\0';
    return t;
  }

  // Terminates the token, upper-cases it when asked, and hands a long copy to the caller.
  void finish(bool upperCase) {
    char* t = copy_ ? copy_ : buffer_;
    t[length_] = '\0';
    const char first = t[0];
    if (upperCase) {
      for (int done = 0; done < length_; done += 0xFFFF) {
        const int n = length_ - done < 0xFFFF ? length_ - done : 0xFFFF;
        win::AnsiUpperBuff(t + done, static_cast<win::UINT>(n));
      }
    }
    if (copy_) {
      buffer_[0] = first;  // the first character as read, before upper-casing
      buffer_[1] = '\0';
      std::memcpy(buffer_ + kTokLongPointerOffset, &copy_, sizeof copy_);
      copy_ = nullptr;
    } else if ((flags_ & kTokLongFlag) && length_ <= 1) {
      // A short token that looks like the long form carries a null pointer.
      std::memset(buffer_ + kTokLongPointerOffset, 0, kPointerSize);
    }
  }

  // After a failure: the partial token, cut to the buffer, terminated there.
  void keepPartialInBuffer() {
    if (copy_) std::memcpy(buffer_, copy_, kTokenMaxLength);
    buffer_[length_ < kTokenMaxLength ? length_ : kTokenMaxLength] = '\0';
  }
  void clear() { buffer_[0] = '\0'; }

 private:
  char* buffer_;
  uint16_t flags_;
  char* copy_ = nullptr;
  int length_ = 0;
};

struct Scan {
  const char* p;  // next character of the text
  uint16_t mode;
};

Kind classify(const Scan& s) {
  const uchar c = static_cast<uchar>(s.p[0]), next = static_cast<uchar>(s.p[1]);
  if (s.mode == kTokModeFileName && c != ',' && c != '/' && c != '(' && c != ')') return Kind::kFileName;
  if (isDigit(c)) return s.mode == kTokModeHostVar ? Kind::kHostVar : Kind::kNumber;
  if (c == '.' && isDigit(next)) return Kind::kNumber;
  if (isLetter(c) || c == '_') {
    if (s.mode == kTokModeRest) return Kind::kRest;
    return s.mode == kTokModeHostVar ? Kind::kHostVar : Kind::kWord;
  }
  if (c == '#' && (s.mode == kTokModeDbase || s.mode == kTokModeDbase2)) return Kind::kWord;
  if (c == '.' && s.mode == kTokModeDotted) return Kind::kDotted;
  if (tokIsQuote(static_cast<char>(c))) return Kind::kQuoted;
  if (c == '{') return Kind::kBrace;
  if (c == ':' && s.mode == kTokModeHostVar) return Kind::kHostVar;
  for (const char* op : kTwoCharOperators) {
    if (s.p[0] == op[0] && s.p[1] == op[1]) return Kind::kOperator;
  }
  if (c == '(' && next == '+' && s.p[2] == ')') return Kind::kOperator;
  if (c == '?') return Kind::kParameter;
  return Kind::kSingle;
}

// Takes the characters of one token from the scan into the writer. Each reader stops before the
// first character that does not belong to its kind, or at the first failure of the writer.
class TokenReader {
 public:
  TokenReader(Scan& scan, TokenWriter& writer) : s_(scan), w_(writer) {}

  // 0, or a failure id with the scan stopped where it failed.
  uint16_t read(Kind kind) {
    switch (kind) {
      case Kind::kWord: return word();
      case Kind::kDotted: return dotted();
      case Kind::kFileName: return runWhile(1, [&] { return *s_.p && !endsFileName(at(0)); });
      case Kind::kHostVar: return runWhile(1, [&] { return isWordChar(at(0)) || at(0) == ':' || at(0) == '.'; });
      case Kind::kRest: return runWhile(0, [&] { return *s_.p != '\0'; });
      case Kind::kNumber: return number();
      case Kind::kOperator: return take(s_.p[0] == '(' ? 3 : 2);
      case Kind::kQuoted: return quoted();
      case Kind::kBrace: return brace();
      case Kind::kParameter: return parameter();
      case Kind::kSingle: return take(1);
    }
    return 0;
  }

 private:
  uchar at(int k) const { return static_cast<uchar>(s_.p[k]); }

  uint16_t take(int n) {
    for (int i = 0; i < n && rc_ == 0; ++i, ++s_.p) rc_ = w_.put(*s_.p, s_.p);
    return rc_;
  }

  // Takes `first` characters, then characters while more() holds.
  template <class More>
  uint16_t runWhile(int first, More more) {
    take(first);
    while (rc_ == 0 && more()) take(1);
    return rc_;
  }

  // Letters, digits and "_"; in the dBASE modes also "#", "$" and a backslash operator pair.
  uint16_t word() {
    const bool dbase = s_.mode == kTokModeDbase || s_.mode == kTokModeDbase2;
    take(1);
    while (rc_ == 0) {
      if (isWordChar(at(0)) || (dbase && (at(0) == '#' || at(0) == '$'))) {
        take(1);
      } else if (dbase && at(0) == '\\' && at(1) != 0 && std::strchr("-+*/", at(1))) {
        take(2);
      } else {
        break;
      }
    }
    return rc_;
  }

  // ".AND.": the point, word characters, and the closing point when it comes next.
  uint16_t dotted() {
    runWhile(1, [&] { return isWordChar(at(0)); });
    if (rc_ == 0 && at(0) == '.') take(1);
    return rc_;
  }

  // Digits with at most one point; in dotted mode a point before a letter is left to the word.
  uint16_t number() {
    bool point = false;
    while (rc_ == 0 && (isDigit(at(0)) || (at(0) == '.' && !point))) {
      if (at(0) == '.') {
        if (s_.mode == kTokModeDotted && isLetter(at(1))) break;
        point = true;
      }
      take(1);
    }
    return rc_;
  }

  // Up to the next opening quote character; a doubled one stands for one.
  uint16_t quoted() {
    const char quote = *s_.p;
    take(1);
    while (rc_ == 0) {
      if (*s_.p == '\0') return kTokMsgUnmatchedQuote;
      const bool closing = *s_.p == quote && s_.p[1] != quote;
      if (*s_.p == quote && !closing) ++s_.p;
      take(1);
      if (closing) break;
    }
    return rc_;
  }

  // Up to and including the next "}" (no nesting).
  uint16_t brace() {
    while (rc_ == 0) {
      if (*s_.p == '\0') return kTokMsgUnmatchedQuote;
      const bool closing = *s_.p == '}';
      take(1);
      if (closing) break;
    }
    return rc_;
  }

  // "?" alone, or "?" followed by a letter and then word characters.
  uint16_t parameter() {
    take(1);
    if (rc_ == 0 && isLetter(at(0))) runWhile(0, [&] { return isWordChar(at(0)); });
    return rc_;
  }

  Scan& s_;
  TokenWriter& w_;
  uint16_t rc_ = 0;
};

bool upperCased(Kind kind) {
  return kind != Kind::kNumber && kind != Kind::kOperator && kind != Kind::kQuoted && kind != Kind::kBrace;
}

}  // namespace

uint16_t tokNextToken(char* token, const char** position, uint16_t flags) {
  Scan s{*position, static_cast<uint16_t>(flags & kTokModeMask)};
  while (utlIsBlank(*s.p)) ++s.p;
  if (*s.p == '\0') {
    token[0] = '\0';
    *position = s.p;
    return 0;
  }
  const Kind kind = classify(s);
  TokenWriter w(token, flags);
  const uint16_t rc = TokenReader(s, w).read(kind);
  if (rc == 0) {
    w.finish(upperCased(kind) && !(flags & kTokKeepCaseFlag));
    *position = s.p;
    return 0;
  }
  if (rc == kTokMsgNoMemory) {
    w.clear();
    if (flags & kTokReturnErrorsFlag) return rc;
    utlRaise(rc);
  }
  w.keepPartialInBuffer();
  // The detail text is copied by the raise; the writer frees a long copy as the stack unwinds.
  if (!(flags & kTokReturnErrorsFlag)) utlRaiseError(rc, w.text());
  return rc;
}

bool tokIsQuote(char c) { return c == '\'' || c == '`' || c == '"'; }
