// What the storage asks of the indexes, which sit above it: the index code fills these slots at
// start-up, and the storage calls them where a table's index files take part (writer regions of
// a change, closing a table). A slot left empty does nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/dos/file.h"

struct DbfTable;
struct DbfTableUse;

// An open index file of a table: its handle and full DOS name.
struct DbfIndexFileRef {
  dos::Handle handle;
  const char* name;
};

struct DbfIndexHooks {
  // Takes the writer regions of the index files of the use's table (of the tags whose keys use
  // the field when field1, the field number + 1, is not 0), re-reading their headers. Raises when
  // a region cannot be had within the lock wait limit.
  void (*lockHeaders)(DbfTableUse* use, uint16_t field1);
  // Releases every writer region of the index files of the use's table.
  void (*releaseHeaders)(DbfTableUse* use);
  // Closes the index files of a table that is being closed.
  void (*closeTable)(DbfTable* table);
  // The open index files of a table.
  std::vector<DbfIndexFileRef> (*filesOf)(const DbfTable* table);
  // The files were put back as they were before a change: headers are read again and cached
  // pages forgotten; reopen when files were put back by rename (the handles hold the new ones).
  void (*reload)(DbfTable* table, bool reopen);
};

void dbfSetIndexHooks(const DbfIndexHooks* hooks);
const DbfIndexHooks& dbfIndexHooks();
