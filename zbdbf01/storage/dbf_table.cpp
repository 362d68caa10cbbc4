// Opening and closing DBF tables, reading and writing records and counts, and field texts (see
// dbf_table.h; the file layout is in dbf_format.h).
#include "zbdbf01/storage/dbf_table.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_index_hooks.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_lock_entries.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_write_back.h"
#include "zbdbf01/storage/memo_format.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_system.h"

using dbf::readAt;
using dbf::tryReadAt;
using dbf::writeAt;

namespace {

constexpr size_t kMaxNameBeforeDot = 75;

[[noreturn]] void raiseFormat(const DbfTable* table) {
  utlRaiseError(kMsgInvalidFormat, table->fileName);
}

uint16_t openTableFile(DbfTable* table, DbfOpenMode mode) {
  const dbf::OpenShare share =
      mode.exclusive ? dbf::OpenShare::kExclusive : dbf::OpenShare::kDenyNone;
  dos::Handle handle = 0;
  uint16_t error = 1;
  if (!mode.readOnly) {
    error = dbf::openFile(table->fileName, table->anyNames, dbf::OpenAccess::kReadWrite, share,
                          &handle);
  }
  if (error == 0) {
    if (dbfCanWriteDirectory(table->fileName) == 0) table->flags |= kTableReadOnly;
  } else {
    error = dbf::openFile(table->fileName, table->anyNames, dbf::OpenAccess::kRead, share, &handle);
    if (error != 0) return error;
    table->flags |= kTableReadOnly;
  }
  table->dbfHandle = handle;
  return 0;
}

void lockFirstByte(DbfTable* table) {
  if (!lockRegion(table->dbfHandle, 0, 1)) utlRaise(kMsgRegionLocked);
}

// An exclusive use of a table that is open shared: the handle is opened again exclusively. Not
// while the table holds locks (closing its handle would drop them); a failed attempt opens the
// shared handle again, so the other uses keep a working table.
void reopenExclusive(DbfTable* table, bool readOnly) {
  if (table->recordLockCount != 0 || (table->openFlags & (kOpenHeaderLock | kOpenMemoLock))) {
    utlRaiseError(kMsgAccessDenied, table->fileName);
  }
  dbf::closeFile(table->dbfHandle);
  table->dbfHandle = 0;
  const uint8_t wasReadOnly = table->flags & kTableReadOnly;
  uint16_t error = openTableFile(table, {true, readOnly});
  if (error == 0) {
    table->openFlags |= kOpenExclusive;
    if (lockRegion(table->dbfHandle, 0, 1)) return;
    dbf::closeFile(table->dbfHandle);
    table->dbfHandle = 0;
    error = kMsgRegionLocked;
  }
  table->openFlags &= static_cast<uint8_t>(~kOpenExclusive);
  const uint16_t shared = openTableFile(table, {false, readOnly});
  table->flags = static_cast<uint8_t>((table->flags & ~kTableReadOnly) | wasReadOnly);
  if (error == kMsgRegionLocked) utlRaise(kMsgRegionLocked);
  if (shared == 0) utlRaise(kMsgAccessDenied);
  utlRaiseError(error, table->fileName);
}

void allocateFields(DbfTable* table, size_t count) {
  table->fields = static_cast<DbfField*>(MEMALLOCZ(table->pool, count * sizeof(DbfField)));
  if (table->fields == nullptr) utlRaise(kMsgNotEnoughMemory);
}

// One descriptor as a field of the table, once its type is one the form allows.
void storeField(DbfTable* table, DbfField& f, const dbf::FieldDescriptor& d, dbf::DbfForm form) {
  const char type = dbf::acceptedFieldType(form, d.type);
  if (type == 0) raiseFormat(table);
  // A memo field holds ten digits; any other width is another program's form.
  if (type == 'M' && d.width != dbf::kMemoFieldWidth) raiseFormat(table);
  if (type == 'M') table->flags |= kTableHasMemo;
  std::memcpy(f.name, d.name, sizeof f.name);
  f.type = type;
  f.width = d.width;
  f.decimals = d.decimals;
}

// The header area of size bytes: the head already read, then the rest from the file; shorter
// when the file ends first.
std::vector<uint8_t> headerArea(const DbfTable* table, std::span<const uint8_t> head, size_t size) {
  std::vector<uint8_t> area(size);
  const size_t have = head.size() < size ? head.size() : size;
  std::copy_n(head.begin(), have, area.begin());
  const uint32_t got = have < size ? readAt(table->dbfHandle, static_cast<uint32_t>(have),
                                            std::span(area).subspan(have))
                                   : 0;
  area.resize(have + got);
  return area;
}

void readFieldsDbase2(DbfTable* table, std::span<const uint8_t> header) {
  auto head = dbf::Dbf2Head::decode(header);
  table->recordLength = head->recordLength;
  table->headerLength = dbf::kDbf2HeaderLength;
  table->recordCount = head->recordCount;
  const std::vector<uint8_t> area = headerArea(table, header, dbf::kDbf2HeaderLength);
  if (area.size() < dbf::kDbf2HeaderLength) raiseFormat(table);
  allocateFields(table, dbf::kDbf2MaxFields);
  size_t at = dbf::kDbf2HeadSize;
  uint16_t count = 0;
  while (count < dbf::kDbf2MaxFields && area[at] != dbf::kHeaderEnd) {
    auto d = dbf::FieldDescriptor::decode(dbf::kDbf2Descriptor,
                                          std::span(area).subspan(at, dbf::kDbf2DescriptorSize));
    storeField(table, table->fields[count++], *d, dbf::DbfForm::kDbase2);
    at += dbf::kDbf2DescriptorSize;
  }
  table->fieldCount = count;
  if (area[at] != dbf::kHeaderEnd) raiseFormat(table);
}

void readFieldsDbase3(DbfTable* table, std::span<const uint8_t> header) {
  auto head = dbf::Dbf3Head::decode(header);
  if (head->version == dbf::kVersionFoxMemo) table->openFlags |= kOpenFpt;
  if (head->encrypted == 1) utlRaise(kMsgEncrypted);
  table->flags |= kTableDbase3;
  if (head->mdxFlag == 1) table->flags |= kTableMdx;
  table->recordLength = head->recordLength;
  table->headerLength = head->headerLength;
  table->recordCount = head->recordCount;
  const size_t limit = head->headerLength / 32u > 0 ? head->headerLength / 32u - 1 : 0;
  // The descriptors and the byte after them, read at once.
  const std::vector<uint8_t> area =
      headerArea(table, header, dbf::kDbf3HeadSize + limit * dbf::kDbf3DescriptorSize + 1);
  const size_t got = area.size();
  allocateFields(table, limit + 1);
  size_t at = dbf::kDbf3HeadSize;
  uint16_t count = 0;
  while (count < limit) {
    if (at >= got) raiseFormat(table);
    if (area[at] == dbf::kHeaderEnd) break;
    if (at + dbf::kDbf3DescriptorSize > got) raiseFormat(table);
    auto d = dbf::FieldDescriptor::decode(dbf::kDbf3Descriptor,
                                          std::span(area).subspan(at, dbf::kDbf3DescriptorSize));
    storeField(table, table->fields[count++], *d, dbf::DbfForm::kDbase3);
    at += dbf::kDbf3DescriptorSize;
  }
  table->fieldCount = count;
  // The end byte must follow the descriptors, and records must begin after it.
  if (at >= got || area[at] != dbf::kHeaderEnd || at + 1 > table->headerLength) raiseFormat(table);
}

// A header that counts more records than the file holds (a writer that crashed, a copy cut
// short): the whole records are read, the rest is missing, and the table is damaged.
void cutToWholeRecords(DbfTable* table) {
  const uint32_t size = dbf::fileSize(table->dbfHandle);
  if (size < table->headerLength) raiseFormat(table);
  const uint32_t whole = (size - table->headerLength) / table->recordLength;
  if (table->recordCount <= whole) return;
  table->headerCount = table->recordCount;
  table->recordCount = whole;
}

// Offsets of the fields, and the checks that keep every record access inside the file's layout.
void checkLayout(DbfTable* table) {
  uint32_t offset = 1;
  for (uint16_t i = 0; i < table->fieldCount; ++i) {
    table->fields[i].offset = static_cast<uint16_t>(offset);
    offset += table->fields[i].width;
    if (offset > 0xFFFF) raiseFormat(table);
  }
  if (offset != table->recordLength) raiseFormat(table);
  cutToWholeRecords(table);
}

void readHeader(DbfTable* table) {
  uint8_t header[dbf::kDbf3HeadSize] = {};
  if (readAt(table->dbfHandle, 0, header) < sizeof header) raiseFormat(table);
  switch (dbf::formOfVersion(header[0])) {
    case dbf::DbfForm::kDbase2: readFieldsDbase2(table, header); break;
    case dbf::DbfForm::kDbase3: readFieldsDbase3(table, header); break;
    case dbf::DbfForm::kUnknown: raiseFormat(table);
  }
  checkLayout(table);
}

DbfTable* openNew(DbfTable** tables, const char* fullName, DbfOpenMode mode, bool anyNames) {
  MemPool pool = MEMINIT(0);
  if (pool == nullptr) utlRaise(kMsgNotEnoughMemory);
  auto* table = static_cast<DbfTable*>(MEMALLOCZ(pool, sizeof(DbfTable)));
  if (table == nullptr) {
    MEMTERM(pool);
    utlRaise(kMsgNotEnoughMemory);
  }
  table->pool = pool;
  table->anyNames = anyNames ? 1 : 0;
  table->fileName = MEMALLOCSTR(pool, fullName);
  if (table->fileName == nullptr) {
    MEMTERM(pool);
    utlRaise(kMsgNotEnoughMemory);
  }
  table->next = *tables;
  *tables = table;
  dbf::OnRaise close([&] { dbfCloseTable(tables, table); });
  if (mode.exclusive) table->openFlags |= kOpenExclusive;
  // A change that a writer left half done is undone before the header is read.
  dbfRecoverJournal(table->fileName);
  const uint16_t error = openTableFile(table, mode);
  if (error != 0) utlRaiseError(error, table->fileName);
  if (mode.exclusive) lockFirstByte(table);
  readHeader(table);
  close.disarm();
  return table;
}

DbfTable* openTable(DbfTable** tables, const char* fullName, DbfOpenMode mode, bool anyNames) {
  if (DbfTable* table = dbfFindTable(*tables, fullName)) {
    if (table->useMask == 0xFFFF) utlRaise(kMsgUseCountExceeded);
    if (mode.exclusive && !(table->openFlags & kOpenExclusive)) reopenExclusive(table, mode.readOnly);
    return table;
  }
  return openNew(tables, fullName, mode, anyNames);
}

}  // namespace

