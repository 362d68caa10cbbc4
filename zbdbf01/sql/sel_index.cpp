// Indexes of a FROM list, checked as files until the index layer reads them (see sel_index.h).
#include "zbdbf01/sql/sel_index.h"

#include <string>

#include "zbdbf01/sql/dbf_error_list.h"
#include "zbdbf01/sql/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// 0 when the file opens for reading, else the open's message id.
uint16_t checkOpens(const std::string& name) {
  char buffer[kUtlPathSize] = {};
  if (name.size() > kUtlPathMax) return kUtlMsgCannotOpenFile;
  name.copy(buffer, name.size());
  dos::Handle handle = 0;
  const uint16_t error = utlOpenFile(buffer, 0, &handle);
  if (error == 0) utlCloseFile(handle);
  return error;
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
  if (const uint16_t error = checkOpens(mdx)) {
    dbfPostError(statement->connection, statement, kSeverityWarning, error, mdx.c_str());
  }
}

void selOpenIndexFile(DbfStatement*, DbfTableUse*, const char* fullName) {
  if (const uint16_t error = checkOpens(fullName)) utlRaiseError(error, fullName);
}

void selSetControllingIndex(DbfTableUse*, std::string_view) {}
