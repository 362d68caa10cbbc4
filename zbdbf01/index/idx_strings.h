// Registers the texts of the index code's messages under the driver's instance.
#pragma once

#include <span>

#include "platform/kernel/resource.h"

std::span<const win::StringResource> idxStringTable();
void idxRegisterStrings(win::HINSTANCE instance);
