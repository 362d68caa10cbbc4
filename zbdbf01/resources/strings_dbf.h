// Registers the driver's string table (and the utility library's and the tokenizer's texts) under
// an instance.
#pragma once

#include "platform/kernel/types.h"

void dbfRegisterStrings(win::HINSTANCE instance);
