// Packing a table: the live records are copied into a new file beside the table (X.D$F, with
// X.D$T for memos), committed, and then put in the place of the old ones one by one, each in one
// step (dbf_replace.h): the table's names always hold a whole file, and within the change of the
// table (dbf_journal.h) the old files stay under X.D~F and X.D~T until the indexes are built again,
// so a crash at any point leaves the old table or the new one.
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_replace.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/memo_format.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

std::string withNextToLast(std::string name, char c) {
  if (name.size() >= 2) name[name.size() - 2] = c;
  return name;
}

std::string withLast(std::string name, char c) {
  if (!name.empty()) name.back() = c;
  return name;
}

struct PackNames {
  std::string table, memo;          // the table's names
  std::string newTable, newMemo;    // X.D$F, X.D$T
  std::string oldTable, oldMemo;    // X.D~F, X.D~T
  bool hasMemo = false;
};

PackNames packNamesOf(const DbfTable* table) {
  PackNames names;
  names.table = table->fileName;
  names.hasMemo = (table->flags & kTableHasMemo) != 0;
  names.newTable = withNextToLast(names.table, '$');
  names.oldTable = withNextToLast(names.table, '~');
  if (names.hasMemo) {
    names.memo = dbfMemoFileName(table);
    names.newMemo = withLast(names.newTable, 'T');
    names.oldMemo = withLast(names.oldTable, 'T');
  }
  return names;
}

void copyHeader(DbfTable* table, dos::Handle target) {
  std::vector<uint8_t> header(table->headerLength);
  if (dbf::readAt(table->dbfHandle, 0, header) < header.size() || header.size() < dbf::kDbf3HeadSize) {
    utlRaiseError(kMsgInvalidFormat, table->fileName);
  }
  const auto form = dbf::formOfVersion(header[0]);
  if (form == dbf::DbfForm::kUnknown || header[0] == dbf::kVersionFoxMemo) {
    utlRaiseError(kMsgInvalidFormat, table->fileName);
  }
  if (form == dbf::DbfForm::kDbase3 && header[15] == 1) utlRaise(kMsgEncrypted);
  if (form == dbf::DbfForm::kDbase2) {
    dbf::writeLe16(header, 1, 0);
  } else {
    dbf::writeLe32(header, 4, 0);
  }
  dbf::writeAt(target, 0, header);
}

void startMemo(DbfTable* table, dos::Handle target) {
  dbfOpenMemo(table);
  uint8_t head[dbf::kDbt4HeaderSize] = {};
  dbf::readAt(table->memoHandle, 0, head);
  dbf::writeLe16(head, 20, dbf::kDbtBlockSize);
  dbf::writeLe32(head, 0, 1);
  std::vector<uint8_t> block(dbf::kDbtBlockSize, 0);
  std::memcpy(block.data(), head, sizeof head);
  dbf::writeAt(target, 0, block);
}

// The new table's records, gathered into blocks of dbf::kReadBlockBytes before each write.
class RecordWriter {
 public:
  RecordWriter(dos::Handle handle, uint64_t start) : handle_(handle), at_(start) {
    bytes_.reserve(dbf::kReadBlockBytes);
  }
  void add(std::span<const uint8_t> record) {
    if (bytes_.size() + record.size() > dbf::kReadBlockBytes) flush();
    bytes_.insert(bytes_.end(), record.begin(), record.end());
  }
  void flush() {
    dbf::writeAt(handle_, at_, bytes_);
    at_ += bytes_.size();
    bytes_.clear();
  }

 private:
  dos::Handle handle_;
  uint64_t at_;
  std::vector<uint8_t> bytes_;
};

// Gives the memos of a record kept new blocks in the new memo file, and the record their numbers.
void copyMemos(DbfTable* table, std::span<uint8_t> record, dos::Handle memoFile, uint32_t* counter) {
  for (uint16_t f = 0; f < table->fieldCount; ++f) {
    const DbfField& field = table->fields[f];
    if (field.type != 'M') continue;
    char* text = reinterpret_cast<char*>(record.data() + field.offset);
    const uint32_t block = dbf::memoBlockOfField({text, dbf::kMemoFieldWidth});
    if (block == 0) continue;
    const uint32_t moved = dbfCopyMemo(table, block, memoFile, counter);
    char number[dbf::kMemoFieldWidth + 1];
    dbfFormatULong(number, moved, dbf::kMemoFieldWidth, false);
    std::memcpy(text, number, dbf::kMemoFieldWidth);
  }
}

