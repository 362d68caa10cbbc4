// Forming and loading the library files of drivers and of the query builder (drv_library.h).
#include "zmutl01/connmgr/drv_library.h"

#include <cstring>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/module.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// Checks, prefixes and loads a library by its base name, in that order, so that length and
// characters are limited before the name is joined to a folder. With the prefix QX, ZBDBF becomes
// QXDBF and the file QXDBF01.DLL.
constexpr int kPathSize = 512;

bool isAsciiAlnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

}  // namespace

bool cmgValidBaseName(const char* base) {
  if (base == nullptr) return false;
  const size_t n = std::strlen(base);
  if (n < 2 || n > kCmgBaseNameMax) return false;
  for (size_t i = 0; i < n; ++i)
    if (!isAsciiAlnum(base[i])) return false;
  return true;
}

void cmgPrefixBaseName(const CmgContext* ctx, char* base) {
  win::AnsiUpper(base);
  // The length test keeps the second write inside the text; a one-letter prefix replaces only the
  // first letter.
  if (ctx == nullptr || ctx->dllPrefix[0] == '\0' || std::strlen(base) < 2) return;
  base[0] = win::AnsiUpperChar(ctx->dllPrefix[0]);
  if (ctx->dllPrefix[1] != '\0') base[1] = win::AnsiUpperChar(ctx->dllPrefix[1]);
}

void cmgVersionedName(const char* base, char* buffer, uint16_t size) {
  size_t n = std::strlen(base);
  // Three bytes are kept for "01" and the terminator: with size 8, a base of 6 characters is cut
  // to 5.
  if (n + 3 > size) n = size > 3 ? size - 3u : 0;
  std::memcpy(buffer, base, n);
  std::memcpy(buffer + n, "01", 3);
}

win::HINSTANCE cmgLoadLibrary(const char* base) {
  // A prefix may bring in characters of its own: the formed name is checked again.
  if (!cmgValidBaseName(base)) return nullptr;
  char path[kPathSize];
  const int n = win::GetModuleFileName(utlOwnInstance(), path, kPathSize);
  if (n <= 0) return nullptr;
  char* slash = std::strrchr(path, '\\');
  size_t folder = slash != nullptr ? static_cast<size_t>(slash - path) + 1 : 0;
  // The sizeof includes the terminator, so the whole path fits the buffer before anything is
  // appended.
  if (folder + std::strlen(base) + sizeof "01.DLL" > kPathSize) return nullptr;
  std::strcpy(path + folder, base);
  std::strcat(path, "01.DLL");
  win::HINSTANCE lib = win::LoadLibrary(path);
  return win::IsValidInstance(lib) ? lib : nullptr;
}
