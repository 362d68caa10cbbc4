// Indexes of a FROM list, opened through the index layer (see sel_index.h).
#include "zbdbf01/sql/sel_index.h"

#include <cstring>
#include <string>

#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/sql/dbf_error_list.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// Posts the warnings of an index open on the statement (a tag whose key does not compile).
void postWarnings(DbfStatement* statement, const IdxWarnings& warnings) {
  for (const IdxWarning& w : warnings) {
    dbfPostError(statement->connection, statement, kSeverityWarning, w.id, w.detail.c_str());
  }
}

}  // namespace

void selOpenProductionIndex(DbfStatement* statement, DbfTableUse* use) {
  const std::string table = use->table->fileName;
  const size_t dot = table.rfind('.');
  const size_t slash = table.rfind('\\');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return;
  const std::string mdx = table.substr(0, dot) + ".MDX";
  const bool marked = (use->table->flags & kTableMdx) != 0;
  const bool workCopy = table.size() > dot + 2 && table[dot + 2] == '$';
  if (!marked && (workCopy || utlFileExists(mdx.c_str()) == 0)) return;
  IdxWarnings warnings;
  // A production index that does not open leaves the table readable: a warning, not a failure.
  if (utlCatch([&] { idxOpen(&warnings, use, mdx.c_str(), 0); })) {
    warnings.push_back({utlPendingErrorId(), mdx});
    utlClearPendingError();
  }
  postWarnings(statement, warnings);
}

void selOpenIndexFile(DbfStatement*, DbfTableUse*, const char* fullName) {
  char buffer[kUtlPathSize] = {};
  std::strncpy(buffer, fullName, kUtlPathMax);
  dos::Handle handle = 0;
  const uint16_t error = utlOpenFile(buffer, 0, &handle);
  if (error != 0) utlRaiseError(error, fullName);
  utlCloseFile(handle);
}

void selSetControllingIndex(DbfTableUse*, std::string_view) {}
