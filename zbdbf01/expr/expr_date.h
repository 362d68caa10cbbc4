// Numbers, dates and sort keys of the expression engine. Every number and every date is an 8-byte
// IEEE double; a date is its julian day number over the Gregorian calendar extended backwards
// (1 January of year 1 is 1721426, 1 January 2000 is 2451545) and the double 1e100 is the null
// date. The key form of a double is 8 bytes, most significant first, whose unsigned byte order is
// the numeric order.
//
// Day counts use the cumulative month table of a leap year: the days before month m are
// 30 (m - 1) + c(m), c = 0 1 0 1 1 2 2 3 4 4 5 5 and 6 after December. No routine here indexes
// that table with a month outside 1 to 12: a date that is not a calendar date (from a record, a
// literal or arithmetic) becomes the null date instead.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

constexpr double kNullDate = 1e100;

// Date order codes of date texts (exprJulianToDateText adds 10 for a four-digit year).
constexpr uint16_t kDateOrderMdy = 0;
constexpr uint16_t kDateOrderDmy = 1;
constexpr uint16_t kDateOrderYmd = 2;
constexpr uint16_t kDateFourDigitYear = 10;

// Decimal text to a double: blanks, a sign, digits with "." or "," as the point, no exponent.
// Never fails; stops at the first character it cannot use. The digits are gathered in groups of
// four and scaled by multiplications, so "3.14159" gives 3.1415900000000003 as stored values
// always have.
double exprTextToDouble(const char* text);
// The same over the characters [text, end).
double exprTextToDouble(const char* text, const char* end);

// The same text read to the nearest double, as SQL compares numbers: "51.4" and "51.40" are one
// value here, where the grouped reading above (which index keys keep) may give two.
double exprTextToNearest(const char* text, const char* end);

// The digits of a number text as exprTextToDouble gathers them, for readers that scanned them
// themselves: their integer value (the digits without the point), how many there are, and how
// many follow the point.
struct ExprDigits {
  uint64_t value = 0;
  int digits = 0;
  int fraction = 0;
  bool negative = false;

  void add(unsigned digit) {
    value = value * 10 + digit;
    ++digits;
  }
};
constexpr int kExprExactDigits = 15;  // up to here a double holds the digits' value exactly
// The value exprTextToDouble gives for such digits (at most kExprExactDigits of them).
double exprDigitsToDouble(const ExprDigits& digits);
// The nearest double to such digits (at most kExprExactDigits of them).
double exprDigitsToNearest(const ExprDigits& digits);

// A date text of three numbers in the order given, parted by separator, to a julian day; all three
// numbers 0 give the null date, a year below 100 is in the 1900s, a text of two numbers takes the
// current year. Raises 3940 (a stray character), 3941 (month), 3942 (day), with the text.
double exprDateTextToJulian(const char* text, uint16_t order, char separator);
// Writes the date as text in the order format % 10, with a four-digit year when format >= 10,
// two-digit fields otherwise (each field keeps its width: the year modulo 10000 or 100), and a NUL
// (at most 11 bytes); the null date writes blanks.
void exprJulianToDateText(double julian, uint16_t format, char separator, char* out);

// The julian day of a date (day 0, or a month outside 1 to 12, gives the null date).
double exprYmdToJulian(uint16_t year, uint16_t month, uint16_t day);
// The calendar date of a julian day: 0, 0, 0 for the null date and for a value outside the years
// 1 to 65535 (nothing there is a date of these routines).
void exprJulianToYmd(double julian, uint16_t* year, uint16_t* month, uint16_t* day);
// The julian day of a DBF date field's eight characters YYYYMMDD: the null date for a blank first
// character and for text that is no calendar date (checked by the storage's date decoder).
double exprDbfDateToJulian(const char* field);

// A double's 8 bytes into their key form in place (bytes that compare as the numbers do), and
// back. Inline: sort keys are built from it for every row.
inline void exprDoubleToKey(uint8_t* value) {
  uint64_t bits;
  std::memcpy(&bits, value, 8);
  bits = (bits >> 63) ? ~bits : bits | (uint64_t{1} << 63);
  // Stored at once, most significant byte first: a load of the key right after finds it whole.
  if constexpr (std::endian::native == std::endian::little) bits = __builtin_bswap64(bits);
  std::memcpy(value, &bits, 8);
}
void exprKeyToDouble(uint8_t* key);

// The double nearest to the number rounded to 15 significant digits: computed numbers that print
// alike (a dBASE number is decimal) become one value where values are compared as keys.
double exprRound15(double value);
