// The SQL tokenizer: cuts SQL text, file names, connection-string items and dBASE expressions into
// tokens, one per call. It returns no token kind: callers classify a token by its first character
// (letter, digit, quote, brace, "?", operator character) and its length. Every library links its
// own copy, which raises through that copy's pending error.
//
// TokenBuffer: 80 bytes, a token of at most 79 characters and a terminator. Long form (flag
// kTokLong, for a token of more than 79 characters): the buffer holds the token's first character,
// a terminator, and then (at byte kTokLongPointerOffset) a pointer to a copy of the whole token in
// the null pool, which the caller frees with MEMFREE(nullptr, ...).
#pragma once

#include <cstdint>
#include <cstring>

constexpr int kTokenBufferSize = 80;
constexpr int kTokenMaxLength = 79;
using TokenBuffer = char[kTokenBufferSize];
// Where the long form keeps its pointer (copy it out with memcpy; the buffer need not be aligned).
// With kTokLongFlag a token of at most one character has a null pointer there, so that the two
// forms are told apart by tokLongText.
constexpr int kTokLongPointerOffset = 2;

// The whole token of a call made with kTokLongFlag: the null-pool copy of the long form (the
// caller frees it), or null when the buffer holds the token itself.
inline char* tokLongText(const char* token) {
  if (token[0] == '\0' || token[1] != '\0') return nullptr;
  char* copy = nullptr;
  std::memcpy(&copy, token + kTokLongPointerOffset, sizeof copy);
  return copy;
}

// Flags: the mode in the low 12 bits, then these.
constexpr uint16_t kTokModeMask = 0x0FFF;
constexpr uint16_t kTokKeepCaseFlag = 0x1000;     // no upper-casing of words
constexpr uint16_t kTokReturnErrorsFlag = 0x2000;  // return error ids instead of raising them
constexpr uint16_t kTokLongFlag = 0x4000;          // a token reaching 79 characters goes on in a copy
constexpr uint16_t kTokCutFlag = 0x8000;           // keep its first 78 characters and its last

// Modes (how words are read; every mode shares the other token kinds).
constexpr uint16_t kTokModeSql = 0;        // letters, digits, "_"
constexpr uint16_t kTokModeFileName = 1;   // up to a blank, control character , / ( ; )
constexpr uint16_t kTokModeDbase = 2;      // also "#", "$" and backslash operators in words
constexpr uint16_t kTokModeDotted = 3;     // also dotted words such as .AND.
constexpr uint16_t kTokModeHostVar = 4;    // ":" or a digit starts a word; ":" and "." inside
constexpr uint16_t kTokModeRest = 5;       // a word takes the whole rest of the text
constexpr uint16_t kTokModeDbase2 = 6;     // as 2
// The SQL-name mode in which the manager and the drivers read names and connection-string values.
constexpr uint16_t kTokModeSqlName = kTokModeDbase;

constexpr uint16_t kTokMsgTooBig = 2700;          // "Token too big: "
constexpr uint16_t kTokMsgUnmatchedQuote = 2703;  // "Unmatched quote character: "
constexpr uint16_t kTokMsgNoMemory = 30043;       // "Not enough memory for this command"

// Puts the next token of *position into token and advances *position behind it; an empty token
// when only blanks were left. 0, or with kTokReturnErrorsFlag 2700, 2703 or 30043; without the
// flag these are raised (2700 and 2703 with the token read so far as detail text), so the caller
// must have an error frame. A failure never moves *position; 2700 and 2703 leave the terminated
// partial token in the buffer, 30043 an empty one.
uint16_t tokNextToken(char* token, const char** position, uint16_t flags);

// True for the tokenizer's own quote characters (', " and `), which it pairs in every mode.
bool tokIsQuote(char c);
