// Compiling the national date and time forms (a short date such as "DD\.MM\.YY", a long date, a
// time such as "H:II:SS AM/PM") into the compiled section text of bcv_parse_mask.h. The mask
// compiler does this when it is linked into the library; otherwise the date-and-time subset below
// does it, which is all the national forms use.
#pragma once

#include <cstddef>
#include <cstdint>

// Compiles the first section of a date/time pattern. False when the pattern holds anything outside
// the date and time elements, separators, spaces, quoted texts and backslash pairs, or when the
// compiled text would not fit size bytes (text and terminator).
bool bcvCompileDatePattern(const char* pattern, char* text, size_t size, uint16_t* flags);

// Compiles a date/time pattern for value type 8 into its first section: through the mask
// compiler when the library holds it, else through bcvCompileDatePattern. Stores no error. False
// when it does not compile.
bool bcvCompileForm(const char* pattern, char* text, size_t size, uint16_t* flags);
