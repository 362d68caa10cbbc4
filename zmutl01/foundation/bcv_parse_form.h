// Compiling the national date and time forms (a short date such as "DD\.MM\.YY", a long date, a
// time such as "H:II:SS AM/PM") into the compiled section text of bcv_parse_mask.h, through the
// mask compiler.
#pragma once

#include <cstddef>
#include <cstdint>

// Compiles a date/time pattern for value type 8 and gives its first section's text and flags.
// Stores no error. False when it does not compile, when its first section is not made of date and
// time elements (empty, a number, a G form, J), or when the text would not fit size bytes (text
// and terminator); a text too long is cut to fit, still terminated.
bool bcvCompileForm(const char* pattern, char* text, size_t size, uint16_t* flags);
