// Transactions of a connection: DBCONTEXT begins one (when transaction mode is on), DBTRANSACT
// ends it with a commit, which replays every table's log, or a rollback, which drops the logs.
// A commit replays every table even when one fails, and names each table that failed: it never
// applies some changes silently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DbfConnection;

// A failure met while ending a transaction: its message id and text, and the table it concerns
// (empty when none).
struct DbfTransactFailure {
  uint16_t id;
  std::string text;
  std::string table;
};

void dbfBeginTransaction(DbfConnection* connection);
// Ends the transaction (commit when commit is true). Answers the failures, in table order. A
// rollback with no transaction begun answers the failure kMsgNoTransaction (a warning).
std::vector<DbfTransactFailure> dbfEndTransaction(DbfConnection* connection, bool commit);
// Drops every table's log without writing it (the connection ends).
void dbfDropLogs(DbfConnection* connection);
