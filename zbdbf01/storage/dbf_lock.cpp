// Region locks of the driver (see dbf_lock.h for the regions and the rules).
#include "zbdbf01/storage/dbf_lock.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel/task.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_index_hooks.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock_entries.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_delay.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"

namespace {

uint16_t gBackoffDelay = 20;

bool isRaisedKind(uint16_t id) {
  return id == kUtlMsgInvalidHandle || id == kUtlMsgNoSharing || id == kUtlMsgShareBuffers;
}

// 1512 with a blank and the failure's id left-aligned in five characters.
[[noreturn]] void raiseUnknownLockFailure(uint16_t id) {
  char detail[7] = " ";
  dbfFormatULong(detail + 1, id, 5, true);
  utlRaiseError(kMsgRegionLocked, detail);
}

// The two regions of record n: its flag byte, and the rest of the record (the body). A read lock
// holds both (so the records a statement reads in order make one run of touching regions, which
// the system keeps as one lock), a write lock the body.
struct RecordRegions {
  uint32_t flag;
  uint32_t body;
  uint32_t bodyLength;  // 0 for a table without fields
};

RecordRegions regionsOf(const DbfTable* table, uint32_t record) {
  const auto offset = static_cast<uint32_t>(dbfRecordOffset(table, record));
  return {offset, offset + 1, table->recordLength - 1u};
}

void unlockFlag(const DbfTable* table, const RecordRegions& r) {
  lockReleaseRegion(table->dbfHandle, r.flag, 1);
}

// The flag byte and the body as one request to the system (they stay two regions): 0 or a
// message id, as lockFileRegion answers.
uint16_t recordPair(const DbfTable* table, const RecordRegions& r, uint16_t operation) {
  if (table->dbfHandle == 0) return 0;
  const uint16_t error = operation == kLockOperationLock
                             ? dos::LockRegionPair(table->dbfHandle, r.flag, 1, r.bodyLength)
                             : dos::UnlockRegionPair(table->dbfHandle, r.flag, 1, r.bodyLength);
  return error == 0 ? 0 : utlDosErrorToMessage(error);
}

void unlockBody(const DbfTable* table, const RecordRegions& r) {
  if (r.bodyLength != 0) lockReleaseRegion(table->dbfHandle, r.body, r.bodyLength);
}

}  // namespace

uint16_t lockFileRegion(dos::Handle handle, uint16_t operation, uint32_t offset,
                        uint32_t length) {
  if (handle == 0) return 0;
  const uint16_t error = utlDosLock(handle, operation, offset, length);
  return error == 0 ? 0 : utlDosErrorToMessage(error);
}

bool lockRegion(dos::Handle handle, uint32_t offset, uint32_t length) {
  const uint16_t id = lockFileRegion(handle, kLockOperationLock, offset, length);
  if (id == 0) return true;
  if (id == kMsgRegionLocked) return false;
  if (isRaisedKind(id)) utlRaise(id);
  raiseUnknownLockFailure(id);
}

void lockReleaseRegion(dos::Handle handle, uint32_t offset, uint32_t length) {
  const uint16_t id = lockFileRegion(handle, kLockOperationUnlock, offset, length);
  if (isRaisedKind(id)) utlRaise(id);
}

uint32_t lockFirstFreeByte(dos::Handle handle, uint32_t first, uint32_t count) {
  for (uint32_t offset = first; offset < first + count; ++offset) {
    if (lockRegion(handle, offset, 1)) return offset;
  }
  return 0;
}

uint32_t lockIndexOpenSlot(dos::Handle handle, bool mdx) {
  return lockFirstFreeByte(handle, kIndexOpenSlotFirst, mdx ? kMdxOpenSlotCount : kNdxOpenSlotCount);
}

namespace {

// The DBF header of a table open exclusively: byte 0, which the exclusive open holds, already
// shuts out every other open, and a region of its own would overlap it.
bool heldByExclusiveOpen(const DbfTable* table, uint8_t flag) {
  return flag == kOpenHeaderLock && (table->openFlags & kOpenExclusive);
}

bool lockHeader(DbfTable* table, dos::Handle handle, uint8_t flag) {
  if (table->openFlags & flag) return true;
  if (!heldByExclusiveOpen(table, flag)) {
    const uint16_t id = lockFileRegion(handle, kLockOperationLock, 0, kHeaderLockLength);
    if (id == kMsgRegionLocked) return false;
    if (isRaisedKind(id)) utlRaise(id);
    if (id != 0) raiseUnknownLockFailure(id);
  }
  table->openFlags |= flag;
  return true;
}

void releaseHeader(DbfTable* table, dos::Handle handle, uint8_t flag) {
  if (!(table->openFlags & flag)) return;
  table->openFlags &= static_cast<uint8_t>(~flag);
  if (flag == kOpenHeaderLock) dbfForgetKnownCount(table);
  if (heldByExclusiveOpen(table, flag)) return;
  const uint16_t id = lockFileRegion(handle, kLockOperationUnlock, 0, kHeaderLockLength);
  if (id == kUtlMsgInvalidHandle || id == kUtlMsgNoSharing) utlRaise(id);
}

}  // namespace

