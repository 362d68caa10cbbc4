// Sibling libraries. The base name comes from configuration, so it is held to letters and digits:
// a "\" or ".." in it could otherwise reach a library outside this library's folder.
#include "zmutl01/foundation/utl_module.h"

#include <string>
#include <string_view>

#include "platform/kernel/module.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

constexpr size_t kMaxBaseName = 6;  // with "01" the name has at most 8 characters

bool isPlainBaseName(std::string_view base) {
  if (base.empty() || base.size() > kMaxBaseName) return false;
  for (const char c : base) {
    const bool alnum = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

}  // namespace

std::string utlOwnFolder() {
  // A larger buffer than a DOS path, so that a module file name that does not fit is seen, not cut.
  char path[4 * kUtlPathSize] = {};
  const int length = win::GetModuleFileName(utlOwnInstance(), path, sizeof path);
  if (length <= 0 || length > kUtlPathMax) return {};
  char name[9];
  char extension[4];
  utlSplitPath(path, name, extension);
  return path;
}

win::HINSTANCE utlLoadSiblingDll(const char* baseName) {
  if (baseName == nullptr || !isPlainBaseName(baseName)) return nullptr;
  const std::string folder = utlOwnFolder();
  if (folder.empty()) return nullptr;
  const std::string file = folder + baseName + "01.DLL";
  if (file.size() > kUtlPathMax) return nullptr;
  // A missing file is answered by the loader with an error below 32, as the existence check would.
  const win::HINSTANCE module = win::LoadLibrary(file.c_str());
  return win::IsValidInstance(module) ? module : nullptr;
}
