// The client library's export table: every function of its C API by name and ordinal.
#pragma once

#include <span>

#include "platform/kernel/module.h"

std::span<const win::ExportEntry> apiExports();
