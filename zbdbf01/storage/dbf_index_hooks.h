// What the storage asks of the indexes, which sit above it: the index code fills these slots at
// start-up, and the storage calls them where a table's index files take part (writer regions of
// a change, closing a table). A slot left empty does nothing.
#pragma once

#include <cstdint>

struct DbfTable;
struct DbfTableUse;

struct DbfIndexHooks {
  // Takes the writer regions of the index files of the use's table (of the tags whose keys use
  // the field when field1, the field number + 1, is not 0), re-reading their headers. Raises when
  // a region cannot be had within the lock wait limit.
  void (*lockHeaders)(DbfTableUse* use, uint16_t field1);
  // Releases every writer region of the index files of the use's table.
  void (*releaseHeaders)(DbfTableUse* use);
  // Closes the index files of a table that is being closed.
  void (*closeTable)(DbfTable* table);
};

void dbfSetIndexHooks(const DbfIndexHooks* hooks);
const DbfIndexHooks& dbfIndexHooks();
