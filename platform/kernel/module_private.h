// The record behind a module handle, shared by the module and resource services. Records live as
// long as the process, so a stale handle never points at freed memory; a library that is really
// unloaded loses its registered tables, which its start-up registers again on the next load.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/kernel/resource.h"

namespace win {

struct ResourceRec {
  ModuleRec* module;
  CustomResource resource;
};

struct ModuleRec {
  std::string linuxPath;   // absolute, resolved
  std::string name;        // upper-case base name ("ZMUTL01"), the key of GetModuleHandle
  const void* base = nullptr;
  void* dl = nullptr;      // our dlopen handle while LoadLibrary references are held
  int usage = 0;           // LoadLibrary references
  bool program = false;    // the executable itself
  std::vector<ExportEntry> exports;
  std::map<uint16_t, const char*> strings;
  std::vector<std::unique_ptr<ResourceRec>> resources;
};

// The record of a handle this registry gave out; null for anything else.
ModuleRec* KnownModule(HINSTANCE module);

// Forgets what a library registered (its tables point into code that is gone).
void ClearModuleTables(ModuleRec& module);

}  // namespace win