bool lockDbfHeader(DbfTable* table) { return lockHeader(table, table->dbfHandle, kOpenHeaderLock); }

bool lockMemoHeader(DbfTable* table) {
  if (!(table->flags & kTableHasMemo)) return true;
  if (table->openFlags & kOpenMemoLock) return true;
  const dos::Handle handle = dbfOpenMemo(table);
  return lockHeader(table, handle, kOpenMemoLock);
}

void lockIndexHeaders(DbfTableUse* use, uint16_t field1) {
  if (use->table->indexes != nullptr && dbfIndexHooks().lockHeaders != nullptr) {
    dbfIndexHooks().lockHeaders(use, field1);
  }
}

void lockReleaseDbfHeader(DbfTable* table) { releaseHeader(table, table->dbfHandle, kOpenHeaderLock); }
void lockReleaseMemoHeader(DbfTable* table) { releaseHeader(table, table->memoHandle, kOpenMemoLock); }
void lockReleaseIndexHeaders(DbfTableUse* use) {
  if (use->table->indexes != nullptr && dbfIndexHooks().releaseHeaders != nullptr) {
    dbfIndexHooks().releaseHeaders(use);
  }
}

void lockReleaseMemoAndIndexes(DbfTableUse* use) {
  lockReleaseMemoHeader(use->table);
  lockReleaseIndexHeaders(use);
}

void lockReleaseTableFiles(DbfTableUse* use) {
  lockReleaseDbfHeader(use->table);
  lockReleaseMemoAndIndexes(use);
}

namespace {

// The back-off after a refused DBF header: from the second refusal on the delay grows fourfold up
// to 320 ms; a header granted after exactly one refusal divides it by 4.
void growBackoff(uint16_t attempt) {
  if (attempt > 1 && gBackoffDelay < 300) gBackoffDelay = static_cast<uint16_t>(gBackoffDelay * 4);
}
void shrinkBackoff(uint16_t attempt) {
  if (attempt == 2 && gBackoffDelay > 10) gBackoffDelay /= 4;
}

}  // namespace

void lockTableFiles(DbfTableUse* use) {
  DbfTable* table = use->table;
  dbf::OnRaise release([&] { lockReleaseTableFiles(use); });
  const win::DWORD start = win::GetTickCount();
  auto giveUpWhenLate = [&] {
    if (win::GetTickCount() - start >= dbf::lockWaitLimit()) utlRaise(kMsgRegionLocked);
  };
  dbf::BoundedWait memoWait;
  for (uint16_t attempt = 1;;) {
    if (!lockDbfHeader(table)) {
      growBackoff(attempt++);
      giveUpWhenLate();
      utlDelay(gBackoffDelay);
      continue;
    }
    shrinkBackoff(attempt);
    if (!lockMemoHeader(table)) {
      // Waits before the next attempt, which takes the DBF header again: without a pause the
      // header would be taken and given up as fast as the system allows, keeping others out.
      lockReleaseDbfHeader(table);
      giveUpWhenLate();
      if (!memoWait.next()) utlRaise(kMsgRegionLocked);
      continue;
    }
    lockIndexHeaders(use, 0);
    release.disarm();
    return;
  }
}

bool lockForFieldUpdate(DbfTableUse* use, uint16_t field) {
  dbf::OnRaise release([&] { lockReleaseMemoAndIndexes(use); });
  if (use->table->fields[field].type == 'M' && !lockMemoHeader(use->table)) {
    lockReleaseMemoAndIndexes(use);
    release.disarm();
    return false;
  }
  lockIndexHeaders(use, static_cast<uint16_t>(field + 1));
  release.disarm();
  return true;
}

