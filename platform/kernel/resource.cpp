// String tables and custom resources, registered by each library under its own module handle.
// A loaded resource is a copy in a global block of its own, so that callers may lock, read and
// free it as a Windows resource, whatever happens to the library afterwards.
#include "platform/kernel/resource.h"

#include <cstring>

#include "platform/keyboard/ansi_internal.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module_private.h"

namespace win {
namespace {

bool sameId(const char* a, const char* b) {
  if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
  return detail::sameTextCaseBlind(a, b);
}

// A string "#123" names the integer id 123, as Windows accepts it.
const char* normalisedId(const char* id) {
  if (IS_INTRESOURCE(id) || id[0] != '#') return id;
  unsigned value = 0;
  for (const char* p = id + 1; *p; ++p) {
    if (*p < '0' || *p > '9' || value > 0xFFFF) return id;
    value = value * 10 + static_cast<unsigned>(*p - '0');
  }
  return value <= 0xFFFF && id[1] ? MAKEINTRESOURCE(static_cast<uint16_t>(value)) : id;
}

ModuleRec* live(HINSTANCE module) { return KnownModule(module); }

}  // namespace

void RegisterStrings(HINSTANCE module, std::span<const StringResource> strings) {
  ModuleRec* m = live(module);
  if (!m) return;
  for (const StringResource& s : strings) m->strings[s.id] = s.text;
}

void RegisterResources(HINSTANCE module, std::span<const CustomResource> resources) {
  ModuleRec* m = live(module);
  if (!m) return;
  for (const CustomResource& r : resources) {
    m->resources.push_back(std::make_unique<ResourceRec>(ResourceRec{m, r}));
  }
}

int LoadString(HINSTANCE module, UINT id, char* buffer, int size) {
  ModuleRec* m = live(module);
  if (!m || !buffer || size <= 0) return 0;
  auto it = m->strings.find(id);
  if (it == m->strings.end() || !it->second) {
    buffer[0] = '\0';
    return 0;
  }
  size_t n = std::min(std::strlen(it->second), static_cast<size_t>(size - 1));
  std::memcpy(buffer, it->second, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HRSRC FindResource(HINSTANCE module, const char* name, const char* type) {
  ModuleRec* m = live(module);
  if (!m || !name || !type) return nullptr;
  name = normalisedId(name);
  type = normalisedId(type);
  for (auto& r : m->resources) {
    if (sameId(normalisedId(r->resource.name), name) && sameId(normalisedId(r->resource.type), type)) {
      return r.get();
    }
  }
  return nullptr;
}

HGLOBAL LoadResource(HINSTANCE module, HRSRC resource) {
  if (!resource || (live(module) && resource->module != module)) return 0;
  const CustomResource& r = resource->resource;
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, r.size);
  if (mem == 0) return 0;
  if (r.size > 0) std::memcpy(GlobalLock(mem), r.data, r.size);
  if (r.size > 0) GlobalUnlock(mem);
  return mem;
}

void* LockResource(HGLOBAL resource) { return GlobalLock(resource); }

BOOL FreeResource(HGLOBAL resource) { return GlobalFree(resource) == 0 ? FALSE : TRUE; }

DWORD SizeofResource(HINSTANCE module, HRSRC resource) {
  if (!resource || (live(module) && resource->module != module)) return 0;
  return resource->resource.size;
}

}  // namespace win
