// The resources of ZMUTL01: its string tables (one per area), the SQL function lists and the
// export table. The library's start-up registers them all under its instance.
#pragma once

#include <span>

#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

std::span<const win::StringResource> bcvStringTable();
std::span<const win::StringResource> cmgStringTable();
std::span<const win::StringResource> intlStringTable();
std::span<const win::StringResource> mskStringTable();
std::span<const win::StringResource> sqlStringTable();
std::span<const win::CustomResource> cmgFunctionLists();
std::span<const win::ExportEntry> zmutl01Exports();

void zmutl01RegisterResources(win::HINSTANCE instance);