namespace {

// The outcome of taking a record's region: another holder's lock raises 3961.
void checkTaken(uint16_t id) {
  if (id == kMsgRegionLocked) utlRaise(kMsgRecordLocked);
  if (isRaisedKind(id)) utlRaise(id);
  if (id != 0) raiseUnknownLockFailure(id);
}

// Takes one region of a record.
void takeRegion(const DbfTable* table, uint32_t offset, uint32_t length) {
  if (length == 0) return;
  checkTaken(lockFileRegion(table->dbfHandle, kLockOperationLock, offset, length));
}

// Takes the regions of a record that the table does not hold yet: the flag byte for a read lock,
// and the body unless its entry holds it already (both at once when both are wanted). A failure
// keeps nothing.
void takeRecordRegions(const DbfTable* table, uint32_t record, const DbfLockEntry* entry,
                       uint16_t kind) {
  const RecordRegions r = regionsOf(table, record);
  const bool bodyHeld = entry != nullptr && (lockEntryRead(*entry) || entry->writers != 0);
  if (kind == kLockRead && !bodyHeld && r.bodyLength != 0) {
    checkTaken(recordPair(table, r, kLockOperationLock));
    return;
  }
  if (kind == kLockRead) takeRegion(table, r.flag, 1);
  if (bodyHeld) return;
  dbf::OnRaise giveBack([&] {
    if (kind == kLockRead) unlockFlag(table, r);
  });
  takeRegion(table, r.body, r.bodyLength);
  giveBack.disarm();
}

// The regions a record's entry no longer needs once a holder of the kind has gone.
void giveBackRegions(const DbfTable* table, const DbfLockEntry& entry, uint16_t kind) {
  const RecordRegions r = regionsOf(table, entry.record);
  const bool flagGoes = kind == kLockRead && !lockEntryRead(entry);
  const bool bodyGoes = !lockEntryRead(entry) && entry.writers == 0;
  if (flagGoes && bodyGoes && r.bodyLength != 0) {
    const uint16_t id = recordPair(table, r, kLockOperationUnlock);
    if (isRaisedKind(id)) utlRaise(id);
    return;
  }
  if (flagGoes) unlockFlag(table, r);
  if (bodyGoes) unlockBody(table, r);
}

// Clears the use's bit of the kind in the entry; true when the last holder of the kind went.
bool dropHolder(DbfLockEntry& entry, uint16_t kind, uint16_t useBit) {
  uint16_t& holders = kind == kLockWrite ? entry.writers : entry.readers;
  if (!(holders & useBit)) return false;
  holders &= static_cast<uint16_t>(~useBit);
  return holders == 0;
}

}  // namespace

void lockRecord(DbfTableUse* use, uint16_t kind) {
  if (use->stateFlags & kStateDeleted) return;
  DbfTable* table = use->table;
  // A row the transaction appended is in no file yet: no other program can reach it.
  if (dbfPendingAppended(table, use->currentRecord) != 0) return;
  dbfCheckedRecordOffset(table, use->currentRecord);
  const auto record = static_cast<uint32_t>(use->currentRecord);
  const DbfLockEntry* entry = lockEntryFind(table, record);
  // A record's regions are locked once for all uses of the table; writers exclude each other.
  if (kind == kLockRead && entry != nullptr && lockEntryRead(*entry)) {
    lockMarkRecord(use, kind);
    return;
  }
  if (kind == kLockWrite && entry != nullptr && entry->writers != 0) {
    if (!(entry->writers & use->useBit)) utlRaise(kMsgRecordLocked);
    return;
  }
  takeRecordRegions(table, record, entry, kind);
  DbfLockEntry* made = lockEntryMake(table, record);
  (kind == kLockRead ? made->readers : made->writers) |= use->useBit;
  made->takenAt = dbf::nextLockTake(table);
}

void lockRecordJoiningOwnUses(DbfTableUse* use) {
  const DbfLockEntry* entry = lockEntryFind(use->table, static_cast<uint32_t>(use->currentRecord));
  if (!(use->stateFlags & kStateDeleted) && entry != nullptr && entry->writers != 0) {
    lockMarkRecord(use, kLockWrite);
    return;
  }
  lockRecord(use, kLockWrite);
}

bool lockMarkRecord(DbfTableUse* use, uint16_t kind) {
  DbfLockEntry* entry = lockEntryFind(use->table, static_cast<uint32_t>(use->currentRecord));
  if (entry == nullptr) return false;
  (kind == kLockRead ? entry->readers : entry->writers) |= use->useBit;
  return true;
}

bool lockHasRecord(const DbfTableUse* use, uint16_t kind) {
  const DbfLockEntry* entry = lockEntryFind(use->table, static_cast<uint32_t>(use->currentRecord));
  if (entry == nullptr) return false;
  return ((kind == kLockRead ? entry->readers : entry->writers) & use->useBit) != 0;
}

