// Locking of shared table, memo and index files with region locks on the files themselves: no
// lock file, no lock server. The regions are the contract between programs sharing the files:
//
//   file      region                                  taken by                      held
//   DBF       byte 0                                  an exclusive open (FILE)      while open
//   DBF       bytes 0-11                              the table header lock         during a change
//   DBF       flag byte of record n                   the read lock of record n     to statement end
//   DBF       the other recordLength - 1 bytes        the write lock of record n    to statement end
//                                                     and the read lock (see below)
//   DBT, FPT  bytes 0-11                              the memo header lock          during a change
//   NDX       one byte of 384-447 / all 64            a range reader / the writer
//   NDX, MDX  one byte of the per-open slots          each open under RECORD locking
//   MDX       byte 511                                a writer of any tag (never a per-open slot)
//   NTX       the byte at 1,000,000,000               readers and writers, one at a time
//
// A change keeps the headers, the index writer regions and its records' write locks until its
// journal has committed or put the files back: another program writing there before would lose
// its bytes to our rollback.
//
// A read lock holds the rest of the record too (stronger than the flag byte alone): the records a
// statement locks in order then make one run of touching regions, which the system keeps as one
// lock, so that N record locks cost time linear in N.
//
// Locks are exclusive and fail at once, also against this program's own other handles; so each
// table keeps one region lock per record and, in masks, which of its uses hold it. Waiting is
// bounded: a refused header is retried with a growing back-off, and gives up with 1512 once the
// wait limit (dbf_io.h) has passed. A table open exclusively holds byte 0 and shuts every other
// open out: its header lock is then held without a region of its own.
//
// Results, one convention per kind of routine: lockFileRegion answers 0 or a message id (the
// system's answer); the routines that try to take a lock answer true when it is held and false
// when another holder refused it; the finders answer an offset, 0 for none; the routines that wait
// or must succeed, and the releases, answer nothing. Unexpected failures raise.
#pragma once

#include <cstdint>

#include "platform/dos/file.h"

struct DbfTable;
struct DbfTableUse;

// Bytes 0-11 of a DBF or memo file: the header lock covers the head where the record count and
// the next free block live.
constexpr uint32_t kHeaderLockLength = 12;

// Operations of lockFileRegion (the DOS service's codes).
constexpr uint16_t kLockOperationLock = 0;
constexpr uint16_t kLockOperationUnlock = 1;

constexpr uint16_t kLockRead = 1;
constexpr uint16_t kLockWrite = 2;

constexpr uint32_t kNdxWriterOffset = 384;
constexpr uint32_t kIndexSlotLength = 64;
constexpr uint32_t kIndexOpenSlotFirst = 448;
constexpr uint32_t kNdxOpenSlotCount = 64;
constexpr uint32_t kMdxWriterByte = 511;
constexpr uint32_t kMdxOpenSlotCount = 63;  // 448-510: byte 511 is the writer's
constexpr uint32_t kNtxLockOffset = 1000000000;

// 0 or a message id; handle 0 does nothing.
uint16_t lockFileRegion(dos::Handle handle, uint16_t operation, uint32_t offset, uint32_t length);
// True granted, false refused; 1507, 1511, 1514 raised; other failures raise 1512 with " <id>".
bool lockRegion(dos::Handle handle, uint32_t offset, uint32_t length);
// Unlocks; 1507, 1511, 1514 raised, other failures ignored.
void lockReleaseRegion(dos::Handle handle, uint32_t offset, uint32_t length);
// Locks the first free byte of first .. first + count - 1 and answers its offset; 0 when all are
// held.
uint32_t lockFirstFreeByte(dos::Handle handle, uint32_t first, uint32_t count);

// Takes this open's slot byte of an NDX (448-511) or MDX file (448-510: byte 511 is the writers'
// byte and never a slot) and answers its offset; 0 when every slot is taken.
uint32_t lockIndexOpenSlot(dos::Handle handle, bool mdx);

// True held (now or already), false refused.
bool lockDbfHeader(DbfTable* table);
// True held or nothing to lock (no memo fields), false refused. Opens the memo file when needed.
bool lockMemoHeader(DbfTable* table);
// Takes the writer regions of the indexes of the use's table (those whose keys use the field
// when field1 is not 0), waiting for them, through the index hooks (dbf_index_hooks.h).
void lockIndexHeaders(DbfTableUse* use, uint16_t field1);
// DBF header, memo header and all index writer regions, waiting with back-off; raises 1512 when
// the bounded wait ends.
void lockTableFiles(DbfTableUse* use);
// True when the memo header (memo field) and the index writer regions for the field are held;
// false when the memo header was refused (the memo header and index regions are then released).
bool lockForFieldUpdate(DbfTableUse* use, uint16_t field);
void lockReleaseTableFiles(DbfTableUse* use);
void lockReleaseMemoAndIndexes(DbfTableUse* use);
void lockReleaseDbfHeader(DbfTable* table);
void lockReleaseMemoHeader(DbfTable* table);
void lockReleaseIndexHeaders(DbfTableUse* use);

// Record locks of the use's current record: kind 1 read (the flag byte), 2 write (the rest).
// A record held by another holder raises 3961.
void lockRecord(DbfTableUse* use, uint16_t kind);
// The write lock of the current record for work of the table's own connection (the replay of its
// transaction log): a write lock another use of the table holds is joined, not refused, since the
// table's uses all belong to one connection. Other programs' locks raise 3961 as with lockRecord.
void lockRecordJoiningOwnUses(DbfTableUse* use);
// Adds the use to the holders of the current record's entry: true done, false no entry.
bool lockMarkRecord(DbfTableUse* use, uint16_t kind);
// Whether the use holds the current record's lock of the kind.
bool lockHasRecord(const DbfTableUse* use, uint16_t kind);
void lockReleaseRecord(DbfTableUse* use, uint16_t kind);
// Releases all read (1) or write (2) locks of the use.
void lockReleaseStatement(DbfTableUse* use, uint16_t kind);

// While it lives, the record locks taken on the table may also lock the gaps between them (see
// dos::SetLockGapBridging), so that the rows of a statement locked ahead, however scattered, cost
// the system few locks and time linear in their number. Other programs see the gaps between held
// records locked while both sides are held; the driver's own account stays exact.
class LockRun {
 public:
  explicit LockRun(const DbfTable* table);
  ~LockRun();
  LockRun(const LockRun&) = delete;
  LockRun& operator=(const LockRun&) = delete;

 private:
  dos::Handle handle_;
};
// The use ends inside a transaction: the records it read-locked stay locked, held by the
// transaction, until lockReleaseKept; its other locks go. True when the table holds record locks.
bool lockKeepForTransaction(DbfTableUse* use);
// The transaction ended: gives back the record locks kept for it.
void lockReleaseKept(DbfTable* table);

// The library-wide back-off delay of the table header lock, in milliseconds (20 at load).
uint16_t lockBackoffDelay();
void lockSetBackoffDelayForTesting(uint16_t milliseconds);
