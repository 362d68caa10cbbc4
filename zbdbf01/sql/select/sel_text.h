// Reading a statement's text one token at a time. Words, keywords and operators are read in the
// SQL-name mode, upper-cased and cut at 79 characters; table and index names in the file-name
// mode, upper-cased but never cut (a name that cannot be a DOS path raises "Token too big"
// instead of opening a file under a shortened name). The text is the compiler's own copy.
#pragma once

#include <string_view>

#include "zmutl01/foundation/tok_token.h"

class SelText {
 public:
  explicit SelText(const char** position) : position_(position) {}
  SelText(const SelText&) = delete;
  SelText& operator=(const SelText&) = delete;

  // The next token (empty at the end of the text); the position moves behind it.
  std::string_view next();
  // The next token without moving.
  std::string_view peek();
  // The next token in the file-name mode, and the same without moving.
  std::string_view fileName();
  std::string_view peekFileName();
  // Whether the next token is `word`; it is consumed when it is.
  bool accept(std::string_view word);

  const char* position() const { return *position_; }
  void moveTo(const char* position) { *position_ = position; }

 private:
  std::string_view read(uint16_t flags, bool move);

  const char** position_;
  TokenBuffer token_ = {};
};

// Whether a token starts a word (a letter, "_" or a Latin-1 letter), as the tokenizer reads one.
bool selIsWordStart(char c);
