// Packing a table: the live records are copied into a new file beside the table (X.D$F, with
// X.D$T for memos), which then takes the table's name. The old files are first renamed to X.D~F
// and X.D~T and deleted only once the new ones carry the table's names, so a crash at any point
// leaves one whole table (under the table's names, or under the packing names) on disk.
#include <cstring>
#include <string>
#include <vector>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_file_util.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/memo_format.h"
#include "zmutl01/foundation/utl_dos.h"
#include "zmutl01/foundation/utl_error.h"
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

struct PackFiles {
  std::string table, memo;          // the table's names
  std::string newTable, newMemo;    // X.D$F, X.D$T
  std::string oldTable, oldMemo;    // X.D~F, X.D~T
  dos::Handle tableHandle = 0, memoHandle = 0;
  bool hasMemo = false;
};

void copyHeader(DbfTable* table, PackFiles& files) {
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
  dbf::writeAt(files.tableHandle, 0, header);
}

void startMemo(DbfTable* table, PackFiles& files) {
  dbfOpenMemo(table);
  uint8_t head[dbf::kDbt4HeaderSize] = {};
  dbf::readAt(table->memoHandle, 0, head);
  dbf::writeLe16(head, 20, dbf::kDbtBlockSize);
  dbf::writeLe32(head, 0, 1);
  std::vector<uint8_t> block(dbf::kDbtBlockSize, 0);
  std::memcpy(block.data(), head, sizeof head);
  dbf::writeAt(files.memoHandle, 0, block);
}

// Copies the live records in record order; answers how many were kept.
uint32_t copyRecords(DbfTableUse* use, PackFiles& files) {
  DbfTable* table = use->table;
  const uint32_t count = dbfReadCount(use);
  std::vector<uint8_t> record(table->recordLength);
  uint32_t kept = 0, memoCounter = 1;
  for (uint32_t n = 1; n <= count; ++n) {
    dbfReadRecord(use, static_cast<int32_t>(n));
    if (use->recordBuffer[0] == dbf::kDeletedFlag) continue;
    std::memcpy(record.data(), use->recordBuffer, record.size());
    for (uint16_t f = 0; files.hasMemo && f < table->fieldCount; ++f) {
      const DbfField& field = table->fields[f];
      if (field.type != 'M') continue;
      char* text = reinterpret_cast<char*>(record.data() + field.offset);
      const uint32_t block = dbf::memoBlockOfField({text, dbf::kMemoFieldWidth});
      if (block == 0) continue;
      const uint32_t moved = dbfCopyMemo(table, block, files.memoHandle, &memoCounter);
      char number[dbf::kMemoFieldWidth + 1];
      dbfFormatULong(number, moved, dbf::kMemoFieldWidth, false);
      std::memcpy(text, number, dbf::kMemoFieldWidth);
    }
    dbf::writeAt(files.tableHandle, table->headerLength + kept * uint32_t{table->recordLength}, record);
    ++kept;
  }
  const uint8_t end = dbf::kEndOfFile;
  dbf::writeAt(files.tableHandle, table->headerLength + kept * uint32_t{table->recordLength}, {&end, 1});
  uint8_t b[4];
  if (table->flags & kTableDbase3) {
    dbf::writeLe32(b, 0, kept);
    dbf::writeAt(files.tableHandle, 4, b);
  } else {
    dbf::writeLe16(b, 0, static_cast<uint16_t>(kept));
    dbf::writeAt(files.tableHandle, 1, std::span(b, 2));
  }
  if (files.hasMemo) {
    // The whole 32-bit counter: a memo file may hold more than 65535 blocks.
    dbf::writeLe32(b, 0, memoCounter);
    dbf::writeAt(files.memoHandle, 0, b);
  }
  return kept;
}

void closeTableFiles(DbfTable* table) {
  dbf::closeFile(table->memoHandle);
  dbf::closeFile(table->dbfHandle);
  table->memoHandle = 0;
  table->dbfHandle = 0;
}

