// Opening the help file of the calling library for a window. Each library's copy finds the file
// name in its own string table and the file in its own module's folder.
#pragma once

#include <cstdint>

#include "platform/kernel/types.h"

// What Windows Help is asked after the context numbers are mapped.
struct UtlHelpRequest {
  uint16_t command;
  uint32_t datum;
};

constexpr uint16_t kUtlHelpContext = 1;
constexpr uint16_t kUtlHelpContents = 3;

// Maps a context number into the ranges the help file has topics for; numbers it has none for ask
// for the contents instead. Commands other than the context command pass unchanged.
UtlHelpRequest utlHelpRequest(uint16_t command, uint32_t datum);

// Opens help for the window: the file named by string fileId of this library, in this library's
// folder, at the mapped request. The second string id is not used.
void utlShowHelp(win::HWND window, uint16_t fileId, uint16_t unusedId, uint16_t command,
                 uint32_t datum);
