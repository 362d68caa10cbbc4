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
#include <string>
#include <string_view>

#include "platform/dos/file.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zmutl01/include/zb_mem.h"

struct DbfTableUse;
struct IdxFile;
struct TmpFile;
struct DbfLockEntry;
struct DbfReadBlock;
struct DbfWriteBack;

// Changes a transaction made to a table and has not yet written to its files: every record read
// of the table passes through it, so that the transaction sees its own changes. The transaction
// log keeps it (the statements' layer); the storage only asks it.
//
// The rows the transaction appended follow the file's records as its first append found them:
// with n records then, its kth appended row is record n + k until the commit writes it, whatever
// other programs append meanwhile (their rows stay unseen by it until the commit, which appends
// its rows after them), so a number stands for one row all through the transaction. A memo text set by the transaction
// shows in its memo field as a mark (kPendingMemoMark and the text's number in nine digits), which
// memo reads answer with the text.
class DbfPendingChanges {
 public:
  // Puts the pending changes of the use's current record (just read) into its buffer.
  virtual void applyTo(DbfTableUse* use) const = 0;
  virtual uint32_t appendedCount() const = 0;
  // The file's records when the first row was appended.
  virtual uint32_t appendedBase() const = 0;
  // Puts appended row k (from 1), as the transaction left it, into the use's buffer.
  virtual void readAppended(DbfTableUse* use, uint32_t k) const = 0;
  // The memo text of a mark's number; null for none.
  virtual const std::string* memoText(uint32_t number) const = 0;

 protected:
  ~DbfPendingChanges() = default;
};

constexpr char kPendingMemoMark = '\x01';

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
// countUnderLock is the header's count, read or written while this table held the DBF header
// lock: no other program can append before the lock goes, so an append need not read it again.
constexpr uint8_t kOpenCountKnown = 0x20;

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
  uint32_t headerCount;     // a damaged table's header count, past the whole records it holds
  IdxFile* indexes;         // open index files (none until indexes are opened)
  dos::Handle dbfHandle;
  dos::Handle memoHandle;   // 0 while the memo file is not open
  uint16_t memoBlockSize;
  uint32_t lastMemoLength;  // extent of the memo last read (bytes of its text or file bytes)
  uint32_t lastMemoBlock;
  DbfLockEntry* recordLocks;       // record lock entries by record (dbf_lock_entries.h)
  uint32_t recordLockCount;         // entries held
  uint32_t recordLockSlots;         // slots of recordLocks: 0 or a power of two
  uint32_t recordLockReleases;      // entries removed so far (a lock given back moves it on)
  DbfReadBlock* readBlocks;         // the blocks of its uses' scans (dbf_read_block.h)
  TmpFile* logFile;         // transaction log (none until transactions are kept)
  uint32_t logLength;
  uint32_t logEntries;
  const DbfPendingChanges* pending;  // the transaction's changes not yet written, or none
  uint16_t headerLength;
  uint8_t anyNames;         // opened by a full path that need not follow DOS name rules
  DbfField* fields;         // fieldCount entries
  uint32_t recordReads;     // records read by dbfReadRecord (statistics for tests and benchmarks)
  uint32_t countUnderLock;  // kOpenCountKnown: the header's count, while recordCount still says it
  DbfWriteBack* writeBack;  // record writes held until the change statement's end, or none (dbf_write_back.h)
  // Record lock regions taken so far (from 1): a record's lock entry and a block of records read
  // note it, so that a block read after a record was locked serves it (dbf_read_block.h).
  uint32_t lockTakes;
};

// Formats of the tables the driver creates (a connection's setting).
constexpr uint16_t kFormatDbase2 = 2;
constexpr uint16_t kFormatDbase3 = 3;
constexpr uint16_t kFormatDbase4 = 4;

// How a table is opened: exclusive asks for an exclusive open (FILE locking); readOnly never asks
// for writing (a read-only connection).
struct DbfOpenMode {
  bool exclusive = false;
  bool readOnly = false;
};

// The open tables of a connection are a list, newest first, linked through DbfTable::next: every
// use of a file in the connection shares its one table.
//
// The table of the list opened by that name (its full path), or null.
DbfTable* dbfFindTable(DbfTable* tables, const char* name);
// Finds in the list or opens the table of a file name (extension "DBF" by default). Raises on
// failure; a failed open leaves no table behind.
DbfTable* dbfOpenTable(DbfTable** tables, const char* name, DbfOpenMode mode);
// The same for a complete DOS path of any length (no completion, no 8.3 name rules): files that
// other programs named. Raises like dbfOpenTable.
DbfTable* dbfOpenTablePath(DbfTable** tables, const char* path, DbfOpenMode mode);
// Closes a table for good: writes the last-update date when it was modified, closes its files,
// unlinks it from the list, ends its pool.
void dbfCloseTable(DbfTable** tables, DbfTable* table);
// Opens the table's DBF file again as it was opened (read-only or read and write), so that a file
// another program replaced is seen; the record count is not read. A table holding locks, or open
// exclusively, keeps its handle. Raises the open's message with the file name.
void dbfReopenTable(DbfTable* table);
// Closes the tables that only the connection's cache of open files keeps (no use, not held by a
// transaction's log): a file about to be dropped, replaced or rebuilt must not stay open unseen.
void dbfCloseUnusedTables(DbfTable** tables);
// After a rollback put the table's files back as they were: blocks of records and the memo last
// read are forgotten and the count is read again; with reopen (files put back by rename) the
// table's files are opened again as they were opened.
void dbfReloadTableAfterRollback(DbfTable* table, bool reopen);
// Opens the table's DBF file again as it was opened (exclusively with its first byte locked, or
// shared), after its file was replaced; the memo file opens again when next needed. 0 or the
// open's message id.
uint16_t dbfOpenTableFileAgain(DbfTable* table);
// Writes today's date as the last-update date when the table was modified (failures ignored): at
// the close, and when the last use of a table the connection keeps open ends.
void dbfStampUpdateDate(DbfTable* table);

