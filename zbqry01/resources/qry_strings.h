// The query builder's string table, registered under the library's instance when it is loaded.
#pragma once

#include <span>

#include "platform/kernel/resource.h"

std::span<const win::StringResource> qryStringTable();