DbfTable* dbfFindTable(DbfTable* tables, const char* name) {
  for (DbfTable* t = tables; t != nullptr; t = t->next) {
    if (std::strcmp(t->fileName, name) == 0) return t;
  }
  return nullptr;
}

DbfTable* dbfOpenTable(DbfTable** tables, const char* name, DbfOpenMode mode) {
  const char* dot = std::strchr(name, '.');
  const size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
  if (base > kMaxNameBeforeDot) utlRaiseError(kMsgCannotOpenFile, name);
  char full[kUtlPathSize];
  dbfBuildFileName(full, nullptr, name, "DBF");
  if (full[0] == '\0') utlRaiseError(kMsgCannotOpenFile, name);
  return openTable(tables, full, mode, false);
}

DbfTable* dbfOpenTablePath(DbfTable** tables, const char* path, DbfOpenMode mode) {
  return openTable(tables, path, mode, true);
}

namespace {

void writeUpdateDate(DbfTable* table) {
  DateTimeParts now{};
  utlGetDateTime(&now);
  const auto year = static_cast<uint8_t>(now.year - 1900);
  const auto month = static_cast<uint8_t>(now.month);
  const auto day = static_cast<uint8_t>(now.day);
  if (table->flags & kTableDbase3) {
    const uint8_t date[3] = {year, month, day};
    writeAt(table->dbfHandle, 1, date);
  } else {
    const uint8_t date[3] = {month, day, year};
    writeAt(table->dbfHandle, 3, date);
  }
}

}  // namespace

