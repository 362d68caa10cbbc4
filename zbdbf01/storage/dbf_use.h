// The table use: one table of a statement's FROM list as the storage sees it. It points to the
// shared DbfTable of its file, holds the current record in its own buffer, and keeps the state of
// a memo read in pieces, so that two uses of one table never see each other's position. The use
// knows nothing of the statement that owns it; its index fields are filled by the index code.
#pragma once

#include <cstdint>

struct DbfTable;
struct DbfReadBlock;  // records read at once for a scan (dbf_read_block.h)
struct IdxFile;    // an open index file
struct IdxRange;   // an index range with its record list
struct IdxPageBuffer;  // a page of an index on a use's page stack

// Bits of DbfTableUse::selectFlags.
constexpr uint8_t kUseOem = 0x01;
constexpr uint8_t kUseNoMatchYet = 0x10;
constexpr uint8_t kUseOuterOptional = 0x20;
constexpr uint8_t kUseWantDeleted = 0x40;
constexpr uint8_t kUseWantLive = 0x80;

// Bits of DbfTableUse::stateFlags.
constexpr uint8_t kStateDeleted = 0x01;    // the current record is marked deleted
constexpr uint8_t kStateChanged = 0x02;    // the record buffer was changed
constexpr uint8_t kStateRecord3 = 0x04;
constexpr uint8_t kStateRecordLocking = 0x08;
constexpr uint8_t kStateFileLocking = 0x10;
constexpr uint8_t kStateRangeSet = 0x20;
// The buffer holds the record as read from the file while this table held a lock on it (the
// table's recordLockReleases then in lockReleasesAtRead); any other filling of the buffer clears it.
constexpr uint8_t kStateReadUnderLock = 0x40;

// Record numbers with a meaning of their own.
constexpr int32_t kRecordBlankOuterRow = -2;
constexpr int32_t kRecordBeforeFirst = -3;

struct DbfTableUse {
  DbfTableUse* next;
  DbfTableUse* previous;
  uint8_t* recordBuffer;       // recordLength + 2 bytes: the record as the file holds it, 0x1A, 0
  uint8_t selectFlags;         // kUse...
  uint8_t stateFlags;          // kState...
  int32_t currentRecord;
  uint32_t recordLimit;        // highest record to scan, 0 for none
  uint32_t scanPos;
  char* alias;
  DbfTable* table;
  uint16_t useBit;
  DbfReadBlock* readBlock;     // the records this use's scan reads from, or none
  uint32_t lockReleasesAtRead;  // kStateReadUnderLock: the table's lock releases at that read
  // Index state (controlling index, its page stack, tag, range): filled by the index code.
  IdxFile* index;
  uint16_t indexTag;
  uint8_t indexChosen;
  IdxRange* range;
  IdxPageBuffer* pageStack;    // path from the root of the controlling tag, newest first
  // The state of a memo read in pieces: kept here, so that uses of one table reading memos in
  // turn never continue each other's.
  uint32_t memoBlock;          // first block of the memo being read
  uint32_t memoPosition;       // file position of the next unread memo byte
  uint32_t memoRemaining;      // bytes left of a memo whose length is known
  uint32_t memoTextRead;       // text bytes of the memo known so far (its extent as seen)
  uint8_t memoHasRemaining;    // the length is known (FPT, or a DBT memo with a head)
  uint8_t memoPending;         // the memo is a text of the transaction (memoBlock its number)
};
