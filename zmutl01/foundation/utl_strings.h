// The texts of the utility library's messages, as a string table that each library linking the
// utility library registers under its own instance (win::RegisterStrings), so that every copy
// finds them in the string table of the library it is part of.
#pragma once

#include <span>

#include "platform/kernel/resource.h"

extern const win::StringResource kUtlStrings[];
std::span<const win::StringResource> utlStringTable();
