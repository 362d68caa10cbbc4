// Catalog pseudo-statements: the data sources, the tables of a connection and the columns of a
// table as an in-memory result read through a statement handle. Each fetch asks the connection
// manager for the next entry.
#pragma once

#include <cstdint>

#include "zblink/api/api_program.h"

constexpr uint16_t kApiCatalogMaxColumns = 7;

struct ApiCatalogColumn {
  uint16_t type;
  int32_t width;
  char* name;   // pool copy
  char* value;  // pool, width bytes
};

struct ApiCatalog {
  uint16_t kind;      // 1 sources, 2 tables, 3 columns
  uint16_t argument;  // of zbSources or zbTables
  uint16_t columnCount;
  bool started;       // the first fetch has asked the manager
  bool ended;         // the list is over, or its connection or manager has gone
  int32_t lastLength; // of the last value read
  char* tableName;    // zbColumns: the table, whole, for the manager
  ApiCatalogColumn columns[kApiCatalogMaxColumns];
};

// True for a sources list of open connections that has begun: the manager's walk then holds a
// connection of the program.
bool apiCatalogWalksConnections(const ApiCatalog& catalog);
// The catalog fetch of zbFetchNext, zbFetchPrev (mode 4) and zbFetchRandom (mode 5).
int16_t apiCatalogFetch(uint16_t slot, int16_t handle, uint16_t mode, int32_t record);
// A value copied as stored into the buffer, or the scratch buffer when null; null on failure.
void* apiCatalogValue(uint16_t slot, int16_t handle, int16_t column, void* buffer);
// Frees the catalog and its columns.
void apiCatalogFree(uint16_t slot, ApiCatalog* catalog);
