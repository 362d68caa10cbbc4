// Transactions of a connection: DBCONTEXT begins one (turning transaction mode on), DBTRANSACT
// ends it with a commit, which replays every table's log, or a rollback, which drops the logs.
// A commit writes every table or none: a failure of one leaves them all as they were and names
// each of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DbfConnection;
struct DbfTableUse;

// A failure met while ending a transaction: its message id (0 for a table that a failure of
// another kept from its changes) and text, and the table it concerns (empty when none).
struct DbfTransactFailure {
  uint16_t id;
  std::string text;
  std::string table;
};

void dbfBeginTransaction(DbfConnection* connection);
// Ends the transaction (commit when commit is true). Answers the failures, in table order. A
// rollback with no transaction begun answers the failure kMsgNoTransaction (a warning).
std::vector<DbfTransactFailure> dbfEndTransaction(DbfConnection* connection, bool commit);
// Gives up the record locks of a use that ends (or fails): at once outside a transaction; inside
// one the records it read-locked stay locked until the transaction ends, so that no other program
// changes a row the transaction read or changed before its commit is written.
void dbfReleaseUseLocks(DbfConnection* connection, DbfTableUse* use);
// Drops every table's log without writing it (the connection ends).
void dbfDropLogs(DbfConnection* connection);
