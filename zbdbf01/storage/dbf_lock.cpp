// Region locks of the driver (see dbf_lock.h for the regions and the rules).
#include "zbdbf01/storage/dbf_lock.h"

#include <cstring>

#include "platform/win_task.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/utl_delay.h"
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

DbfLockEntry* findEntry(const DbfTable* table, uint32_t record) {
  for (uint32_t i = 0; i < table->recordLockCount; ++i) {
    if (table->recordLocks[i]->record == record) return table->recordLocks[i];
  }
  return nullptr;
}

DbfLockEntry* appendEntry(DbfTable* table, uint32_t record) {
  auto* entry = static_cast<DbfLockEntry*>(MEMALLOCZ(table->pool, sizeof(DbfLockEntry)));
  if (entry == nullptr) utlRaise(kMsgNotEnoughMemory);
  const uint32_t size = (table->recordLockCount + 1) * sizeof(DbfLockEntry*);
  if (table->recordLocks == nullptr) {
    table->recordLocks = static_cast<DbfLockEntry**>(MEMALLOC(table->pool, size));
    if (table->recordLocks == nullptr) {
      MEMFREE(table->pool, entry);
      utlRaise(kMsgNotEnoughMemory);
    }
  } else if (memResize(table->pool, table->recordLocks, size) == 0) {
    MEMFREE(table->pool, entry);
    utlRaise(kMsgNotEnoughMemory);
  }
  entry->record = record;
  table->recordLocks[table->recordLockCount++] = entry;
  return entry;
}

void freeAllEntries(DbfTable* table) {
  for (uint32_t i = 0; i < table->recordLockCount; ++i) MEMFREE(table->pool, table->recordLocks[i]);
  MEMFREE(table->pool, table->recordLocks);
  table->recordLocks = nullptr;
  table->recordLockCount = 0;
}

struct RecordRegion {
  uint32_t offset;
  uint32_t length;
};

RecordRegion regionOf(const DbfTable* table, uint32_t record, uint16_t kind) {
  const uint32_t base = dbfRecordOffset(table, record);
  if (kind == kLockRead) return {base, 1};
  return {base + 1, static_cast<uint32_t>(table->recordLength - 1)};
}

