// Writer regions of index files: a writer of an NDX file holds bytes 384-447; of an MDX tag the
// 64 bytes from its tag header + 448 and, for the file, byte 511 (which guards the next free
// block); of an NTX file the byte at 1,000,000,000. A region is had only when no reader holds a
// byte of it. Taking one re-reads the headers another writer may have changed and drops the
// cached pages; waiting backs off and gives up with 1512 once the lock wait limit has passed.
//
// A reader walking a tag for a key range holds one byte of that region (NTX: the one byte), so
// that no writer changes the tag between collecting the range and reading its records.
#pragma once

#include <cstdint>
#include <vector>

#include "zbdbf01/storage/dbf_index_hooks.h"

struct DbfTable;
struct DbfTableUse;
struct IdxFile;

// Takes the writer regions of every tag of every index file of the use's table not yet held
// (with field1, the field number + 1, only of the tags whose key uses that field).
void idxLockHeaders(DbfTableUse* use, uint16_t field1);
// Releases every writer region held on the index files of the use's table.
void idxReleaseHeaders(DbfTableUse* use);

// Takes a reader slot of the use's controlling tag and re-reads the tag's root, which another
// writer may have moved; cached pages are dropped. While a writer (or every slot) is held it
// waits, as a writer does, and gives up with 1512. Answers the slot's offset, 0 when this program
// holds the tag's writer region (the root is not re-read then).
uint32_t idxLockReader(DbfTableUse* use);
// Gives a reader slot back (0: none) and drops the tag's cached pages, so that they are read
// again once another writer may have changed them.
void idxReleaseReader(IdxFile* file, uint16_t tagNumber, uint32_t slot);

// The open index files of a table (for its journal).
std::vector<DbfIndexFileRef> idxFilesOf(const DbfTable* table);
// After the table's files were put back as they were: each file's headers read again (or the
// file opened again when it was put back by rename), cached pages forgotten, and no tag left
// marked broken by the change that was undone.
void idxReloadFiles(DbfTable* table, bool reopen);
