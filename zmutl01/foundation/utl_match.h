// Pattern matching on texts: the wildcard matcher of file-name lists and SQL LIKE, and the search
// for a character outside quoted runs.
#pragma once

#include <cstdint>

// 1 when text matches pattern, else 0. Trailing blanks of both are ignored. With one == 0 the
// single-character wildcard is "?" and letters compare without regard to case; otherwise one is
// the wildcard and characters compare exactly.
int16_t utlWildcardMatch(const char* text, const char* pattern, char many, char one);
// The first c outside runs quoted by q1, q2 or q3 (a run ends at the next same quote), or null.
// c is tested before the quotes, so a quote character can itself be searched for.
const char* utlFindUnquoted(const char* text, char c, char q1, char q2, char q3);
inline char* utlFindUnquoted(char* text, char c, char q1, char q2, char q3) {
  return const_cast<char*>(utlFindUnquoted(static_cast<const char*>(text), c, q1, q2, q3));
}
