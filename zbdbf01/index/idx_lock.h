// Writer regions of index files: a writer of an NDX file holds bytes 384-447; of an MDX tag the
// 64 bytes from its tag header + 448 and, for the file, byte 511 (which guards the next free
// block); of an NTX file the byte at 1,000,000,000. A region is had only when no reader holds a
// byte of it. Taking one re-reads the headers another writer may have changed and drops the
// cached pages; waiting backs off and gives up with 1512 once the lock wait limit has passed.
#pragma once

#include <cstdint>

struct DbfTableUse;

// Takes the writer regions of every tag of every index file of the use's table not yet held
// (with field1, the field number + 1, only of the tags whose key uses that field).
void idxLockHeaders(DbfTableUse* use, uint16_t field1);
// Releases every writer region held on the index files of the use's table.
void idxReleaseHeaders(DbfTableUse* use);
