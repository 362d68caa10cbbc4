// Fetching SELECT results: DBFETCH moves a statement to a result row in any orientation, running
// the statement's deferred work (subqueries, grouping, the sort of ORDER BY, DISTINCT and UNION
// results) on the first fetch after it was prepared or executed.
#pragma once

#include <cstdint>

struct DbfStatement;

// Moves the statement to a row by the orientation (kFetch... of the driver interface): 0 with
// *fetched 1 on a row, -5 when there is none, 2 when Esc aborted it (work files deleted, nothing
// posted). Any other error is raised after the result was cut short at the last good row.
int16_t selFetch(DbfStatement* statement, uint16_t orientation, int32_t row, int32_t* fetched);
// Runs the deferred work of a SELECT's first fetch. Raises.
void selFirstFetch(DbfStatement* statement);
// Closes and deletes the group and row work files of the statement and all its parts.
void selCloseWorkFiles(DbfStatement* statement);
// Gives back everything the statement's results hold (work files, row map): the statement ends,
// or runs again. Never raises.
void selEndResults(DbfStatement* statement);
// Frees the rows of a column list (DBCOLUMNS).
void selFreeCatalog(DbfStatement* statement);
// The next fetch of the row the SELECT stands on reads its records again (a transaction ended
// and changed them under it).
void selForgetCurrentRow(DbfStatement* statement);
// Makes a SELECT run afresh on its next fetch.
void selResetResults(DbfStatement* statement);
// DBEXECUTE of a SELECT: runs afresh on the next fetch; FOR UPDATE read-locks every row's record
// under record locking. Raises.
void selExecute(DbfStatement* statement);
