// Collation of this library copy: byte order or national order, chosen once per load from the
// language of WIN.INI ([Intl] sLanguage: a value beginning with "en" keeps byte order).
#pragma once

#include <cstdint>
#include <string_view>

// Sets the collation on its first call in a load; later calls do nothing.
void utlInitCollation();
// True when the national order is in force.
bool utlCollationIsNational();
// Test seams: force an order, or forget the setting so that the next utlInitCollation reads it.
void utlSetCollationForTesting(bool national);
void utlResetCollationForTesting();
// 0 when the n bytes are equal; otherwise the national comparison (-1 or 1, or 0 when national
// order finds them alike) of the two texts within those n bytes, each ending at its first zero
// byte or after n bytes. Never reads past n bytes.
int16_t utlMemCompareCollate(const void* a, const void* b, uint16_t n);
// -1, 0 or 1: the common length decides (national or byte order as set); then the rest of the
// longer text counts as equal when it holds only blanks, else the longer text is the greater.
int16_t utlStrCompareBlankPadded(const char* a, const char* b);
// The same over two texts given by their bytes (neither needs a terminator).
int16_t utlCompareBlankPadded(std::string_view a, std::string_view b);
