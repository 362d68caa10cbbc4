// DBF tables: the shared record of an open table file (one per file and connection, shared by all
// uses of the file), opening, reading and writing records, counts, appending, creating and
// packing. The file formats are in dbf_format.h; memo files in dbf_memo.h; locks in dbf_lock.h.
//
// Invariants: a table that opened has fields whose widths add up to its record length (less the
// deletion flag) and a header length that lies past its descriptors; every record read is checked
// for its length. The record buffer of a use holds the record as the file holds it (OEM text for
// an IBM PC table): text fields are converted only when they are read or written one by one, so a
// field nobody touched keeps its bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/dos_file.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zmutl01/include/zb_mem.h"

struct DbfConnection;
struct DbfStatement;
struct DbfTableUse;
struct IdxFile;
struct TmpFile;
struct DbfLockEntry;

// Bits of DbfTable::flags.
constexpr uint8_t kTableHasMemo = 0x01;
constexpr uint8_t kTableMdx = 0x02;
constexpr uint8_t kTableDbase3 = 0x04;     // dBASE III/IV header form (clear: dBASE II)
constexpr uint8_t kTableReadOnly = 0x08;
constexpr uint8_t kTableWritten = 0x10;    // records or memos written since the last flush
constexpr uint8_t kTableModified = 0x20;   // the close writes the last-update date
constexpr uint8_t kTableIndexWritten = 0x80;

// Bits of DbfTable::openFlags.
constexpr uint8_t kOpenMemoLock = 0x01;
constexpr uint8_t kOpenHeaderLock = 0x02;
constexpr uint8_t kOpenExclusive = 0x04;
constexpr uint8_t kOpenFpt = 0x08;
constexpr uint8_t kOpenHeld = 0x10;

struct DbfField {
  char type;            // C N F D L M
  uint8_t width;
  uint8_t decimals;
  char name[dbf::kFieldNameSize];
  uint16_t offset;      // position in the record; the deletion flag is 0
};

struct DbfTable {
  MemPool pool;
  DbfTable* next;
  char* fileName;           // full DOS path, the key by which uses find the table
  uint16_t useMask;         // one bit per use; all set: no further use
  uint8_t flags;            // kTable...
  uint8_t openFlags;        // kOpen...
  uint16_t fieldCount;
  uint16_t recordLength;
  uint32_t recordCount;
  IdxFile* indexes;         // open index files (none until indexes are opened)
  dos::Handle dbfHandle;
  dos::Handle memoHandle;   // 0 while the memo file is not open
  uint16_t memoBlockSize;
  uint32_t lastMemoLength;  // extent of the memo last read (bytes of its text or file bytes)
  uint32_t lastMemoBlock;
  DbfLockEntry** recordLocks;
  uint32_t recordLockCount;
  TmpFile* logFile;         // transaction log (none until transactions are kept)
  uint32_t logLength;
  uint32_t logEntries;
  uint16_t headerLength;
  uint8_t anyNames;         // opened by a full path that need not follow DOS name rules
  DbfField* fields;         // fieldCount entries
};

// Finds or opens the table of a file name (extension "DBF" by default). exclusive asks for an
// exclusive open (FILE locking). Raises on failure; a failed open leaves no table behind.
DbfTable* dbfOpenTable(DbfConnection* connection, const char* name, bool exclusive);
// The same for a complete DOS path of any length (no completion, no 8.3 name rules): files that
// other programs named. Raises like dbfOpenTable.
DbfTable* dbfOpenTablePath(DbfConnection* connection, const char* path, bool exclusive);
// Closes a table for good: writes the last-update date when it was modified, closes its files,
// unlinks it from the connection, ends its pool.
void dbfCloseTable(DbfConnection* connection, DbfTable* table);

uint32_t dbfReadCount(DbfTableUse* use);
void dbfWriteCount(DbfTable* table);
// Reads record n into the use's buffer; sets the current record and the deleted state.
int32_t dbfReadRecord(DbfTableUse* use, int32_t record);
// Writes the changed record buffer (recordLength + extra bytes; extra 1 adds the 0x1A behind).
void dbfWriteRecord(DbfTableUse* use, uint16_t extra);
// Writes one field's text of the changed buffer at its place.
void dbfWriteField(DbfTableUse* use, uint16_t field);
// Sets the deletion flag of the current record to deleted or live (never a toggle).
void dbfWriteDeleteFlag(DbfTableUse* use, bool deleted);

// One field of the use's current record as text, converted to ANSI for an IBM PC table, into out
// (at least width bytes); returns the width.
uint16_t dbfFieldText(const DbfTableUse* use, uint16_t field, char* out);
// Puts an ANSI field text (width bytes) into the record buffer, converted to OEM for an IBM PC
// table, and marks the buffer changed.
void dbfPutFieldText(DbfTableUse* use, uint16_t field, std::span<const char> text);

// Turns a value in the transfer form of the column's type into the field text: C text, D
// date-time text, N/F packed decimal, L logical code, M memo text (written to the memo file).
// A null value leaves blanks. out holds the field width.
void dbfFormatField(DbfTableUse* use, uint16_t field, const void* value, int32_t length,
                    char* out, bool inTransaction);
// Puts a value into the field of a result column (numbered from 0), keeping indexes in step.
void dbfSetField(DbfStatement* statement, uint16_t column, int32_t length, const void* value,
                 bool inTransaction);
// Appends one record with the values bound to the statement's columns; position (or null) asks
// for the result row of the new record and receives the row used.
void dbfAppendRecord(DbfStatement* statement, int32_t* position);

// A field of a table to be created.
struct DbfNewField {
  char name[dbf::kFieldNameSize];
  char type;
  uint8_t width;
  uint8_t decimals;
};
// Writes a new, empty table (and its memo file) in the connection's format for new files.
void dbfCreateTable(DbfConnection* connection, const char* fileName, bool oem,
                    std::span<const DbfNewField> fields);
// Removes the deleted records of the table of the use (opened exclusively) and compacts its
// memo file. The records are taken in record order; the count packed goes to the statement.
void dbfPackTable(DbfConnection* connection, DbfStatement* packStatement, DbfTableUse* use);

// The byte offset of record n.
inline uint32_t dbfRecordOffset(const DbfTable* table, uint32_t record) {
  return table->headerLength + (record - 1) * uint32_t{table->recordLength};
}