// The record count from the header, cut to the whole records the file holds (a writer that
// crashed, or a copy cut short, leaves a header that counts more; the table is then damaged).
uint32_t dbfReadCount(DbfTableUse* use);
// The count a new record follows: the one known under the header lock this table holds
// (kOpenCountKnown), else dbfReadCount's.
uint32_t dbfCountForAppend(DbfTableUse* use);
// Forgets the count known under the header lock: the header lock went, or the file was put back
// or replaced.
void dbfForgetKnownCount(DbfTable* table);
// Raises 1245 for a damaged table: nothing is written to it until PACK rewrites it whole.
void dbfRefuseDamaged(const DbfTable* table);
void dbfWriteCount(DbfTable* table);
// Reads record n into the use's buffer; sets the current record and the deleted state. Records
// read one after another come from a block of records read at once (dbf_read_block.h); a record
// the table holds a lock on always comes from the file.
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

// Turns a value in the transfer form of the field's type into the field text: C text, D
// date-time text, N/F packed decimal, L logical code, M memo text (written to the memo file).
// A null value leaves blanks. out holds the field width.
void dbfFormatField(DbfTableUse* use, uint16_t field, const void* value, int32_t length,
                    char* out, bool inTransaction);
// Puts a field text made by dbfFormatField into the record buffer and marks the buffer changed
// and the table modified.
void dbfPutField(DbfTableUse* use, uint16_t field, std::span<const char> text);

// Appending: dbfStartAppend makes the use's buffer a blank record and its current record the next
// one (the count is read again from the header unless counted); the caller fills the fields;
// dbfFinishAppend writes the record and raises the count, which is written to the header unless
// counted. The count grows only once the record is in the file.
uint32_t dbfStartAppend(DbfTableUse* use, bool counted);
void dbfFinishAppend(DbfTableUse* use, bool counted);
// A run of records appended at once: dbfStartAppendRun answers the number the first of count
// records will have (the count read again from the header); dbfFinishAppendRun writes the run
// (the records back to back, a byte for the end mark behind them) in one write, each record live,
// then the count once. The use is left on the run's last record.
uint32_t dbfStartAppendRun(DbfTableUse* use, uint32_t count);
void dbfFinishAppendRun(DbfTableUse* use, uint32_t first, std::span<uint8_t> run);

// A field of a table to be created.
struct DbfNewField {
  char name[dbf::kFieldNameSize];
  char type;
  uint8_t width;
  uint8_t decimals;
};
// Writes a new, empty table (and its memo file) in a format for new files (kFormatDbase...).
void dbfCreateTable(uint16_t format, const char* fileName, bool oem,
                    std::span<const DbfNewField> fields);
// Removes the deleted records of the table of the use (opened exclusively) and compacts its
// memo file. The records are taken in record order; answers how many were kept.
uint32_t dbfPackTableFiles(DbfTableUse* use);

// The byte offset of record n (from 1), computed in 64 bits.
inline uint64_t dbfRecordOffset(const DbfTable* table, uint32_t record) {
  return table->headerLength + (uint64_t{record} - 1) * table->recordLength;
}
// Inside a transaction that appended rows dbfReadCount counts them and the records before them
// (see DbfPendingChanges); dbfFileCount counts the file's records only.
uint32_t dbfFileCount(DbfTableUse* use);
// Which row the transaction appended record n is (from 1), or 0 for a record of the file.
uint32_t dbfPendingAppended(DbfTable* table, int32_t record);
// The count as last read, without reading the header (dbfReadCount's count for a transaction
// that appended rows): records up to it need no fresh count.
uint32_t dbfKnownCount(const DbfTable* table);

// The offset of record n, checked: n lies between 1 and the record count (read again from the
// header when n lies past the count kept: another program may have appended), and the whole record
// lies within the reach of DOS offsets. Raises 30020 otherwise. Record numbers come from callers
// and from index files, so every access to a record goes through here.
uint32_t dbfCheckedRecordOffset(DbfTable* table, int32_t record);