// Puts the new files in place of the old ones; on a failed rename what was moved is moved back.
void swapFiles(const PackFiles& f) {
  dbf::deleteFile(f.oldTable.c_str(), true);
  if (f.hasMemo) dbf::deleteFile(f.oldMemo.c_str(), true);
  struct Step {
    const std::string& from;
    const std::string& to;
  };
  std::vector<Step> steps{{f.table, f.oldTable}};
  if (f.hasMemo) steps.push_back({f.memo, f.oldMemo});
  steps.push_back({f.newTable, f.table});
  if (f.hasMemo) steps.push_back({f.newMemo, f.memo});
  for (size_t i = 0; i < steps.size(); ++i) {
    if (dbfRenameFile(steps[i].from.c_str(), steps[i].to.c_str()) == 0) continue;
    bool restored = true;
    while (i-- > 0) restored = dbfRenameFile(steps[i].to.c_str(), steps[i].from.c_str()) == 0 && restored;
    // With the old table back under its names the new copy is not needed; otherwise both stay
    // whole on disk under the packing names.
    if (restored) {
      dbf::deleteFile(f.newTable.c_str(), true);
      if (f.hasMemo) dbf::deleteFile(f.newMemo.c_str(), true);
    }
    utlRaise(kMsgCannotRename);
  }
  dbf::deleteFile(f.oldTable.c_str(), true);
  if (f.hasMemo) dbf::deleteFile(f.oldMemo.c_str(), true);
}

void reopenTable(DbfTable* table) {
  const dbf::OpenShare share =
      (table->openFlags & kOpenExclusive) ? dbf::OpenShare::kExclusive : dbf::OpenShare::kDenyNone;
  const dbf::OpenAccess access =
      (table->flags & kTableReadOnly) ? dbf::OpenAccess::kRead : dbf::OpenAccess::kReadWrite;
  const uint16_t error = dbf::openFile(table->fileName, table->anyNames, access, share, &table->dbfHandle);
  if (error != 0) utlRaiseError(error, table->fileName);
  table->lastMemoBlock = 0;
  table->lastMemoLength = 0;
  if (table->openFlags & kOpenExclusive) utlDosLock(table->dbfHandle, 0, 0, 1);
}

}  // namespace

uint32_t dbfPackTableFiles(DbfTableUse* use) {
  DbfTable* table = use->table;
  PackFiles files;
  files.table = table->fileName;
  files.hasMemo = (table->flags & kTableHasMemo) != 0;
  files.newTable = withNextToLast(files.table, '$');
  files.oldTable = withNextToLast(files.table, '~');
  if (files.hasMemo) {
    files.memo = dbfMemoFileName(table);
    files.newMemo = withLast(files.newTable, 'T');
    files.oldMemo = withLast(files.oldTable, 'T');
  }
  // The production index cannot be rebuilt here yet: packing would leave it pointing at records
  // that moved, so such a table is refused.
  if (table->flags & kTableMdx) {
    std::string mdx = files.table;
    size_t dot = mdx.rfind('.');
    mdx = (dot == std::string::npos ? mdx : mdx.substr(0, dot)) + ".MDX";
    if (utlFileExists(mdx.c_str())) utlRaiseError(kMsgInvalidFormat, mdx.c_str());
  }
  uint16_t error = dbf::createFile(files.newTable.c_str(), table->anyNames, &files.tableHandle);
  if (error != 0) utlRaiseError(error, files.newTable.c_str());
  uint32_t kept = 0;
  const bool failed = utlCatch([&] {
    copyHeader(table, files);
    if (files.hasMemo) {
      error = dbf::createFile(files.newMemo.c_str(), table->anyNames, &files.memoHandle);
      if (error != 0) utlRaiseError(error, files.newMemo.c_str());
      startMemo(table, files);
    }
    kept = copyRecords(use, files);
    utlDosCommit(files.tableHandle);
    if (files.memoHandle != 0) utlDosCommit(files.memoHandle);
  });
  dbf::closeFile(files.memoHandle);
  dbf::closeFile(files.tableHandle);
  if (failed) {
    dbf::deleteFile(files.newTable.c_str(), table->anyNames);
    if (files.hasMemo) dbf::deleteFile(files.newMemo.c_str(), table->anyNames);
    utlReRaise();
  }
  closeTableFiles(table);
  const bool swapFailed = utlCatch([&] { swapFiles(files); });
  reopenTable(table);
  if (swapFailed) utlReRaise();
  table->recordCount = kept;
  table->headerCount = 0;  // rewritten whole: no longer damaged
  table->flags &= static_cast<uint8_t>(~kTableModified);
  use->currentRecord = 0;
  return kept;
}
