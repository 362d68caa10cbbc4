// The string table of the client library: the C API's messages and the texts of its copies of the
// utility library and the tokenizer, registered under the library's instance when it loads.
#pragma once

#include <span>
#include <vector>

#include "platform/kernel/resource.h"

std::vector<std::span<const win::StringResource>> apiStringTables();
void apiRegisterStrings(win::HINSTANCE instance);
