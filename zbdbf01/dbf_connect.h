// DBCONNECT and DBCLOSE of the dBASE driver: the settings a connection is made with ("ZBX.INI"
// and the connection string), ending a connection, and the library's start-up. The connection
// record itself is in sql/statement/dbf_connection.h.
#pragma once

#include <cstdint>

#include "zbdbf01/sql/statement/dbf_connection.h"

// The connection's settings from the profile section and the connection string (the string's
// items win). Exposed for tests; DBCONNECT uses it.
struct DbfSettings {
  bool oem = false;
  bool ansiSql = true;
  uint8_t locking = kConnRecordLocking;
  int32_t fileOpenCache = -1;  // -1: absent
};
DbfSettings dbfReadSettings(const char* connectString, int16_t length);

// Ends a connection's statements, work file, tables and pool (DBCLOSE without the handle check).
void dbfCloseConnection(DbfConnection* connection);

// Library start-up: records the instance, registers the string table and the export table.
// Runs once when the library is loaded; safe to call again.
void dbfLibraryStart();
