// Memory and string routines of the utility library. Texts are ANSI and zero-terminated; byte
// comparisons treat bytes as unsigned; upper-casing is the platform's ANSI upper-casing.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies forward: the areas must not overlap with the destination above the source.
void utlMemMove(void* destination, const void* source, uint16_t count);
// Copies from the last byte backwards: safe for an overlapping move to a higher address.
void utlMemMoveUp(void* destination, const void* source, uint16_t count);
// -1, 0 or 1 by the first differing byte, compared unsigned (memcmp's order).
int16_t utlMemCompare(const void* a, const void* b, uint16_t count);

// -1, 0 or 1 by the sign of a comparison's difference.
inline int16_t utlSign(int difference) { return static_cast<int16_t>((difference > 0) - (difference < 0)); }

// Space, tab, line feed, vertical tab, form feed or carriage return.
inline bool utlIsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

size_t utlStrLen(const char* text);
// Copy and append with the terminator; both return the address of the terminator written.
char* utlStrCpy(char* destination, const char* source);
char* utlStrCat(char* destination, const char* source);
int16_t utlStrCmp(const char* a, const char* b);
// Compares after upper-casing each character.
int16_t utlStrCmpI(const char* a, const char* b);
// 1 when the characters differ after upper-casing, else 0.
int16_t utlCharNotEqualI(char a, char b);
// First occurrence, or null; the terminator counts, so searching for 0 finds it.
const char* utlStrChr(const char* text, char c);
inline char* utlStrChr(char* text, char c) {
  return const_cast<char*>(utlStrChr(static_cast<const char*>(text), c));
}
const char* utlStrStr(const char* text, const char* pattern);
inline char* utlStrStr(char* text, const char* pattern) {
  return const_cast<char*>(utlStrStr(static_cast<const char*>(text), pattern));
}
// Copies at most size - 1 characters and always terminates (size at least 1); returns destination.
char* utlStrCopyN(char* destination, const char* source, uint16_t size);
char* utlStrCopyNHuge(char* destination, const char* source, uint32_t size);
// The separator that sets a detail text (a name, a path, a value) apart from the message before
// it: none when either is empty or the message ends in a blank, a blank after ":" or a full stop,
// else ": ". So "...to a file" and a path read "...to a file: C:\T.DBJ", never run together.
const char* utlDetailSeparator(const char* message, const char* detail);
