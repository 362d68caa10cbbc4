// Data transfer: one column of the current row in the transfer form of the driver interface.
//
//   type        form                                                   length
//   C           the field text as stored, trailing blanks kept (ANSI)  field width
//   D           "YYYY-MM-DD 00:00:00.000000"                           26
//   N, F        packed decimal: precision = width (less 1 with         D/2 + 1 bytes
//               decimals), scale = decimals
//   L           16-bit: 0 or 1 (0 to 4 with the logical-codes flag)    2
//   M           the memo text, in pieces                               piece length
//   computed    C text, D as above, L 16-bit, others the result bytes
//
// A value is NULL (length -2) on the blank row of an outer join, for an all-blank C, N or F
// field, a D or L field that begins with a blank, and a computed NULL, undecided or blank date.
#pragma once

#include <cstdint>

struct DbfStatement;

constexpr int32_t kLengthNull = -2;
constexpr int32_t kLengthMore = -1;  // more of the value follows this piece
constexpr uint16_t kDateTimeLength = 26;

// Column (1-based) of the current row: size bytes at most, from byte offset, into buffer; *length
// receives the bytes copied, kLengthMore when bytes remain, kLengthNull for NULL (size 0: only the
// length). Raises 1244, 3950 and the memo file's errors.
// The offset is 32 bits wide: a memo read in pieces goes on past 64 KB.
void selColumnValue(DbfStatement* statement, uint16_t column, uint16_t size, uint32_t offset,
                    void* buffer, int32_t* length);

// Writes "YYYY-MM-DD 00:00:00.000000" for a date's year, month and day.
void selDateTimeText(uint16_t year, uint16_t month, uint16_t day, char* out);
