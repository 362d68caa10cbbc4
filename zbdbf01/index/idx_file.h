// The shared record of an open index file (IdxFile with its tags) and the search state of a
// table use: opening, checking and closing index files, the page cache, key search and walk.
//
// An IdxFile lives in the table's pool, one per file and table, shared by every use of the table
// that opened it (useMask); it stays in the table's list until the table closes. A use's search
// state is its page stack: the page buffers of the path from the root, newest first, each with
// the position of its current entry. Buffers popped off a stack go to the tag's free list with
// their contents, so reading the same page again costs no file read until a writer region is
// released (pages may have changed under another program then).
//
// Invariants: every value read from a file is checked before use (header fields by the
// decoders, page counts and NTX offsets when a page is read, child page numbers against the
// file's extent and the depth of the stack); a check that fails raises the file's "not a valid
// index" message with its name.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/index/idx_format.h"
#include "zbdbf01/index/idx_key.h"
#include "zbdbf01/index/idx_page.h"

struct DbfTable;
struct DbfTableUse;
struct IdxKeyCode;

// Bits of IdxTag::tagFlags.
constexpr uint8_t kTagWriterHeld = 0x01;
constexpr uint8_t kTagDescending = 0x08;
constexpr uint8_t kTagSingleField = 0x10;
constexpr uint8_t kTagBroken = 0x20;      // a change failed in it: no further changes to the table
constexpr uint8_t kTagUnique = 0x40;
constexpr uint8_t kTagReadOnly = 0x80;

// Bit of IdxFile::writerState.
constexpr uint16_t kWriterMdxByteHeld = 0x01;

// The deepest path a search follows: far past any real tree; a deeper one is a damaged file.
constexpr uint16_t kIdxMaxDepth = 40;

struct IdxPageBuffer {
  uint32_t page;            // page number in 512-byte blocks (NTX: byte offset / 512); 0: none
  IdxPageBuffer* next;      // next buffer of the stack or of the free list
  int16_t position;         // current entry, -1 before the first
  uint16_t size;            // page size
  uint32_t generation;      // the tag's generation when the page was read or written
  uint8_t* bytes;           // size bytes (and slack behind)
  std::span<uint8_t> span() { return {bytes, size}; }
};

struct IdxTag {
  uint32_t headerOffset;    // MDX: byte offset of the tag header; 0 otherwise
  uint32_t root;            // page of the root (NTX: byte offset); 0 = empty
  uint16_t keyLength;
  uint16_t entrySize;
  uint16_t maxKeys;
  IdxKeyCode* keyCode;      // compiled key, none when it did not compile
  char* tagName;            // MDX: the tag name; NDX and NTX: the file name
  char keyType;             // C, F (NDX, NTX numbers), N (MDX numbers), D
  uint8_t tagFlags;         // kTag...
  IdxPageBuffer* freePages; // page buffers given back, kept with their contents
  uint16_t decimals;        // NTX numeric keys
  uint32_t blocksTaken;     // MDX: blocks of the tag's pages (tag header value at 4)
  uint32_t generation;      // bumped when cached pages may differ from the file
};

struct IdxFile {
  IdxFile* next;            // next index of the table's list (new files at the head)
  dos::Handle handle;
  uint32_t nextFreePage;    // NDX: page count; MDX: next free block; NTX: first free page
  char* fileName;           // full path
  uint16_t pageSize;        // 512 (NDX) or 1024 (MDX, NTX)
  uint16_t useMask;         // use bits of the uses that have the file open
  uint8_t tagCount;
  uint8_t kind;             // idx::Kind
  uint16_t writerState;     // kWriter...
  uint32_t readerSlot;      // byte locked as this open's reader slot, 0 = none
  IdxTag* tags;             // tagCount entries
  uint32_t pageReads;       // pages read from the file (statistics for tests and benchmarks)
};

inline idx::Kind idxKind(const IdxFile* f) { return static_cast<idx::Kind>(f->kind); }
idx::KeyOrder idxKeyOrder(const IdxFile* f, const IdxTag& tag);

// The message of a damaged or foreign file of this kind: 1211, 1212 or 1260.
uint16_t idxInvalidMessage(const IdxFile* f);
[[noreturn]] void idxRaiseInvalid(const IdxFile* f);

// Warnings an operation leaves for the statement that asked for it; the statement's owner posts
// them on its list (the index code knows no statement).
struct IdxWarning {
  uint16_t id;
  std::string detail;
};
using IdxWarnings = std::vector<IdxWarning>;

// Opens the named index file for the use (or takes the given open handle), or adds the use to an
// index file the table has open already. A tag whose key does not compile becomes read-only with
// warning 1209 in warnings (when given). Raises; a failed open leaves nothing behind.
IdxFile* idxOpen(IdxWarnings* warnings, DbfTableUse* use, const char* fileName, dos::Handle handle);
// Opens a file again that was written anew under its name (a rebuild), with the same access,
// and reads its headers again; its tags and their compiled keys stay.
void idxReopenFile(DbfTableUse* use, IdxFile* file);
// Closes the file, frees its record and unlinks it from the table's list.
void idxCloseFile(DbfTable* table, IdxFile* file);
// Closes every index file of a table (the table is being closed).
void idxCloseTableIndexes(DbfTable* table);
// Whether a table of the list (a connection's open tables) has the index file of that full name open.
bool idxOpenInTables(const DbfTable* tables, const char* fullName);

// The controlling index of the use: file and tag.
IdxTag& idxControllingTag(DbfTableUse* use);
void idxSetControlling(DbfTableUse* use, IdxFile* file, uint16_t tag);

// The page a buffer holds, read through the controlling tag's geometry.
idx::EntryPage idxEntryPage(DbfTableUse* use, IdxPageBuffer* buffer);
idx::NtxPage idxNtxPage(DbfTableUse* use, IdxPageBuffer* buffer);

// Page cache. idxReadPage pushes a buffer holding the page on the use's stack (position 0) and
// checks the page; idxReleasePages pops back to buffer (null: the whole stack).
IdxPageBuffer* idxReadPage(DbfTableUse* use, uint32_t page);
void idxReleasePages(DbfTableUse* use, IdxPageBuffer* buffer);
// A zero-filled buffer of the file's page size, not on any stack (from the tag's free list).
IdxPageBuffer* idxNewBuffer(DbfTableUse* use);
void idxFreeBuffer(DbfTableUse* use, IdxPageBuffer* buffer);
// Writes a buffer at its page number.
void idxWritePage(const IdxFile* file, IdxPageBuffer* buffer);
// Forgets what the tag's free buffers hold (pages are read again from the file).
void idxForgetPages(IdxTag& tag);

// Search and walk on the controlling tag.
int32_t idxSeek(DbfTableUse* use, std::span<const uint8_t> key);
int32_t idxNextKey(DbfTableUse* use);
int16_t idxCompareKey(DbfTableUse* use, std::span<const uint8_t> key);
// The key of the entry at the top of the stack (after idxSeek or idxNextKey found one).
std::span<const uint8_t> idxCurrentKey(DbfTableUse* use);

// Key of the use's current record for the controlling tag, in its stored form.
void idxRecordKey(DbfTableUse* use, uint8_t* key);
// Turns an evaluated value into the stored key form in place.
void idxBuildKey(DbfTableUse* use, uint8_t* key, uint16_t valueLength, char keyType, uint16_t keyLength);