void dbfStampUpdateDate(DbfTable* table) {
  if ((table->flags & kTableModified) && !(table->flags & kTableReadOnly) && table->dbfHandle != 0) {
    // The date is a courtesy: a failure to stamp it does not keep the table open.
    if (utlCatch([&] { writeUpdateDate(table); })) utlClearPendingError();
  }
}

void dbfCloseTable(DbfTable** tables, DbfTable* table) {
  dbfStampUpdateDate(table);
  if (table->indexes != nullptr && dbfIndexHooks().closeTable != nullptr) dbfIndexHooks().closeTable(table);
  dbf::closeFile(table->memoHandle);
  dbf::closeFile(table->dbfHandle);
  dbfJournalTableClosed(table->fileName);
  lockEntriesFree(table);
  for (DbfTable** link = tables; *link != nullptr; link = &(*link)->next) {
    if (*link == table) {
      *link = table->next;
      break;
    }
  }
  MEMTERM(table->pool);
}

void dbfReopenTable(DbfTable* table) {
  dbf::forgetAllBlocks(table);  // records read before are read again
  dbfForgetKnownCount(table);
  // Closing the handle would drop the locks it holds; an exclusive table nobody else changes.
  if (table->recordLockCount != 0 ||
      (table->openFlags & (kOpenHeaderLock | kOpenMemoLock | kOpenExclusive))) {
    return;
  }
  const auto access = (table->flags & kTableReadOnly) ? dbf::OpenAccess::kRead : dbf::OpenAccess::kReadWrite;
  dos::Handle handle = 0;
  // The new handle first: a failed open leaves the table on its old one.
  const uint16_t error = dbf::openFile(table->fileName, table->anyNames, access, dbf::OpenShare::kDenyNone, &handle);
  if (error != 0) utlRaiseError(error, table->fileName);
  dbf::closeFile(table->dbfHandle);
  table->dbfHandle = handle;
}

