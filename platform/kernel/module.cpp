// Modules: libraries loaded by DOS file name, the program itself, their exports and file names.
// A DOS name "<folder>\NAME.DLL" is the Linux file "<mapped folder>/libname.so". Libraries are
// opened RTLD_NOW | RTLD_LOCAL by absolute path, so two drivers never see each other's symbols.
// A module record is keyed by the resolved path of its file and lives as long as the process;
// a library that asks for its own handle (ModuleOfAddress) during its start-up gets the same
// record that LoadLibrary then returns.
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/dos/file.h"
#include "platform/keyboard/ansi_internal.h"
#include "platform/keyboard/keyboard.h"
#include "platform/kernel/module_private.h"

namespace win {
namespace {

constexpr uintptr_t kErrFileNotFound = 2;
constexpr uintptr_t kErrPathNotFound = 3;
constexpr uintptr_t kErrBadFormat = 11;

struct Registry {
  std::vector<std::unique_ptr<ModuleRec>> records;
  std::unordered_set<const ModuleRec*> valid;
  // Link map -> record with the link map's own name, so that ModuleOfAddress (asked at every
  // message load) needs no path resolution once a module is known.
  std::unordered_map<const void*, std::pair<std::string, ModuleRec*>> byLinkMap;
};

Registry& registry() {
  static Registry r;
  return r;
}

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiUpperChar(c);
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = AnsiLowerChar(c);
  return out;
}

std::string_view baseName(std::string_view path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "libzmutl01.so" -> "ZMUTL01"; any other file: its name without extension, upper case.
std::string moduleName(std::string_view linuxPath) {
  std::string_view file = baseName(linuxPath);
  if (file.size() > 6 && file.starts_with("lib") && file.ends_with(".so")) {
    return upper(file.substr(3, file.size() - 6));
  }
  return upper(file.substr(0, file.find('.')));
}

std::string resolved(const char* path) {
  char buffer[PATH_MAX];
  return realpath(path, buffer) ? std::string(buffer) : std::string(path);
}

void* mainLinkMap() {
  static void* map = [] {
    void* lm = nullptr;
    void* self = dlopen(nullptr, RTLD_NOW);
    if (self) dlinfo(self, RTLD_DI_LINKMAP, &lm);
    return lm;
  }();
  return map;
}

std::string programPath() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

ModuleRec* byPath(const std::string& path) {
  for (auto& r : registry().records) {
    if (r->linuxPath == path) return r.get();
  }
  return nullptr;
}

ModuleRec* recordFor(const std::string& path, const void* linkMap, bool program) {
  ModuleRec* rec = byPath(path);
  if (!rec) {
    auto made = std::make_unique<ModuleRec>();
    made->linuxPath = path;
    made->name = moduleName(path);
    made->program = program;
    rec = made.get();
    registry().valid.insert(rec);
    registry().records.push_back(std::move(made));
  }
  rec->base = linkMap;
  return rec;
}

ModuleRec* checked(HINSTANCE module) {
  return module && registry().valid.count(module) ? module : nullptr;
}

// The link map of the object that holds an address; null when none does.
void* linkMapOf(const void* address) {
  Dl_info info{};
  void* lm = nullptr;
  if (!dladdr1(address, &info, &lm, RTLD_DL_LINKMAP)) return nullptr;
  return lm;
}

bool stillLoaded(const ModuleRec& m) {
  if (m.program || m.usage > 0) return true;
  void* h = dlopen(m.linuxPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return false;
  dlclose(h);
  return true;
}

// dlsym restricted to the module's own object (a handle also sees its dependencies).
FARPROC lookupSymbol(const ModuleRec& m, const std::string& name) {
  void* handle = m.dl;
  bool temporary = false;
  if (!handle) {
    handle = m.program ? dlopen(nullptr, RTLD_NOW) : dlopen(m.linuxPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
    temporary = handle != nullptr;
  }
  if (!handle) return nullptr;
  void* sym = dlsym(handle, name.c_str());
  if (temporary) dlclose(handle);
  if (!sym || linkMapOf(sym) != m.base) return nullptr;
  return reinterpret_cast<FARPROC>(sym);
}

// Splits a DOS module path into its folder (may be empty) and its base name without extension.
void splitDosName(std::string_view dosPath, std::string* folder, std::string* base) {
  size_t cut = dosPath.find_last_of("\\/:");
  std::string_view file = cut == std::string_view::npos ? dosPath : dosPath.substr(cut + 1);
  *folder = cut == std::string_view::npos ? std::string() : std::string(dosPath.substr(0, cut + 1));
  if (folder->size() > 1 && (folder->back() == '\\' || folder->back() == '/') &&
      (*folder)[folder->size() - 2] != ':') {
    folder->pop_back();
  }
  *base = std::string(file.substr(0, file.find('.')));
}

bool isFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

HINSTANCE errorInstance(uintptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

}  // namespace

ModuleRec* KnownModule(HINSTANCE module) { return checked(module); }

void ClearModuleTables(ModuleRec& module) {
  module.exports.clear();
  module.strings.clear();
  module.resources.clear();
}

HINSTANCE LoadLibrary(const char* dosPath) {
  if (!dosPath || !*dosPath) return errorInstance(kErrFileNotFound);
  std::string folder, base;
  splitDosName(dosPath, &folder, &base);
  if (base.empty()) return errorInstance(kErrFileNotFound);
  if (folder.empty()) {
    // A bare name is first the module of that name when one is loaded (as Windows does).
    if (HMODULE loaded = GetModuleHandle(base.c_str()); loaded && !loaded->program) {
      folder = loaded->linuxPath.substr(0, loaded->linuxPath.find_last_of('/'));
      folder = folder.empty() ? "/" : folder;
    } else {
      folder = ".";
    }
  }
  char linuxFolder[PATH_MAX];
  bool linuxAlready = folder.front() == '/';
  if (!linuxAlready && !dos::MapPath(folder.c_str(), linuxFolder, sizeof linuxFolder)) {
    return errorInstance(kErrPathNotFound);
  }
  std::string dir = linuxAlready ? folder : std::string(linuxFolder);
  if (!isFolder(dir)) return errorInstance(kErrPathNotFound);
  std::string file = dir + (dir.ends_with('/') ? "" : "/") + "lib" + lower(base) + ".so";
  if (access(file.c_str(), F_OK) != 0) return errorInstance(kErrFileNotFound);
  std::string path = resolved(file.c_str());
  if (ModuleRec* rec = byPath(path); rec && rec->usage > 0) {
    ++rec->usage;
    return rec;
  }
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return errorInstance(kErrBadFormat);
  void* lm = nullptr;
  dlinfo(handle, RTLD_DI_LINKMAP, &lm);
  ModuleRec* rec = recordFor(path, lm, false);
  rec->dl = handle;
  rec->usage = 1;
  return rec;
}

void FreeLibrary(HINSTANCE module) {
  ModuleRec* m = checked(module);
  if (!m || m->usage <= 0) return;
  if (--m->usage > 0) return;
  dlclose(m->dl);
  m->dl = nullptr;
  // dlclose need not unload; when it did, the registered tables point into unmapped memory.
  if (!stillLoaded(*m)) {
    ClearModuleTables(*m);
    std::erase_if(registry().byLinkMap, [m](const auto& entry) { return entry.second.second == m; });
  }
}

FARPROC GetProcAddress(HINSTANCE module, const char* nameOrOrdinal) {
  ModuleRec* m = checked(module);
  if (!m || !nameOrOrdinal) return nullptr;
  if (IS_INTRESOURCE(nameOrOrdinal)) {
    auto ordinal = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(nameOrOrdinal));
    for (const ExportEntry& e : m->exports) {
      if (ordinal != 0 && e.ordinal == ordinal) return e.proc;
    }
    return nullptr;
  }
  std::string_view name(nameOrOrdinal);
  for (const ExportEntry& e : m->exports) {
    if (e.name && name == e.name) return e.proc;
  }
  if (FARPROC p = lookupSymbol(*m, std::string(name))) return p;
  for (const ExportEntry& e : m->exports) {
    if (e.name && detail::sameTextCaseBlind(name, e.name)) return e.proc;
  }
  return lookupSymbol(*m, upper(name));
}

int GetModuleFileName(HINSTANCE module, char* buffer, int size) {
  ModuleRec* m = module ? checked(module) : GetModuleHandle(nullptr);
  if (!m || !buffer || size <= 0) return 0;
  std::string where = m->linuxPath;
  std::string dosName;
  std::string_view file = baseName(where);
  bool library = !m->program && file.starts_with("lib") && file.ends_with(".so");
  if (library) {
    where = where.substr(0, where.size() - file.size());
    if (where.size() > 1) where.pop_back();
    dosName = m->name + ".DLL";
  }
  char dos[PATH_MAX];
  std::string result;
  if (dos::UnmapPath(where.c_str(), dos, sizeof dos)) {
    result = dos;
  } else {
    result = "C:" + where;  // C: is the root unless the drive table says otherwise
    for (char& c : result) c = c == '/' ? '\\' : c;
  }
  if (library) result += (result.ends_with('\\') ? "" : "\\") + dosName;
  size_t n = std::min(result.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, result.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

HMODULE GetModuleHandle(const char* name) {
  if (!name) {
    static ModuleRec* const self = recordFor(programPath(), mainLinkMap(), true);
    return self;
  }
  std::string folder, base;
  splitDosName(name, &folder, &base);
  std::string wanted = upper(base);
  for (auto& r : registry().records) {
    if (r->name == wanted && stillLoaded(*r)) return r.get();
  }
  if (GetModuleHandle(nullptr)->name == wanted) return GetModuleHandle(nullptr);
  // A library linked in by the program (not through LoadLibrary) gets its record when first asked.
  struct Search {
    std::string file;
    std::string found;
  } search{"lib" + lower(base) + ".so", {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        auto* s = static_cast<Search*>(data);
        if (info->dlpi_name && baseName(info->dlpi_name) == s->file) s->found = info->dlpi_name;
        return s->found.empty() ? 0 : 1;
      },
      &search);
  if (search.found.empty()) return nullptr;
  void* h = dlopen(search.found.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return nullptr;
  void* lm = nullptr;
  dlinfo(h, RTLD_DI_LINKMAP, &lm);
  dlclose(h);
  return recordFor(resolved(search.found.c_str()), lm, false);
}

HINSTANCE ModuleOfAddress(const void* address) {
  Dl_info info{};
  void* lm = nullptr;
  if (!dladdr1(address, &info, &lm, RTLD_DL_LINKMAP) || !lm) return nullptr;
  if (lm == mainLinkMap()) return GetModuleHandle(nullptr);
  const char* path = static_cast<link_map*>(lm)->l_name;
  if (!path || !*path) path = info.dli_fname;
  if (!path || !*path) return nullptr;
  auto& cache = registry().byLinkMap;
  if (auto it = cache.find(lm); it != cache.end() && it->second.first == path) return it->second.second;
  ModuleRec* rec = recordFor(resolved(path), lm, false);
  cache[lm] = {path, rec};
  return rec;
}

void RegisterExports(HINSTANCE module, std::span<const ExportEntry> exports) {
  if (ModuleRec* m = checked(module)) m->exports.assign(exports.begin(), exports.end());
}

int ModuleUsageForTesting(HINSTANCE module) {
  ModuleRec* m = checked(module);
  return m ? m->usage : 0;
}

}  // namespace win
