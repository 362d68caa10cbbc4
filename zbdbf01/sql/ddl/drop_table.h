// DROP TABLE.
#pragma once

#include "zbdbf01/index/idx_create.h"

// DROP TABLE: the DBF file, then its DBT and MDX files when there are any. The name (extension DBF
// by default) must be a table's (1220 else); the caller has placed it inside its data folder.
// Refused (1226) while a use or a transaction's log holds the table; tables only the cache of open
// files keeps are closed first.
void dbfDropTable(const IdxConnectionInfo& connection, const char* tableName);
