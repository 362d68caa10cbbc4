// Texts of the tokenizer's messages, as a string table that each library linking the tokenizer
// registers under its own instance, so that every copy finds them in its own library.
#pragma once

#include <span>

#include "platform/kernel/resource.h"

std::span<const win::StringResource> tokStringTable();
