// Task, clock, environment and string-table services of the utility library. Each library copy
// answers for the library it is linked into: utlLoadString reads that library's string table.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

// Day (1-31), month (1-12), four-digit year, hour (0-23), minute, second.
struct DateTimeParts {
  uint16_t day;
  uint16_t month;
  uint16_t year;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
};

constexpr uint16_t kUtlStringBufferSize = 512;

// The instance handle of the library this copy is linked into.
win::HINSTANCE utlOwnInstance();
// Loads the text of id from this library's string table into a buffer of 512 bytes (at most 511
// characters); returns its length (0 and an empty text when there is none).
uint16_t utlLoadString(char* buffer, uint16_t id);
// The current task handle, returned and stored into *task (when not null).
win::HTASK utlGetCurrentTask(win::HTASK* task);
// Fills the parts from the DOS date and time.
void utlGetDateTime(DateTimeParts* parts);
// The value of a variable of the DOS environment (the character after "NAME="), or null.
const char* utlGetEnv(const char* name);
