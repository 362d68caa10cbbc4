// The SQL tokenizer as the connection manager calls it: the token buffer is 80 bytes.
#pragma once

#include <cstdint>

constexpr uint16_t kCmgTokenSize = 80;

// Reads the next token of the text at *position into token and advances *position. 0, or the
// tokenizer's message id (with flag 0x2000).
uint16_t cmgNextToken(char* token, const char** position, uint16_t flags);
