// Text scanners (see ctl_scan.h). White space is the C locale's space class, written out here so
// that no locale decides it.
#include "zblink/controls/ctl_scan.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "zblink/controls/ctl_messages.h"

namespace {

bool isScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool isQuoteChar(char c) { return c == '"' || c == '\''; }

bool endsToken(char c, uint8_t mode) {
  return (mode == kScanBlank && isScanSpace(c)) || static_cast<uint8_t>(c) == mode ||
         (mode == kScanSemicolonOrComma && (c == ';' || c == ',')) || (mode == kScanCommaOrParen && (c == ',' || c == ')'));
}

// One token's scan state: the text, where it stands, what has been copied.
struct TokenScan {
  const char* source;
  uint16_t pos;
  char* out;
  uint16_t length = 0;
  uint16_t max;
  char quote = 0;
  // Copies c; false when the token would pass its maximum (the character is dropped).
  bool copy(char c) {
    if (length >= max) return false;
    out[length++] = c;
    return true;
  }
};

enum class Stop { Plain, ModeEnd, Cut };

Stop scanCharacters(TokenScan& s, uint8_t mode, uint16_t* status) {
  for (;;) {
    const char c = s.source[s.pos];
    if (c == '\0') {
      *status = kScanEnd;
      return Stop::Plain;
    }
    ++s.pos;
    bool copied = true;
    if (s.quote) {
      if (c != s.quote) {
        copied = s.copy(c);
      } else if (s.source[s.pos] == s.quote) {
        ++s.pos;
        copied = s.copy(c);
      } else {
        s.quote = 0;
        if (mode == kScanQuoted) return Stop::ModeEnd;
        copied = s.copy(c);
      }
    } else if (endsToken(c, mode)) {
      return Stop::Plain;
    } else if (isQuoteChar(c)) {
      s.quote = c;
      if (mode != kScanQuoted) copied = s.copy(c);
    } else {
      copied = s.copy(c);
    }
    if (!copied) {
      *status = kScanCut;
      return Stop::Cut;
    }
    if (mode == kScanOneChar) return Stop::ModeEnd;
  }
}

}  // namespace

uint16_t vbcScanToken(uint16_t* position, const char* source, char* destination, uint8_t mode, uint16_t maxLength,
                      uint16_t* status) {
  *status = kScanDelimited;
  TokenScan s{source, *position, destination, 0, maxLength};
  while (isScanSpace(source[s.pos])) ++s.pos;
  if (scanCharacters(s, mode, status) != Stop::ModeEnd) {
    if (s.quote) *status = kScanOpenQuote;
    while (s.length > 0 && isScanSpace(destination[s.length - 1])) --s.length;
  }
  destination[s.length] = '\0';
  *position = s.pos;
  return s.length;
}

namespace {

const char* skipBlanks(const char* p) {
  while (isScanSpace(*p)) ++p;
  return p;
}
bool atEntryEnd(const char* p) { return *p == '\0' || *p == ','; }

// Copies the name up to the next comma, blank or "(" into buffer; null when it does not fit.
const char* copyName(const char* p, char* buffer, size_t size) {
  const size_t n = std::strcspn(p, ", \t\n\v\f\r(");
  if (n >= size) return nullptr;
  std::memcpy(buffer, p, n);
  buffer[n] = '\0';
  return p + n;
}

// Past the parenthesised part that starts at p ("("), or null when it does not close.
const char* skipParenthesised(const char* p) {
  const char* close = std::strchr(p, ')');
  return close ? close + 1 : nullptr;
}

}  // namespace

uint16_t vbcParseTableListEntry(const char* text, char* table, size_t tableSize, char* alias, size_t aliasSize,
                                const char** next) {
  if (aliasSize) alias[0] = '\0';
  if (!text || *skipBlanks(text) == '\0') return kMsgNoMoreEntries;
  const char* p = copyName(skipBlanks(text), table, tableSize);
  if (!p) return kMsgBadTableList;
  p = skipBlanks(p);
  bool parenthesised = false;
  if (*p == '(') {
    if (!(p = skipParenthesised(p))) return kMsgBadTableList;
    parenthesised = true;
  }
  p = skipBlanks(p);
  if (!atEntryEnd(p)) {
    if (!(p = copyName(p, alias, aliasSize))) return kMsgBadTableList;
    win::AnsiUpper(alias);
    p = skipBlanks(p);
    if (!atEntryEnd(p)) {
      if (*p != '(' || parenthesised || !(p = skipParenthesised(p))) return kMsgBadTableList;
      p = skipBlanks(p);
    }
  }
  if (!atEntryEnd(p)) return kMsgBadTableList;
  *next = *p == ',' ? p + 1 : p;
  return 0;
}

uint16_t vbcCountListItems(const char* text) {
  uint16_t count = 1;
  char quote = 0;
  int depth = 0;
  for (const char* p = text; p && *p; ++p) {
    const char c = *p;
    if (quote) {
      if (c == quote && p[1] == quote) {
        ++p;
        continue;
      }
      if (c == quote) quote = 0;
    } else if (isQuoteChar(c)) {
      quote = c;
    }
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && !quote && depth == 0) ++count;
  }
  return count;
}
