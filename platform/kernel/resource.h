// Resources of a module: string tables and custom resources. Each library registers the tables
// of its resources/ folder under its own instance handle when it is loaded.
#pragma once

#include <span>

#include "platform/kernel/types.h"

namespace win {

struct StringResource {
  uint16_t id;
  const char* text;  // ANSI
};

// A custom resource: named type and name (or integer ids through MAKEINTRESOURCE), and its bytes.
struct CustomResource {
  const char* type;
  const char* name;
  const void* data;
  uint32_t size;
};

void RegisterStrings(HINSTANCE module, std::span<const StringResource> strings);
void RegisterResources(HINSTANCE module, std::span<const CustomResource> resources);

// Copies the text of id (at most size - 1 characters) and terminates it; returns the length
// copied, 0 when there is no such string.
int LoadString(HINSTANCE module, UINT id, char* buffer, int size);

// Type and name compare case-blind; integer ids compare as numbers.
HRSRC FindResource(HINSTANCE module, const char* name, const char* type);
// A loaded resource is a copy in a global block of its own; FreeResource frees it (FALSE on
// success, as Windows answers).
HGLOBAL LoadResource(HINSTANCE module, HRSRC resource);
void* LockResource(HGLOBAL resource);
BOOL FreeResource(HGLOBAL resource);
DWORD SizeofResource(HINSTANCE module, HRSRC resource);

}  // namespace win