void writeCounts(const DbfTable* table, dos::Handle tableFile, uint32_t kept, dos::Handle memoFile,
                 uint32_t memoCounter) {
  uint8_t b[4];
  if (table->flags & kTableDbase3) {
    dbf::writeLe32(b, 0, kept);
    dbf::writeAt(tableFile, 4, b);
  } else {
    dbf::writeLe16(b, 0, static_cast<uint16_t>(kept));
    dbf::writeAt(tableFile, 1, std::span(b, 2));
  }
  if (memoFile != 0) {
    // The whole 32-bit counter: a memo file may hold more than 65535 blocks.
    dbf::writeLe32(b, 0, memoCounter);
    dbf::writeAt(memoFile, 0, b);
  }
}

// Copies the live records in record order, in blocks both ways; answers how many were kept.
uint32_t copyRecords(DbfTableUse* use, dos::Handle tableFile, dos::Handle memoFile) {
  DbfTable* table = use->table;
  const uint32_t count = dbfFileCount(use);
  std::vector<uint8_t> record(table->recordLength);
  RecordWriter writer(tableFile, table->headerLength);
  uint32_t kept = 0, memoCounter = 1;
  use->currentRecord = 0;  // a scan from the first record: read in blocks
  for (uint32_t n = 1; n <= count; ++n) {
    dbfReadRecord(use, static_cast<int32_t>(n));
    if (use->recordBuffer[0] == dbf::kDeletedFlag) continue;
    std::memcpy(record.data(), use->recordBuffer, record.size());
    if (memoFile != 0) copyMemos(table, record, memoFile, &memoCounter);
    writer.add(record);
    ++kept;
  }
  writer.add(std::span(&dbf::kEndOfFile, 1));
  writer.flush();
  writeCounts(table, tableFile, kept, memoFile, memoCounter);
  return kept;
}

void commit(dos::Handle handle, const std::string& name) {
  if (const uint16_t error = utlDosCommit(handle)) {
    utlRaiseError(utlDosErrorToMessage(error), name.c_str());
  }
}

// Writes X.D$F (and X.D$T) whole and commits them; on a failure nothing of them is left.
uint32_t writeNewFiles(DbfTableUse* use, const PackNames& names) {
  DbfTable* table = use->table;
  const bool anyNames = table->anyNames != 0;
  std::optional<dbf::MadeFile> madeTable, madeMemo;  // deleted after the handles close
  dbf::FileHandle tableFile, memoFile;
  dbf::journalWorkFile(names.newTable);
  if (names.hasMemo) dbf::journalWorkFile(names.newMemo);
  uint16_t error = dbf::createFile(names.newTable.c_str(), anyNames, tableFile.out());
  if (error != 0) utlRaiseError(error, names.newTable.c_str());
  madeTable.emplace(names.newTable, anyNames);
  copyHeader(table, tableFile.get());
  if (names.hasMemo) {
    error = dbf::createFile(names.newMemo.c_str(), anyNames, memoFile.out());
    if (error != 0) utlRaiseError(error, names.newMemo.c_str());
    madeMemo.emplace(names.newMemo, anyNames);
    startMemo(table, memoFile.get());
  }
  const uint32_t kept = copyRecords(use, tableFile.get(), memoFile.get());
  commit(tableFile.get(), names.newTable);
  if (names.hasMemo) commit(memoFile.get(), names.newMemo);
  madeTable->keep();
  if (madeMemo) madeMemo->keep();
  return kept;
}

void closeTableFiles(DbfTable* table) {
  dbf::forgetAllBlocks(table);  // the records move
  dbf::closeFile(table->memoHandle);
  dbf::closeFile(table->dbfHandle);
  table->memoHandle = 0;
  table->dbfHandle = 0;
}

// A failure of the steps after the new files are made, reported once every step has run.
struct Failure {
  uint16_t id = 0;
  const char* detail = nullptr;
};

// Puts the new files in place of the old ones, one whole table on disk at every moment.
Failure swapFiles(const PackNames& f, bool anyNames) {
  std::vector<DbfReplacement> files{{f.table, f.newTable, f.oldTable}};
  if (f.hasMemo) files.push_back({f.memo, f.newMemo, f.oldMemo});
  return {dbfReplaceFiles(files, anyNames)};
}

}  // namespace

uint32_t dbfPackTableFiles(DbfTableUse* use) {
  DbfTable* table = use->table;
  const PackNames names = packNamesOf(table);
  const uint32_t kept = writeNewFiles(use, names);
  closeTableFiles(table);
  const Failure swapped = swapFiles(names, table->anyNames != 0);
  // The table is opened again whatever happened, and the first failure is the one reported.
  const Failure reopened{dbfOpenTableFileAgain(table), table->fileName};
  if (swapped.id == 0) {
    table->recordCount = kept;
    table->headerCount = 0;  // rewritten whole: no longer damaged
    table->flags &= static_cast<uint8_t>(~kTableModified);
  }
  use->currentRecord = 0;
  const Failure& first = swapped.id != 0 ? swapped : reopened;
  if (first.id != 0) utlRaiseError(first.id, first.detail);
  return kept;
}
