// Making and ending statements and their table uses (see dbf_statement.h).
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/statement/dbf_table_cache.h"
#include "zbdbf01/sql/txn/transact.h"

#include <algorithm>
#include <string>

#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/sql/select/sel_range.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/sql/statement/dbf_error_list.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zmutl01/foundation/utl_error.h"

// Builds statements, hangs table uses on them and takes both down again. Each statement lies in a
// pool of its own, so its memory goes with one MEMTERM, but locks, open files and use bits belong
// to shared tables and must be given back before that. A named table is opened, guarded by
// dbfUseOpenedTable and attached by dbfAttachTableUse, which claims a bit in the table's mask;
// dbfReleaseTableUse gives the bit back. Failures are raised, and a function holding something
// half made cleans up before the error travels on.
DbfStatement* dbfMakeStatement(DbfConnection* connection, uint16_t kind) {
  MemPool pool = MEMINIT(0);
  if (pool == nullptr) utlRaise(kMsgNotEnoughMemory);
  auto* statement = static_cast<DbfStatement*>(MEMALLOCZ(pool, sizeof(DbfStatement)));
  if (statement == nullptr) {
    MEMTERM(pool);
    utlRaise(kMsgNotEnoughMemory);
  }
  statement->pool = pool;
  statement->connection = connection;
  statement->kind = kind;
  statement->flags = static_cast<uint16_t>(
      kStmtExecutePending | ((connection->flags & kConnAnsiSql) ? kStmtAnsiSql : 0));
  statement->rowCount = -1;
  return statement;
}

void dbfAppendStatement(DbfConnection* connection, DbfStatement* statement) {
  // The count rises only after the array has grown, so a raise leaves it unchanged.
  dbfGrowArray(connection->pool, connection->statements, connection->statementCount + 1u);
  connection->statements[connection->statementCount++] = statement;
}

DbfStatement* dbfNewStatement(DbfConnection* connection, uint16_t kind) {
  DbfStatement* statement = dbfMakeStatement(connection, kind);
  // A statement that could not be listed has no uses or subqueries yet, so ending its pool undoes
  // it completely.
  if (utlCatch([&] { dbfAppendStatement(connection, statement); })) {
    MEMTERM(statement->pool);
    utlReRaise();
  }
  return statement;
}

void dbfEndStatement(DbfStatement* statement) {
  DbfConnection* connection = statement->connection;
  // Comes first, while the statement's uses and pool still exist.
  selEndResults(statement);
  // What the statement made ends with it: the statements of its subqueries and UNION members.
  for (uint16_t i = 0; i < statement->subqueryCount; ++i) {
    if (statement->subqueries[i] != nullptr) dbfEndStatement(statement->subqueries[i]);
  }
  // Each member ends its own nextPart, so this one call takes down the rest of the chain.
  if (statement->nextPart != nullptr) dbfEndStatement(statement->nextPart);
  // Uses end last to first; a failure of one (a lock that cannot be released) does not keep the
  // others or the statement alive.
  while (statement->tableUses != nullptr) {
    DbfTableUse* last = statement->tableUses;
    while (last->next != nullptr) last = last->next;
    // dbfReleaseTableUse unlinks the use before anything in it can raise, so the list shrinks on
    // each pass and the loop ends even when errors are swallowed.
    if (utlCatch([&] { dbfReleaseTableUse(statement, last); })) utlClearPendingError();
  }
  // A statement from dbfMakeStatement alone is not listed, and the search then changes nothing.
  // Otherwise later entries move down in order: A, B, C without B becomes A, C.
  for (uint16_t i = 0; i < connection->statementCount; ++i) {
    if (connection->statements[i] != statement) continue;
    for (uint16_t j = i + 1; j < connection->statementCount; ++j) {
      connection->statements[j - 1] = connection->statements[j];
    }
    --connection->statementCount;
    break;
  }
  // Must be last, because the statement record itself lies in this pool.
  MEMTERM(statement->pool);
}

char* dbfStatementText(DbfStatement* statement, std::string_view text) {
  const auto size = static_cast<uint32_t>(text.size() + 1);
  auto* copy = static_cast<char*>(MEMALLOC(statement->pool, size));
  if (copy == nullptr) utlRaise(kMsgNotEnoughMemory);
  text.copy(copy, text.size());
  copy[text.size()] = '\0';
  return copy;
}

void dbfGrowBlock(MemPool pool, void** block, uint32_t size) {
  // The block is passed by address because resizing may move it; dbfGrowArray stores the resulting
  // pointer back in the typed array.
  if (*block == nullptr) {
    *block = MEMALLOC(pool, size);
    if (*block == nullptr) utlRaise(kMsgNotEnoughMemory);
  } else if (MEMRESIZE(pool, block, size) == 0) {
    utlRaise(kMsgNotEnoughMemory);
  }
}

uint16_t dbfUsePosition(const DbfStatement* statement, const DbfTableUse* use) {
  uint16_t position = 0;
  // A use that is not in the list yields the number of uses: 3 in a list of three, a position for
  // which dbfUseAt returns null.
  for (const DbfTableUse* u = statement->tableUses; u != nullptr && u != use; u = u->next) {
    ++position;
  }
  return position;
}

