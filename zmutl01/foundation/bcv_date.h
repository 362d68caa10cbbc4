// Dates and times of the value conversions: Julian day numbers in the proleptic Gregorian calendar
// (0001-01-01 is day 1721426, 2000-01-01 day 2451545) and the DateTimeText form
// "YYYY-MM-DD HH:MM:SS.ffffff". A date-time as a number is its day number plus the fraction of
// the day; one without a date part has day number 0.
//
// Epoch offset: the exported conversions pass 0. A non-zero offset is subtracted from every day
// number made and added back before a day number is taken apart.
//
// DateTimeText readers stop at a terminator, so a short text is never read past its end, and look
// at no position beyond 25; a non-digit in a numeric field counts as 0.
#pragma once

#include <cstdint>

constexpr int32_t kJulianDayMax = 5373484;  // 9999-12-31

bool bcvIsLeapYear(int32_t year);
int bcvDaysInMonth(int32_t year, int month);  // month 1-12; 0 for any other month

// Day number of a date (year 1-9999, month 1-12; days and months out of range are counted on as
// the formula goes, never read outside a table).
int32_t bcvJulianDay(int32_t year, int month, int day);
// The calendar date of a day number >= 1721426.
void bcvCivilDate(int32_t julianDay, int32_t* year, int* month, int* day);
// 0 Sunday ... 6 Saturday.
inline int bcvWeekday(int32_t julianDay) { return static_cast<int>((int64_t{julianDay} + 1) % 7); }

// Writes "YYYY-MM-DD HH:MM:SS.ffffff" and a terminator (27 bytes). Each field is written with its
// width, kept to that many digits (the year modulo 10000).
void bcvBuildDateText(char* output, int32_t year, int month, int day, int hour, int minute, int second,
                      int32_t microseconds);

// The day number of a DateTimeText's date part: 0 when the year is 0000 or the value has no date
// part (first position not 0).
void bcvDateToLong(int32_t* output, const char* text, uint32_t precisionArg, int32_t epochOffset);
// Day number plus day fraction: seconds x (1/86400) + microseconds x (1/86400000000); the time is
// left out when the value has no time part (first position 0 and last at most 9).
void bcvDateToDouble(double* output, const char* text, uint32_t precisionArg, int32_t epochOffset);

// A day number into a DateTimeText with the time 00:00:00. A day number of 0 or below 1721426 gives
// no date (0000-00-00). The caller checks the range (above 5373484 the year would pass 9999).
void bcvLongToDate(char* output, int32_t dayNumber, int32_t epochOffset);
// A day number with fraction into a DateTimeText. The time is rounded to the nearest microsecond
// and, within the resolution of the double, to the roundest time that gives the same number back,
// so that a date-time converted to a number and back is the same text. False (output untouched)
// when the whole part is not a finite number within -2147483648 .. 5373484 + epochOffset.
bool bcvDoubleToDate(char* output, double number, int32_t epochOffset);