void dbfCloseUnusedTables(DbfTable** tables) {
  for (DbfTable* t = *tables; t != nullptr;) {
    DbfTable* next = t->next;
    if (t->useMask == 0 && !(t->openFlags & kOpenHeld)) dbfCloseTable(tables, t);
    t = next;
  }
}

namespace {

// Under the header lock the count just read or written stays the header's until the lock goes.
void knowCount(DbfTable* table) {
  if (!(table->openFlags & kOpenHeaderLock)) return;
  table->openFlags |= kOpenCountKnown;
  table->countUnderLock = table->recordCount;
}

uint32_t readCount(DbfTable* table) {
  uint8_t b[4] = {};
  if (table->flags & kTableDbase3) {
    if (readAt(table->dbfHandle, 4, b) < 4) raiseFormat(table);
    table->recordCount = dbf::readLe32(b, 0);
  } else {
    if (readAt(table->dbfHandle, 1, std::span(b, 2)) < 2) raiseFormat(table);
    table->recordCount = dbf::readLe16(b, 0);
  }
  cutToWholeRecords(table);
  knowCount(table);
  return table->recordCount;
}

}  // namespace

uint32_t dbfFileCount(DbfTableUse* use) { return readCount(use->table); }

uint32_t dbfKnownCount(const DbfTable* table) {
  const DbfPendingChanges* pending = table->pending;
  if (pending == nullptr || pending->appendedCount() == 0) return table->recordCount;
  return pending->appendedBase() + pending->appendedCount();
}

uint32_t dbfReadCount(DbfTableUse* use) {
  readCount(use->table);
  return dbfKnownCount(use->table);
}

uint32_t dbfPendingAppended(DbfTable* table, int32_t record) {
  const DbfPendingChanges* pending = table->pending;
  if (pending == nullptr || record <= 0) return 0;
  const uint32_t base = pending->appendedBase();
  const auto n = static_cast<uint32_t>(record);
  return n > base && n - base <= pending->appendedCount() ? n - base : 0;
}

uint32_t dbfCountForAppend(DbfTableUse* use) {
  const DbfTable* table = use->table;
  constexpr uint8_t kBoth = kOpenCountKnown | kOpenHeaderLock;
  const bool known = (table->openFlags & kBoth) == kBoth && table->recordCount == table->countUnderLock &&
                     table->headerCount == 0;
  return known ? table->recordCount : readCount(use->table);
}

void dbfForgetKnownCount(DbfTable* table) { table->openFlags &= static_cast<uint8_t>(~kOpenCountKnown); }

uint16_t dbfOpenTableFileAgain(DbfTable* table) {
  dbf::forgetAllBlocks(table);
  dbfForgetKnownCount(table);
  dbf::closeFile(table->memoHandle);
  dbf::closeFile(table->dbfHandle);
  table->memoHandle = 0;
  table->dbfHandle = 0;
  table->lastMemoBlock = 0;
  table->lastMemoLength = 0;
  const bool exclusive = (table->openFlags & kOpenExclusive) != 0;
  const dbf::OpenShare share = exclusive ? dbf::OpenShare::kExclusive : dbf::OpenShare::kDenyNone;
  const dbf::OpenAccess access = (table->flags & kTableReadOnly) ? dbf::OpenAccess::kRead : dbf::OpenAccess::kReadWrite;
  const uint16_t error = dbf::openFile(table->fileName, table->anyNames, access, share, &table->dbfHandle);
  if (error != 0 || !exclusive) return error;
  return lockFileRegion(table->dbfHandle, kLockOperationLock, 0, 1) == 0 ? uint16_t{0} : kMsgRegionLocked;
}