DbfTableUse* dbfUseAt(const DbfStatement* statement, uint16_t position) {
  DbfTableUse* use = statement->tableUses;
  for (; use != nullptr && position > 0; --position) use = use->next;
  return use;
}

namespace {

// A table whose header counts records its file does not hold is read as far as it goes; the
// statement that uses it is told which table lost what.
void warnIfDamaged(DbfStatement* statement, const DbfTable* table) {
  if (table->headerCount == 0) return;
  const std::string detail = std::string(table->fileName) + " (the header counts " +
                             std::to_string(table->headerCount) + " records, the file holds " +
                             std::to_string(table->recordCount) + ")";
  dbfPostError(statement->connection, statement, kSeverityWarning, kMsgTableShort, detail.c_str());
}

}  // namespace

DbfTableUse* dbfAttachTableUse(DbfStatement* statement, DbfTable* table) {
  uint16_t bit = 0;
  // Takes the lowest free bit: a mask of 0x0005 gives 0x0002. After 0x8000 the shift wraps to 0
  // and ends the loop, so a table carries at most 16 uses at a time.
  for (uint16_t b = 1; b != 0; b = static_cast<uint16_t>(b << 1)) {
    if (!(table->useMask & b)) {
      bit = b;
      break;
    }
  }
  if (bit == 0) utlRaise(kMsgUseCountExceeded);
  auto* use = static_cast<DbfTableUse*>(MEMALLOCZ(statement->pool, sizeof(DbfTableUse)));
  // The two extra bytes hold the 0x1A and the zero placed behind the blank record.
  uint8_t* buffer = static_cast<uint8_t*>(MEMALLOC(statement->pool, table->recordLength + 2u));
  if (use == nullptr || buffer == nullptr) utlRaise(kMsgNotEnoughMemory);
  std::fill(buffer, buffer + table->recordLength, uint8_t{' '});
  buffer[table->recordLength] = 0x1A;
  buffer[table->recordLength + 1] = 0;
  const uint8_t flags = statement->connection->flags;
  use->recordBuffer = buffer;
  use->table = table;
  use->useBit = bit;
  use->currentRecord = kRecordBeforeFirst;
  use->selectFlags = (flags & kConnOem) ? kUseOem : 0;
  // Record locking wins when the connection has both locking flags set.
  use->stateFlags = (flags & kConnRecordLocking) ? kStateRecordLocking
                    : (flags & kConnFileLocking)  ? kStateFileLocking
                                                   : 0;
  // The bit is claimed only after both allocations succeeded. A raise before this point leaves the
  // mask as it was, which dbfUseOpenedTable relies on to tell whether the table is still unused.
  table->useMask |= bit;
  DbfTableUse** link = &statement->tableUses;
  while (*link != nullptr) {
    use->previous = *link;
    link = &(*link)->next;
  }
  *link = use;
  ++statement->tableCount;
  // Posted once the use is linked; the warning goes to the statement's own list and does not stop
  // the attach.
  warnIfDamaged(statement, table);
  return use;
}

DbfTableUse* dbfAddTableUse(DbfStatement* statement, const char* name, bool exclusive) {
  DbfConnection* connection = statement->connection;
  // A connection with file locking opens exclusively even when the caller did not ask for it.
  const DbfOpenMode mode{exclusive || (connection->flags & kConnFileLocking) != 0,
                         (connection->flags & kConnReadOnly) != 0};
  return dbfUseOpenedTable(statement, dbfOpenTable(&connection->tables, name, mode));
}

DbfTableUse* dbfUseOpenedTable(DbfStatement* statement, DbfTable* table) {
  // A table this use was to open is closed again when the use cannot be made.
  dbf::OnRaise close([&] {
    // An empty mask means no other use shares the table; otherwise it stays open for them.
    if (table->useMask == 0) dbfCloseTable(&statement->connection->tables, table);
  });
  DbfTableUse* use = dbfAttachTableUse(statement, table);
  close.disarm();
  return use;
}

void dbfReleaseTableUse(DbfStatement* statement, DbfTableUse* use) {
  DbfTable* table = use->table;
  // The use leaves the statement first, so that a failing release cannot be repeated forever.
  if (use->previous != nullptr) {
    use->previous->next = use->next;
  } else {
    statement->tableUses = use->next;
  }
  if (use->next != nullptr) use->next->previous = use->previous;
  --statement->tableCount;
  // Cleared before dbfReleaseTable below, so that this use no longer counts as a holder of the
  // table.
  table->useMask &= static_cast<uint16_t>(~use->useBit);
  dbf::releaseBlock(use);
  // The error is held back so that the table is released even when a lock or index step fails, and
  // is raised again only afterwards.
  const bool failed = utlCatch([&] {
    dbfReleaseUseLocks(statement->connection, use);
    lockReleaseTableFiles(use);
    selRangeFree(use);
    idxCloseByName(use, nullptr);
  });
  dbfReleaseTable(statement->connection, table);
  if (failed) utlReRaise();
}
