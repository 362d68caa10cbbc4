// Making and ending statements and their table uses (see dbf_statement.h).
#include "zbdbf01/sql/dbf_statement.h"

#include <algorithm>

#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

// Makes statements inside a connection and links them to the tables they use. Each statement has
// its own memory pool, which holds the statement itself, its table uses and their record buffers,
// so ending the pool frees them together. A table can be shared by several uses: each takes one
// bit of the table's useMask, and the table may be closed once the mask is zero. dbfAddTableUse
// opens the table and attaches the use; dbfEndStatement releases the uses before it takes the
// statement off the connection's list.
DbfStatement* dbfNewStatement(DbfConnection* connection, uint16_t kind) {
  MemPool pool = MEMINIT(0);
  if (pool == nullptr) utlRaise(kMsgNotEnoughMemory);
  auto* statement = static_cast<DbfStatement*>(MEMALLOCZ(pool, sizeof(DbfStatement)));
  const uint32_t size = (connection->statementCount + 1u) * sizeof(DbfStatement*);
  // The list grows before the count does, so a failure here leaves the connection with its old
  // statements and only the new pool to end.
  if (statement == nullptr || memResize(connection->pool, connection->statements, size) == 0) {
    MEMTERM(pool);
    utlRaise(kMsgNotEnoughMemory);
  }
  statement->pool = pool;
  statement->connection = connection;
  statement->kind = kind;
  statement->flags = static_cast<uint16_t>(
      kStmtExecutePending | ((connection->flags & kConnAnsiSql) ? kStmtAnsiSql : 0));
  statement->rowCount = -1;
  connection->statements[connection->statementCount++] = statement;
  return statement;
}

void dbfEndStatement(DbfStatement* statement) {
  DbfConnection* connection = statement->connection;
  // Uses end last to first; a failure of one (a lock that cannot be released) does not keep the
  // others or the statement alive.
  while (statement->tableUses != nullptr) {
    DbfTableUse* last = statement->tableUses;
    while (last->next != nullptr) last = last->next;
    if (utlCatch([&] { dbfReleaseTableUse(statement, last); })) utlClearPendingError();
  }
  // Later statements move down one place, which keeps the list without gaps and in the order of
  // creation.
  for (uint16_t i = 0; i < connection->statementCount; ++i) {
    if (connection->statements[i] != statement) continue;
    for (uint16_t j = i + 1; j < connection->statementCount; ++j) {
      connection->statements[j - 1] = connection->statements[j];
    }
    --connection->statementCount;
    break;
  }
  // The statement lives in this pool, so nothing may touch it afterwards.
  MEMTERM(statement->pool);
}

DbfTableUse* dbfAttachTableUse(DbfStatement* statement, DbfTable* table) {
  uint16_t bit = 0;
  // Finds the lowest free bit: a useMask of 0x0005 gives 0x0002. After 0x8000 the shift yields 0
  // and ends the loop, so a table has at most 16 uses.
  for (uint16_t b = 1; b != 0; b = static_cast<uint16_t>(b << 1)) {
    if (!(table->useMask & b)) {
      bit = b;
      break;
    }
  }
  if (bit == 0) utlRaise(kMsgUseCountExceeded);
  auto* use = static_cast<DbfTableUse*>(MEMALLOCZ(statement->pool, sizeof(DbfTableUse)));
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
  // Record locking takes precedence when the connection has both flags.
  use->stateFlags = (flags & kConnRecordLocking) ? kStateRecordLocking
                    : (flags & kConnFileLocking)  ? kStateFileLocking
                                                   : 0;
  // The bit is taken and the use linked only after both allocations succeeded, so a raise above
  // leaves the table and the statement's list as they were.
  table->useMask |= bit;
  DbfTableUse** link = &statement->tableUses;
  while (*link != nullptr) {
    use->previous = *link;
    link = &(*link)->next;
  }
  *link = use;
  ++statement->tableCount;
  return use;
}

DbfTableUse* dbfAddTableUse(DbfStatement* statement, const char* name, bool exclusive) {
  DbfConnection* connection = statement->connection;
  // A connection with file locking opens its tables exclusively even when the caller does not ask
  // for it.
  const DbfOpenMode mode{exclusive || (connection->flags & kConnFileLocking) != 0,
                         (connection->flags & kConnReadOnly) != 0};
  DbfTable* table = dbfOpenTable(&connection->tables, name, mode);
  // A table this use was to open is closed again when the use cannot be made.
  dbf::OnRaise close([&] {
    if (table->useMask == 0) dbfCloseTable(&connection->tables, table);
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
  table->useMask &= static_cast<uint16_t>(~use->useBit);
  dbf::releaseBlock(use);
  // A failure is held back here so that the table can still be closed below, and is raised again
  // at the end.
  const bool failed = utlCatch([&] {
    lockReleaseStatement(use, kLockWrite);
    lockReleaseStatement(use, kLockRead);
    lockReleaseTableFiles(use);
    idxCloseByName(use, nullptr);
  });
  // A table marked kOpenHeld stays open even without a use.
  if (table->useMask == 0 && !(table->openFlags & kOpenHeld)) {
    dbfCloseTable(&statement->connection->tables, table);
  }
  if (failed) utlReRaise();
}