void dbfReloadTableAfterRollback(DbfTable* table, bool reopen) {
  if (reopen) {
    if (const uint16_t error = dbfOpenTableFileAgain(table)) utlRaiseError(error, table->fileName);
  }
  dbf::forgetAllBlocks(table);
  table->lastMemoBlock = 0;
  table->lastMemoLength = 0;
  table->headerCount = 0;
  readCount(table);
}

uint32_t dbfCheckedRecordOffset(DbfTable* table, int32_t record) {
  if (record < 1) utlRaise(kMsgRecordReadError);
  const auto n = static_cast<uint32_t>(record);
  if (n > table->recordCount && n > readCount(table)) utlRaise(kMsgRecordReadError);
  const uint64_t offset = dbfRecordOffset(table, n);
  if (!dbf::withinReach(offset, table->recordLength)) utlRaise(kMsgRecordReadError);
  return static_cast<uint32_t>(offset);
}

void dbfRefuseDamaged(const DbfTable* table) {
  if (table->headerCount != 0) utlRaiseError(kMsgTableShort, table->fileName);
}

void dbfWriteCount(DbfTable* table) {
  uint8_t b[4];
  if (table->flags & kTableDbase3) {
    dbf::writeLe32(b, 0, table->recordCount);
    writeAt(table->dbfHandle, 4, b);
  } else {
    // The dBASE II header counts in 16 bits: a table cannot grow past 65535 records.
    if (table->recordCount > dbf::kDbf2MaxRecords) raiseFormat(table);
    dbf::writeLe16(b, 0, static_cast<uint16_t>(table->recordCount));
    writeAt(table->dbfHandle, 1, std::span(b, 2));
  }
  knowCount(table);
}

namespace {

// Reads a record from the file into the use's buffer; a reader lock of another program on its
// flag byte is read around, other locks are waited for (bounded).
void readRecordFromFile(DbfTableUse* use, uint32_t record, uint32_t offset) {
  const DbfTable* table = use->table;
  const uint16_t length = table->recordLength;
  uint8_t* buffer = use->recordBuffer;
  dbf::BoundedWait wait;
  for (;;) {
    uint16_t done = 0;
    uint16_t error = tryReadAt(table->dbfHandle, offset, {buffer, length}, &done);
    if (error == 0) {
      if (done != length) utlRaise(kMsgRecordReadError);
      break;
    }
    if (error != kMsgAccessDenied) utlRaise(error);
    // A reader lock covers the flag byte: read the rest of the record.
    error = tryReadAt(table->dbfHandle, offset + 1, {buffer + 1, length - 1u}, &done);
    if (error == 0) {
      if (done != length - 1u) utlRaise(kMsgRecordReadError);
      buffer[0] = dbf::kLiveFlag;
      break;
    }
    if (error != kMsgAccessDenied) utlRaise(error);
    if (!wait.next()) utlRaise(kMsgRecordLocked);
  }
  dbf::overlayHeldRecords(table, record, 1, buffer);
}

// A record held by a lock of this table is read as the file holds it since the lock: from the
// use's block when it was read after the lock, else from a block read now (a record a little
// after the last one read) or from the file, and its fresh bytes go into the blocks that hold it. One that is not
// locked comes from the use's block, which a read of the next record fills.
void readRecordBytes(DbfTableUse* use, uint32_t record, uint32_t offset) {
  DbfTable* table = use->table;
  const DbfLockEntry* entry = lockEntryFind(table, record);
  const bool next = use->currentRecord >= 0 && record == static_cast<uint32_t>(use->currentRecord) + 1;
  if (entry == nullptr) {
    if (dbf::readFromBlock(use, record)) return;
    if (next && dbf::fillBlock(use, record, offset)) return;
    dbf::forgetBlock(use);
    readRecordFromFile(use, record, offset);
    return;
  }
  // Locked records a little ahead of the last one read (the rows of a change, read again after
  // their locks were taken) fill a block too: the ones after it then come from there.
  const bool ahead = use->currentRecord >= 0 && record > static_cast<uint32_t>(use->currentRecord) &&
                     uint64_t{record - static_cast<uint32_t>(use->currentRecord)} * table->recordLength <=
                         dbf::kReadBlockBytes / 4;
  if (!dbf::readLockedFromBlock(use, record, entry->takenAt) && !(ahead && dbf::fillBlock(use, record, offset))) {
    readRecordFromFile(use, record, offset);
  }
  dbf::noteRecordBytes(table, record, 0, {use->recordBuffer, table->recordLength});
  use->stateFlags |= kStateReadUnderLock;
  use->lockReleasesAtRead = table->recordLockReleases;
}

}  // namespace

