// The swap of a work copy: a table written under its work name (X.D$F, with X.D$T for memos)
// takes the place of its target X.DBF through the same replace routine as PACK, so either the old
// or the new table is whole on disk at every moment; the target is never deleted first.
#include <string>
#include <vector>

#include "zbdbf01/sql/options/dbf_options.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_replace.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

std::string withNextToLast(std::string name, char c) {
  name[name.size() - 2] = c;
  return name;
}

std::string withLast(std::string name, char c) {
  name.back() = c;
  return name;
}

std::string mdxOf(const std::string& name) {
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + ".MDX";
}

// A table of the target's name that a statement uses (or a transaction log holds) cannot be
// replaced under it; one only the cache keeps is closed.
void releaseTarget(DbfConnection* connection, const std::string& target) {
  for (DbfTable* t = connection->tables; t != nullptr; t = t->next) {
    if (target != t->fileName) continue;
    if (t->useMask != 0 || (t->openFlags & kOpenHeld)) utlRaiseError(kMsgCannotSaveOpenFile, target.c_str());
    dbfCloseTable(&connection->tables, t);
    return;
  }
}

}  // namespace

void dbfSwapWorkCopy(DbfConnection* connection, DbfStatement* statement) {
  if (statement->tableUses == nullptr) utlRaise(kMsgInvalidParameter);
  DbfTable* copy = statement->tableUses->table;
  const std::string copyName = copy->fileName;
  if (copyName.size() < 2 || copyName[copyName.size() - 2] != '$') {
    utlRaiseError(kMsgBadExtension, copyName.c_str());
  }
  const bool hasMemo = (copy->flags & kTableHasMemo) != 0;
  const std::string copyMemo = hasMemo ? dbfMemoFileName(copy) : std::string();
  const bool anyNames = copy->anyNames != 0;
  // Until the renames begin, a failure drops the work copy; the target is untouched.
  dbf::OnRaise dropCopy([&] {
    dbf::closeFile(copy->memoHandle);
    dbf::closeFile(copy->dbfHandle);
    copy->memoHandle = copy->dbfHandle = 0;
    dbf::deleteFile(copyName.c_str(), anyNames);
    if (hasMemo) dbf::deleteFile(copyMemo.c_str(), anyNames);
  });
  const std::string target = withNextToLast(copyName, 'B');
  // The production index of the target would point at records of the old table.
  if (utlFileExists(mdxOf(copyName).c_str())) utlRaiseError(kMsgInvalidFormat, mdxOf(copyName).c_str());
  releaseTarget(connection, target);
  copy->flags &= static_cast<uint8_t>(~kTableModified);
  dbf::closeFile(copy->memoHandle);
  dbf::closeFile(copy->dbfHandle);
  copy->memoHandle = copy->dbfHandle = 0;
  dropCopy.disarm();
  std::vector<DbfReplacement> files{{target, copyName, withNextToLast(copyName, '~')}};
  if (hasMemo) files.push_back({withLast(target, 'T'), copyMemo, withLast(withNextToLast(copyName, '~'), 'T')});
  if (const uint16_t error = dbfReplaceFiles(files, anyNames)) utlRaiseError(error, target.c_str());
}
