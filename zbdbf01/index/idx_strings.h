// Registers the texts of the index code's messages under the driver's instance, and reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/kernel/resource.h"

std::span<const win::StringResource> idxStringTable();
void idxRegisterStrings(win::HINSTANCE instance);
// The text of a message, and its detail (null: none) set apart from it.
std::string idxMessageText(uint16_t id, const char* detail);
