// Texts of the SELECT executor's messages, registered with the driver's string table.
#pragma once

#include <span>

#include "platform/win_resource.h"

std::span<const win::StringResource> selStringTable();