int32_t dbfReadRecord(DbfTableUse* use, int32_t record) {
  use->stateFlags &= static_cast<uint8_t>(~kStateReadUnderLock);
  if (const uint32_t appended = dbfPendingAppended(use->table, record)) {
    use->table->pending->readAppended(use, appended);
    ++use->table->recordReads;
    use->currentRecord = record;
    return record;
  }
  const uint32_t offset = dbfCheckedRecordOffset(use->table, record);
  readRecordBytes(use, static_cast<uint32_t>(record), offset);
  ++use->table->recordReads;
  uint8_t* buffer = use->recordBuffer;
  if (buffer[0] == dbf::kEndOfFile) buffer[0] = dbf::kLiveFlag;
  use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  if (buffer[0] == dbf::kDeletedFlag) {
    use->stateFlags |= kStateDeleted;
  } else {
    buffer[0] = dbf::kLiveFlag;
  }
  use->currentRecord = record;
  if (use->table->pending != nullptr) use->table->pending->applyTo(use);
  return record;
}

namespace {

// Writes bytes at position at of the use's current record, or holds them until the change
// statement's end (dbf_write_back.h), and puts them into the blocks of records read.
void writeRecordBytes(DbfTableUse* use, uint32_t at, std::span<const uint8_t> bytes, bool held) {
  DbfTable* table = use->table;
  const uint32_t offset = dbfCheckedRecordOffset(table, use->currentRecord);
  const auto record = static_cast<uint32_t>(use->currentRecord);
  if (!held || !dbf::holdRecordBytes(table, record, at, bytes, use->recordBuffer)) {
    writeAt(table->dbfHandle, uint64_t{offset} + at, bytes);
  }
  dbf::noteRecordBytes(table, record, at, bytes);
}

}  // namespace

void dbfWriteRecord(DbfTableUse* use, uint16_t extra) {
  dbfRefuseDamaged(use->table);
  if (!(use->stateFlags & kStateChanged)) return;
  DbfTable* table = use->table;
  // The end mark behind a record is no record's byte: that write goes out at once.
  writeRecordBytes(use, 0, {use->recordBuffer, size_t{table->recordLength} + extra}, extra == 0);
  table->flags |= kTableWritten;
  use->stateFlags &= static_cast<uint8_t>(~kStateChanged);
}

void dbfWriteField(DbfTableUse* use, uint16_t field) {
  dbfRefuseDamaged(use->table);
  if (!(use->stateFlags & kStateChanged)) return;
  DbfTable* table = use->table;
  const DbfField& f = table->fields[field];
  writeRecordBytes(use, f.offset, {use->recordBuffer + f.offset, f.width}, true);
  table->flags |= kTableWritten;
  use->stateFlags &= static_cast<uint8_t>(~kStateChanged);
}

void dbfWriteDeleteFlag(DbfTableUse* use, bool deleted) {
  dbfRefuseDamaged(use->table);
  DbfTable* table = use->table;
  const uint8_t flag = static_cast<uint8_t>(deleted ? dbf::kDeletedFlag : dbf::kLiveFlag);
  writeRecordBytes(use, 0, {&flag, 1}, true);
  use->recordBuffer[0] = flag;
  if (deleted) {
    use->stateFlags |= kStateDeleted;
  } else {
    use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  }
  table->flags |= kTableModified | kTableWritten;
}

uint16_t dbfFieldText(const DbfTableUse* use, uint16_t field, char* out) {
  const DbfField& f = use->table->fields[field];
  std::memcpy(out, use->recordBuffer + f.offset, f.width);
  if (f.type == 'C' && (use->selectFlags & kUseOem)) win::OemToAnsiBuff(out, out, f.width);
  return f.width;
}

void dbfPutFieldText(DbfTableUse* use, uint16_t field, std::span<const char> text) {
  const DbfField& f = use->table->fields[field];
  char* at = reinterpret_cast<char*>(use->recordBuffer + f.offset);
  const size_t n = text.size() < f.width ? text.size() : f.width;
  std::memcpy(at, text.data(), n);
  std::memset(at + n, ' ', f.width - n);
  if (f.type == 'C' && (use->selectFlags & kUseOem)) win::AnsiToOemBuff(at, at, f.width);
  use->stateFlags |= kStateChanged;
}
