// Texts of the SELECT executor's messages, registered with the driver's string table.
#pragma once

#include <span>

#include "platform/kernel/resource.h"

std::span<const win::StringResource> selStringTable();
