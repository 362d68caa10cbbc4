// DROP TABLE (see drop_table.h).
#include "zbdbf01/sql/ddl/drop_table.h"

#include <string>
#include <utility>
#include <vector>

#include "zbdbf01/index/idx_messages.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// A handle closed when its owner goes.
struct HeldOpen {
  explicit HeldOpen(dos::Handle h) : handle(h) {}
  ~HeldOpen() { dbf::closeFile(handle); }
  HeldOpen(HeldOpen&& other) noexcept : handle(other.handle) { other.handle = 0; }
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  HeldOpen& operator=(HeldOpen&&) = delete;
  dos::Handle handle;
};

bool tableOpenIn(const IdxConnectionInfo& connection, const std::string& name) {
  for (const DbfTable* t = *connection.tables; t != nullptr; t = t->next) {
    if (name == t->fileName) return true;
  }
  return false;
}

}  // namespace

void dbfDropTable(const IdxConnectionInfo& connection, const char* tableName) {
  char full[kUtlPathSize];
  dbfBuildFileName(full, nullptr, tableName, "DBF");
  if (full[0] == '\0') utlRaiseError(kUtlMsgCannotOpenFile, tableName);
  const std::string name = full;
  // Only a table: the memo and index files named after it go with it, never another file's.
  if (idxWithExtension(name, "DBF") != name) utlRaiseError(kMsgIdxBadExtension, name.c_str());
  dbfCloseUnusedTables(connection.tables);
  if (tableOpenIn(connection, name)) utlRaiseError(kMsgIdxDeleteOpen, name.c_str());
  if (!utlFileExists(name.c_str())) utlRaiseError(kMsgIdxCannotDelete, name.c_str());
  // Each file is held open exclusively while the files go: one that another connection or program
  // has open (its later writes would go to a deleted file) refuses the drop before anything goes.
  std::vector<std::string> files;
  std::vector<HeldOpen> held;
  for (const char* ext : {"DBF", "DBT", "MDX"}) {
    std::string file = idxWithExtension(name, ext);
    if (std::string(ext) != "DBF" && !utlFileExists(file.c_str())) continue;
    dos::Handle handle = 0;
    if (dbf::openFile(file.c_str(), false, dbf::OpenAccess::kRead, dbf::OpenShare::kExclusive, &handle) != 0) {
      utlRaiseError(kMsgIdxDeleteOpen, name.c_str());
    }
    held.emplace_back(handle);
    files.push_back(std::move(file));
  }
  for (const std::string& file : files) {
    if (dbf::deleteFile(file.c_str(), false) != 0) utlRaiseError(kMsgIdxCannotDelete, file.c_str());
  }
}
