// Table and index names as contained DOS short paths (see sel_file_name.h).
#include "zbdbf01/sql/select/sel_file_name.h"

#include <string>
#include <unordered_map>

#include "platform/dos/file.h"
#include "platform/keyboard/keyboard.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_table.h"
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

namespace {

// selFileName; `linuxFolder`, when given, receives the Linux folder of the file.
SelFileName resolveName(const DbfConnection* connection, std::string_view name, const char* defaultDirectory,
                        const char* extension, std::string* linuxFolder) {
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
  if (linuxFolder != nullptr) {
    const std::string_view path(linuxPath);
    const size_t slash = path.rfind('/');
    *linuxFolder = slash == 0 ? "/" : std::string(path.substr(0, slash));
  }
  return result;
}

// Whether the table is in the connection's open transaction: it is the file it was when the
// transaction took it, with the same files beside it, until the transaction ends, whatever other
// programs do in its folder meanwhile; only this process can make its name lead elsewhere.
bool heldByTransaction(const DbfConnection* connection, const char* path) {
  if (!(connection->modeFlags & kModeInTransaction)) return false;
  const DbfTable* t = dbfFindTable(connection->tables, path);
  return t != nullptr && (t->openFlags & kOpenHeld) && t->pending != nullptr;
}

}  // namespace

struct SelKnownTables {
  struct Known {
    SelTableFile table;
    std::string folder;  // Linux
    dos::FolderMark mark;
  };
  std::unordered_map<std::string, Known> byName;
  SelTableFile unkept;  // the answer for a folder that cannot be marked
};

SelFileName selFileName(const DbfConnection* connection, std::string_view name,
                        const char* defaultDirectory, const char* extension) {
  return resolveName(connection, name, defaultDirectory, extension, nullptr);
}

namespace {

// The names each connection resolved, kept beside the connection rather than in its pool memory
// (which the leak checker does not look into), and gone with the library. Made when the library
// loads, so that it outlives the exit handler that ends the connections at exit.
std::unordered_map<const DbfConnection*, SelKnownTables> gKnownTables;

std::unordered_map<const DbfConnection*, SelKnownTables>& knownTables() { return gKnownTables; }

}  // namespace

SelTableFile* selTableFile(DbfConnection* connection, std::string_view name) {
  // Names kept at most; past it the connection starts again empty.
  constexpr size_t kKeptNames = 64;
  SelKnownTables& known = knownTables()[connection];
  const std::string key(name);
  const auto at = known.byName.find(key);
  if (at != known.byName.end()) {
    const SelKnownTables::Known& kept = at->second;
    if (heldByTransaction(connection, kept.table.file.path) ? kept.mark.generation == dos::NamesGeneration()
                                                            : dos::FolderUnchanged(kept.mark, kept.folder.c_str())) {
      return &at->second.table;
    }
    known.byName.erase(at);
  }
  std::string folder;
  known.unkept = {resolveName(connection, name, nullptr, "DBF", &folder), -1};
  // What is kept is resolved again after its folder is marked: a change made meanwhile moves the mark.
  const dos::FolderMark mark = dos::MarkFolder(folder.c_str());
  if (!mark.marked) return &known.unkept;
  std::string again;
  SelFileName file = resolveName(connection, name, nullptr, "DBF", &again);
  if (again != folder) return &known.unkept;
  if (known.byName.size() >= kKeptNames) known.byName.clear();
  SelKnownTables::Known& kept = known.byName[key];
  kept = {{std::move(file), -1}, std::move(folder), mark};
  return &kept.table;
}

void selForgetTables(DbfConnection* connection) { knownTables().erase(connection); }
