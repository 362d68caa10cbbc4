// Token reading for the SELECT compiler (see sel_text.h).
#include "zbdbf01/sql/select/sel_text.h"

namespace {

// Every read tokenizes from the caller's position into the one token buffer, and the position is
// stored back only when the read is to move. A returned view therefore lasts only until the next
// read, peeks included.
constexpr uint16_t kWordFlags = kTokModeSqlName | kTokCutFlag;
constexpr uint16_t kFileNameFlags = kTokModeFileName;

}  // namespace

std::string_view SelText::read(uint16_t flags, bool move) {
  const char* position = *position_;
  tokNextToken(token_, &position, flags);
  if (move) *position_ = position;
  return token_;
}

std::string_view SelText::next() { return read(kWordFlags, true); }
std::string_view SelText::peek() { return read(kWordFlags, false); }
std::string_view SelText::fileName() { return read(kFileNameFlags, true); }
std::string_view SelText::peekFileName() { return read(kFileNameFlags, false); }

bool SelText::accept(std::string_view word) {
  if (peek() != word) return false;
  next();
  return true;
}

bool selIsWordStart(char c) {
  const auto u = static_cast<unsigned char>(c);
  // 215 and 247 are the Latin-1 multiplication and division signs, which lie among the letters.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (u >= 192 && u != 215 && u != 247);
}
