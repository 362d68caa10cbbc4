// The builder's six message boxes. Each loads its text from the library's string table (with a
// fallback when the string is missing), adds the message number where the kind of box asks for
// it, and shows a standard message box. Texts are composed whole; only what is shown is cut, at a
// character boundary.
#pragma once

#include <cstdint>
#include <string>

#include "platform/user/window.h"

// Longest message text loaded from the string table, caption, and number-line title.
constexpr size_t kBoxMessageMax = 255;
constexpr size_t kBoxCaptionMax = 39;
constexpr size_t kBoxTitleMax = 75;
// Longest text shown by the error, warning and database-error boxes; the number line is left out
// when it would not fit.
constexpr size_t kBoxShownMax = 558;
// Longest text shown by the yes/no/cancel box.
constexpr size_t kQuestionShownMax = 511;

int bldShowError(win::HWND owner, uint16_t id);
int bldShowWarning(win::HWND owner, uint16_t id, const char* appended);
int bldShowDatabaseError(win::HWND owner, uint16_t id, int32_t nativeCode, const char* driverText);
int bldAskYesNoCancel(win::HWND owner, uint16_t id, const char* appended);
int bldAskYesNo(win::HWND owner, uint16_t id);
int bldShowInfo(win::HWND owner, uint16_t id);

// The value in decimal, "-" first when negative; the number of characters written (the buffer
// holds at least 12 bytes and gets a terminator).
int bldLongToDecimal(char* buffer, int32_t value);

// The text of a string of this library, at most maxChars characters; empty when missing.
std::string bldLoadText(uint16_t id, size_t maxChars);
// The first limit characters of the text, never ending between a CR and its LF.
std::string bldCutShown(std::string text, size_t limit);
