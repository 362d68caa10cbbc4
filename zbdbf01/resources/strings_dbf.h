// Registers the driver's string table (and the utility library's and the tokenizer's texts) under
// an instance.
#pragma once

#include "platform/kernel/resource.h"

#include <span>
#include <vector>

// Every table the driver registers, in registration order; one id must mean one text across them.
std::vector<std::span<const win::StringResource>> dbfStringTables();
void dbfRegisterStrings(win::HINSTANCE instance);
