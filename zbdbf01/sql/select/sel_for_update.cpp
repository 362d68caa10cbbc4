// FOR UPDATE OF (see sel_for_update.h).
#include "zbdbf01/sql/select/sel_for_update.h"

#include <cstring>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Names are compared exactly with the names the table's header holds.
bool isField(const DbfTable* table, const std::string& name) {
  for (uint16_t f = 0; f < table->fieldCount; ++f) {
    if (std::strncmp(table->fields[f].name, name.c_str(), sizeof table->fields[f].name) == 0) {
      // The comparison stops at the size of the header's name array, so a longer name could match
      // on its first bytes alone; the length test refuses it.
      return name.size() < sizeof table->fields[f].name;
    }
  }
  return false;
}

void checkFieldList(const DbfTable* table, const std::string& list) {
  const char* position = list.c_str();
  SelText text(&position);
  bool named = false;
  for (std::string name(text.next()); !name.empty(); name = text.next()) {
    if (name == ",") continue;
    if (!isField(table, name)) utlRaiseError(kMsgColumnNotFound, name.c_str());
    named = true;
  }
  // A list that is empty or holds nothing but commas names no field and is refused.
  if (!named) utlRaise(kMsgMissingUpdateField);
}

}  // namespace

void selCompileForUpdate(DbfStatement* statement, const std::string& list, uint16_t partFlags) {
  if (statement->tableCount > 1) utlRaise(kMsgJoinInUpdate);
  if (statement->groupText != nullptr) utlRaise(kMsgGroupInUpdate);
  // The flag catches a later member of a UNION, nextPart a statement that already has one
  // following it.
  if ((partFlags & kPartUnionMember) || statement->nextPart != nullptr) utlRaise(kMsgUnionInUpdate);
  if (statement->flags & kStmtDistinct) utlRaise(kMsgDistinctInUpdate);
  // The list "XXX" skips the field check. Otherwise the first table use is the right one to
  // search, as joins were refused above.
  if (list != "XXX") checkFieldList(statement->tableUses->table, list);
  statement->flags |= kStmtForUpdate;
}

void selLockRowsAhead(DbfStatement* statement, DbfTableUse* use) {
  if (use == nullptr || !dbfRecordLocking(use)) return;
  // If positioning or locking raises partway, the read locks of this use are given back; disarming
  // at the end keeps them once every row is locked.
  dbf::OnRaise release([&] { lockReleaseStatement(use, kLockRead); });
  const LockRun run(use->table);
  // Rows are visited from 1 until none is left, which runs the whole result; selExecute therefore
  // resets it afterwards.
  for (uint32_t r = 1; selPositionRow(statement, r, 0) != 0; ++r) lockRecord(use, kLockRead);
  release.disarm();
}
