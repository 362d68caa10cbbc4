// Registers the texts of the index code's messages under the driver's instance.
#pragma once

#include "platform/kernel/types.h"

void idxRegisterStrings(win::HINSTANCE instance);
