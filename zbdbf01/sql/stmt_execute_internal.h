// Pieces the executors of the changing statements share (stmt_execute*.cpp).
#pragma once

struct DbfConnection;
struct DbfStatement;

// INSERT, UPDATE and DELETE.
void stmtExecuteChange(DbfStatement* statement);
// 1 when the file is open in the connection as a table a statement uses or a transaction's log
// holds; a table only the cache keeps is closed on the way and does not count.
bool dbfIsFileOpen(DbfConnection* connection, const char* fullName);