void unlockChecked(dos::Handle handle, uint32_t offset, uint32_t length) {
  if (length == 0) return;
  lockReleaseRegion(handle, offset, length);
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

void lockIndexHeaders(DbfTableUse* /*use*/, uint16_t /*field1*/) {
  // Index files join the table's list when indexes are opened; until then no writer region exists.
}

void lockReleaseDbfHeader(DbfTable* table) { releaseHeader(table, table->dbfHandle, kOpenHeaderLock); }
void lockReleaseMemoHeader(DbfTable* table) { releaseHeader(table, table->memoHandle, kOpenMemoLock); }
void lockReleaseIndexHeaders(DbfTableUse* /*use*/) {}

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
  for (uint16_t attempt = 1;;) {
    if (!lockDbfHeader(table)) {
      growBackoff(attempt++);
      giveUpWhenLate();
      utlDelay(gBackoffDelay);
      continue;
    }
    shrinkBackoff(attempt);
    if (!lockMemoHeader(table)) {
      lockReleaseDbfHeader(table);
      giveUpWhenLate();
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

void lockRecord(DbfTableUse* use, uint16_t kind) {
  if (use->stateFlags & kStateDeleted) return;
  DbfTable* table = use->table;
  const auto record = static_cast<uint32_t>(use->currentRecord);
  DbfLockEntry* entry = findEntry(table, record);
  // The flag byte is locked once for all uses of the table that read the record.
  if (kind == kLockRead && entry != nullptr && entry->readers != 0) {
    entry->readers |= use->useBit;
    return;
  }
  if (kind == kLockWrite && entry != nullptr && (entry->writers & use->useBit)) return;
  const RecordRegion region = regionOf(table, record, kind);
  const uint16_t id =
      region.length == 0 ? 0 : lockFileRegion(table->dbfHandle, kLockOperationLock, region.offset, region.length);
  if (id == kMsgRegionLocked) utlRaise(kMsgRecordLocked);
  if (isRaisedKind(id)) utlRaise(id);
  if (id != 0) raiseUnknownLockFailure(id);
  if (kind == kLockWrite) {
    if (entry == nullptr) entry = appendEntry(table, record);
    entry->writers |= use->useBit;
  } else {
    if (entry == nullptr) entry = appendEntry(table, record);
    entry->readers = use->useBit;
  }
}

bool lockMarkRecord(DbfTableUse* use, uint16_t kind) {
  DbfLockEntry* entry = findEntry(use->table, static_cast<uint32_t>(use->currentRecord));
  if (entry == nullptr) return false;
  (kind == kLockRead ? entry->readers : entry->writers) |= use->useBit;
  return true;
}

bool lockHasRecord(const DbfTableUse* use, uint16_t kind) {
  const DbfLockEntry* entry = findEntry(use->table, static_cast<uint32_t>(use->currentRecord));
  if (entry == nullptr) return false;
  return ((kind == kLockRead ? entry->readers : entry->writers) & use->useBit) != 0;
}

namespace {

void removeEntry(DbfTable* table, uint32_t i) {
  MEMFREE(table->pool, table->recordLocks[i]);
  table->recordLocks[i] = table->recordLocks[--table->recordLockCount];
  if (table->recordLockCount == 0) {
    MEMFREE(table->pool, table->recordLocks);
    table->recordLocks = nullptr;
  }
}

}  // namespace

void lockReleaseRecord(DbfTableUse* use, uint16_t kind) {
  DbfTable* table = use->table;
  const auto record = static_cast<uint32_t>(use->currentRecord);
  for (uint32_t i = 0; i < table->recordLockCount; ++i) {
    DbfLockEntry* entry = table->recordLocks[i];
    if (entry->record != record) continue;
    uint16_t& holders = kind == kLockWrite ? entry->writers : entry->readers;
    if (!(holders & use->useBit)) return;
    holders &= static_cast<uint16_t>(~use->useBit);
    if (holders != 0) return;
    const RecordRegion region = regionOf(table, record, kind);
    unlockChecked(table->dbfHandle, region.offset, region.length);
    // The entry goes when neither lock of the record is held any more.
    if (entry->readers == 0 && entry->writers == 0) removeEntry(table, i);
    return;
  }
}

void lockReleaseStatement(DbfTableUse* use, uint16_t kind) {
  DbfTable* table = use->table;
  if (table == nullptr) return;
  bool anyLeft = false;
  for (uint32_t i = 0; i < table->recordLockCount; ++i) {
    DbfLockEntry* entry = table->recordLocks[i];
    if (kind == kLockWrite) {
      if (entry->writers & use->useBit) {
        entry->writers &= static_cast<uint16_t>(~use->useBit);
        if (entry->writers == 0) {
          const RecordRegion region = regionOf(table, entry->record, kLockWrite);
          unlockChecked(table->dbfHandle, region.offset, region.length);
          if (entry->readers == 0) entry->record = 0;
        }
      }
    } else if (entry->readers & use->useBit) {
      entry->readers &= static_cast<uint16_t>(~use->useBit);
      if (entry->readers == 0) {
        unlockChecked(table->dbfHandle, dbfRecordOffset(table, entry->record), 1);
        if (entry->writers == 0) entry->record = 0;
      }
    }
    if (entry->record != 0) anyLeft = true;
  }
  if (kind == kLockRead && !anyLeft) freeAllEntries(table);
}

uint16_t lockBackoffDelay() { return gBackoffDelay; }
void lockSetBackoffDelayForTesting(uint16_t milliseconds) { gBackoffDelay = milliseconds; }
