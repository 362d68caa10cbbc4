// Linux paths to DOS paths through the platform's drive mapping and its long-name aliases.
#include "examples/zbsql/dos_path.h"

#include <unistd.h>

#include <climits>

#include "platform/dos/file.h"

namespace zbsql {

std::string dosPathOf(const std::string& path) {
  if (path.empty()) return {};
  char cwd[PATH_MAX];
  const std::string full = path[0] == '/' || getcwd(cwd, sizeof cwd) == nullptr ? path : std::string(cwd) + "/" + path;
  char dos[PATH_MAX];
  char shortPath[PATH_MAX];
  if (!dos::UnmapPath(full.c_str(), dos, sizeof dos) || dos::GetShortPathName(dos, shortPath, sizeof shortPath) != 0) {
    return {};
  }
  return shortPath;
}

}  // namespace zbsql
