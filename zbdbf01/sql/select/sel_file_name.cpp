// Table and index names as contained DOS short paths (see sel_file_name.h).
#include "zbdbf01/sql/select/sel_file_name.h"

#include <cstring>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

constexpr size_t kLinuxPathSize = 4096;

size_t filePart(std::string_view name) {
  const size_t slash = name.rfind('\\');
  if (slash != std::string_view::npos) return slash + 1;
  return name.size() >= 2 && name[1] == ':' ? 2 : 0;
}

// The name with its default folder and extension: a single trailing "." stands for no extension,
// as in every table name.
std::string completed(std::string_view name, const char* defaultDirectory, const char* extension) {
  std::string s(name);
  if (!s.empty() && s.back() == '.' && (s.size() == 1 || s[s.size() - 2] != '.')) s.pop_back();
  if (filePart(s) == 0 && defaultDirectory != nullptr) s.insert(0, defaultDirectory);
  if (s.find('.', filePart(s)) == std::string::npos) s += std::string(".") + extension;
  return s;
}

std::string baseOf(std::string_view path) {
  std::string base(path.substr(filePart(path)));
  base.resize(std::min(base.size(), base.find('.')));
  win::AnsiUpper(base.data());
  return base;
}

[[noreturn]] void refuse(std::string_view name) {
  utlRaiseError(kMsgCannotOpenFile, std::string(name).c_str());
}

}  // namespace

bool selPathInside(std::string_view path, std::string_view folder) {
  if (!path.starts_with(folder)) return false;
  return path.size() == folder.size() || folder == "/" || path[folder.size()] == '/';
}

SelFileName selFileName(const DbfConnection* connection, std::string_view name,
                        const char* defaultDirectory, const char* extension) {
  // File and folder names reach DOS in OEM form.
  std::string oem = completed(name, defaultDirectory, extension);
  win::AnsiToOem(oem.c_str(), oem.data());
  char shortPath[kUtlPathSize];
  if (oem.empty() || dos::GetShortPathName(oem.c_str(), shortPath, sizeof shortPath) != 0) {
    refuse(name);
  }
  char linuxPath[kLinuxPathSize];
  const bool mapped = dos::MapPath(shortPath, linuxPath, sizeof linuxPath);
  win::OemToAnsi(shortPath, shortPath);
  // Outside the data folder the file is as good as missing: the same message, the same detail.
  if (!mapped || (connection->dataDirectory != nullptr &&
                  !selPathInside(linuxPath, connection->dataDirectory))) {
    refuse(shortPath);
  }
  SelFileName result{};
  dbfBuildFileName(result.path, nullptr, shortPath, extension);
  if (result.path[0] == '\0') refuse(name);
  const std::string written = baseOf(completed(name, defaultDirectory, extension));
  if (written != baseOf(result.path)) result.longBase = written;
  return result;
}
