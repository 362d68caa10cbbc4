// Ending the last use of a table: kept open for reuse (FileOpenCache) or closed.
#pragma once

struct DbfConnection;
struct DbfTable;

// The table's last use ended: it stays open in the connection's list, most recently released
// first, or is closed when more than FileOpenCache unused tables would stay open.
void dbfReleaseTable(DbfConnection* connection, DbfTable* table);
// Whether the file is open in the connection, as a table or as an index file of a table, that a
// statement uses or a transaction's log holds; a table only the cache keeps is closed on the way
// and does not count.
bool dbfIsFileOpen(DbfConnection* connection, const char* fullName);
