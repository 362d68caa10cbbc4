// Indexes of a FROM list, opened through the index layer (see sel_index.h).
#include "zbdbf01/sql/select/sel_index.h"

#include <string>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/sql/statement/dbf_error_list.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// Opens indexes for a table use through the index layer and passes its warnings on to the
// statement. A production index that fails to open becomes a warning, while an index file named in
// the list lets its error go to the caller. The controlling index is then picked by base name
// among the indexes of the use.
void postWarnings(DbfStatement* statement, const IdxWarnings& warnings) {
  for (const IdxWarning& w : warnings) {
    dbfPostError(statement->connection, statement, kSeverityWarning, w.id, w.detail.c_str());
  }
}

// The base name of a file name (no folder, no extension), as the index layer names NDX and NTX
// indexes.
std::string baseName(std::string_view name) {
  const size_t slash = name.find_last_of("\\/:");
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  // Cuts at the first dot after the folder: DATA\CUST.NDX gives CUST.
  return std::string(name.substr(0, name.find('.')));
}

}  // namespace

void selOpenProductionIndex(DbfStatement* statement, DbfTableUse* use, int8_t* looked) {
  const bool marked = (use->table->flags & kTableMdx) != 0;
  // A remembered absence saves the file test, but an index marked in the table's header is tried
  // regardless.
  if (!marked && looked != nullptr && *looked == 0) return;
  const std::string table = use->table->fileName;
  const size_t dot = table.rfind('.');
  const size_t slash = table.rfind('\\');
  // A dot before the last backslash belongs to a folder name, not to an extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string mdx = table.substr(0, dot) + ".MDX";
  const bool workCopy = table.size() > dot + 2 && table[dot + 2] == '$';
  if (!marked) {
    if (workCopy) return;
    // A remembered 0 or 1 is used as it is; -1 or no memory asks the file system.
    const int8_t there = looked != nullptr && *looked >= 0 ? *looked : utlFileExists(mdx.c_str()) != 0;
    if (looked != nullptr) *looked = there;
    if (there == 0) return;
  }
  IdxWarnings warnings;
  if (utlCatch([&] { idxOpen(&warnings, use, mdx.c_str(), 0); })) {
    // The text is fetched and posted before the pending error is cleared.
    const char* text = utlPendingErrorText();
    dbfPostError(statement->connection, statement, kSeverityWarning, utlPendingErrorId(),
                 text != nullptr ? text : mdx.c_str());
    utlClearPendingError();
  }
  postWarnings(statement, warnings);
}

void selOpenIndexFile(DbfStatement* statement, DbfTableUse* use, const char* fullName) {
  IdxWarnings warnings;
  idxOpen(&warnings, use, fullName, 0);
  postWarnings(statement, warnings);
}

void selSetControllingIndex(DbfTableUse* use, std::string_view name) {
  idxSetOrder(use, baseName(name).c_str());
  use->indexChosen = 0;  // by name: ranges keep to this index
}