void lockReleaseRecord(DbfTableUse* use, uint16_t kind) {
  DbfTable* table = use->table;
  const auto record = static_cast<uint32_t>(use->currentRecord);
  DbfLockEntry* entry = lockEntryFind(table, record);
  if (entry == nullptr || !dropHolder(*entry, kind, use->useBit)) return;
  const DbfLockEntry left = *entry;
  if (!lockEntryRead(left) && left.writers == 0) lockEntryRemove(table, record);
  giveBackRegions(table, left, kind);
}

namespace {

// Gives back the regions of the entries that lost a holder of the kind, then drops the entries
// nothing holds. The regions go back in record order, with one request to the system per run
// of them the system holds as one lock. Every region is given back even when an unlock fails;
// the first failure is raised afterwards.
void giveBackEach(DbfTable* table, std::vector<DbfLockEntry*>& held, uint16_t kind) {
  std::sort(held.begin(), held.end(),
            [](const DbfLockEntry* a, const DbfLockEntry* b) { return a->record < b->record; });
  std::vector<dos::LockedRegion> regions;
  regions.reserve(held.size() * 2);
  for (const DbfLockEntry* entry : held) {
    const RecordRegions r = regionsOf(table, entry->record);
    const bool flagGoes = kind == kLockRead && !lockEntryRead(*entry);
    const bool bodyGoes = !lockEntryRead(*entry) && entry->writers == 0 && r.bodyLength != 0;
    if (flagGoes) regions.push_back({r.flag, 1});
    if (bodyGoes) regions.push_back({r.body, r.bodyLength});
  }
  lockEntrySweep(table);
  if (table->dbfHandle == 0 || regions.empty()) return;
  const uint16_t error = dos::UnlockRegionsInOrder(table->dbfHandle, regions);
  const uint16_t id = error == 0 ? 0 : utlDosErrorToMessage(error);
  if (isRaisedKind(id)) utlRaise(id);
}

}  // namespace

void lockReleaseStatement(DbfTableUse* use, uint16_t kind) {
  DbfTable* table = use->table;
  if (table == nullptr || table->recordLockCount == 0) return;
  std::vector<DbfLockEntry*> held;
  for (uint32_t i = 0; i < table->recordLockSlots; ++i) {
    DbfLockEntry& entry = table->recordLocks[i];
    if (entry.record != 0 && dropHolder(entry, kind, use->useBit)) held.push_back(&entry);
  }
  giveBackEach(table, held, kind);
}

LockRun::LockRun(const DbfTable* table) : handle_(table->dbfHandle) {
  if (handle_ != 0) dos::SetLockGapBridging(handle_, true);
}
LockRun::~LockRun() {
  if (handle_ != 0) dos::SetLockGapBridging(handle_, false);
}

bool lockKeepForTransaction(DbfTableUse* use) {
  DbfTable* table = use->table;
  if (table == nullptr || table->recordLockCount == 0) return false;
  // A record the use read-locked stays locked by the transaction; a write lock alone (which holds
  // the body without the flag byte) is given back, as the transaction's changes of a record always
  // come with its read lock.
  std::vector<DbfLockEntry*> writeOnly;
  for (uint32_t i = 0; i < table->recordLockSlots; ++i) {
    DbfLockEntry& entry = table->recordLocks[i];
    if (entry.record == 0) continue;
    if (entry.readers & use->useBit) {
      entry.kept = true;
      entry.readers &= static_cast<uint16_t>(~use->useBit);
      entry.writers &= static_cast<uint16_t>(~use->useBit);
    } else if (dropHolder(entry, kLockWrite, use->useBit)) {
      writeOnly.push_back(&entry);
    }
  }
  giveBackEach(table, writeOnly, kLockWrite);
  return table->recordLockCount != 0;
}

void lockReleaseKept(DbfTable* table) {
  if (table->recordLockCount == 0) return;
  std::vector<DbfLockEntry*> kept;
  for (uint32_t i = 0; i < table->recordLockSlots; ++i) {
    DbfLockEntry& entry = table->recordLocks[i];
    if (entry.record == 0 || !entry.kept) continue;
    entry.kept = false;
    kept.push_back(&entry);
  }
  giveBackEach(table, kept, kLockRead);
}

uint16_t lockBackoffDelay() { return gBackoffDelay; }
void lockSetBackoffDelayForTesting(uint16_t milliseconds) { gBackoffDelay = milliseconds; }
