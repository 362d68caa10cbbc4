// The control layer's string table, registered under the library's instance by its start-up.
#pragma once

#include <span>

#include "platform/kernel/resource.h"

std::span<const win::StringResource> controlStringTable();
