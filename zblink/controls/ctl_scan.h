// Text scanners of the controls' small languages: select and table lists, QBE values with quoted
// literals, pButtons ("Label,value;Label,value"), pCheckValues and the grid's lists. Every scanner
// writes into a caller's buffer of a stated size and never past it: a longer token is cut with
// status 2, a longer table name or alias is refused with 31068.
#pragma once

#include <cstddef>
#include <cstdint>

// Modes of vbcScanToken: 0 white space delimits, 1 semicolon or comma, 2 comma or closing
// parenthesis, 3 one character, 4 a quoted string without its quotes; any other value is the
// delimiter character itself.
enum : uint8_t { kScanBlank = 0, kScanSemicolonOrComma = 1, kScanCommaOrParen = 2, kScanOneChar = 3, kScanQuoted = 4 };
// Statuses: a delimiter (or the mode 3/4 end) found, a quote left open, the token cut to the
// maximum, the end of the text reached.
enum : uint16_t { kScanDelimited = 0, kScanOpenQuote = 1, kScanCut = 2, kScanEnd = 3 };

// Reads one token of source from *position into destination (maxLength + 1 bytes), advances
// *position and returns the token's length.
uint16_t vbcScanToken(uint16_t* position, const char* source, char* destination, uint8_t mode, uint16_t maxLength,
                      uint16_t* status);
// One entry (table name, optional alias upper-cased, optional parenthesised part) of a
// comma-separated table list: 0 with *next after its comma, 31020 when no entry is left, 31068 for
// a malformed entry or a name longer than its buffer.
uint16_t vbcParseTableListEntry(const char* text, char* table, size_t tableSize, char* alias, size_t aliasSize,
                                const char** next);
// Items of a comma-separated list (commas inside quotes or parentheses do not count).
uint16_t vbcCountListItems(const char* text);
