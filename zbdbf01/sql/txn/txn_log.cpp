// The table transaction log (see txn_log.h): writing entries, the pending view that reads see,
// and the replay at commit.
#include "zbdbf01/sql/txn/txn_log.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "zbdbf01/index/idx_table_keys.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/txn/txn_pending_keys.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_owners.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zbdbf01/storage/dbf_write_back.h"
#include "zbdbf01/storage/memo_format.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_tmp.h"

namespace {

constexpr uint8_t kEntryRecordLocking = 0x01;
constexpr uint8_t kEntryOem = 0x10;
constexpr uint32_t kEntryHeadSize = 6;
constexpr uint32_t kFieldHeadSize = 6;
constexpr uint32_t kTmpPiece = 0xFFFF;  // the temporary file moves at most this many bytes a call

using MemoNumbers = std::map<uint16_t, uint32_t>;  // field index: the number of its memo text

// The changes of one record that reads inside the transaction see.
struct RecordView {
  int8_t deleted = -1;                           // -1 unchanged, else the state set
  std::map<uint16_t, std::vector<uint8_t>> fields;  // field index: its bytes as the file holds them
  MemoNumbers memos;
};

// The rows the transaction appended, as they stand now: their records as the file will hold them
// (memo fields aside) end to end in blocks that never move, and the memos of the rows that have
// any. A transaction may append many rows: each costs its record's bytes and no allocation.
class AppendedRows {
 public:
  uint32_t count() const { return count_; }
  // Row k, from 1.
  uint8_t* image(uint32_t k) { return blocks_[(k - 1) / perBlock_].get() + size_t{(k - 1) % perBlock_} * length_; }
  const uint8_t* image(uint32_t k) const { return const_cast<AppendedRows*>(this)->image(k); }
  const MemoNumbers& memos(uint32_t k) const {
    static const MemoNumbers kNone;
    const auto found = memos_.find(k);
    return found != memos_.end() ? found->second : kNone;
  }
  MemoNumbers& memosToChange(uint32_t k) { return memos_[k]; }
  void append(const uint8_t* record, uint16_t length, MemoNumbers memos) {
    if (count_ == 0) {
      length_ = length;
      perBlock_ = std::max<uint32_t>(1, kBlockBytes / length);
    }
    if (count_ % perBlock_ == 0) blocks_.emplace_back(new uint8_t[size_t{perBlock_} * length_]);
    ++count_;
    std::memcpy(image(count_), record, length_);
    if (!memos.empty()) memos_[count_] = std::move(memos);
  }

 private:
  static constexpr uint32_t kBlockBytes = 64 * 1024;
  uint16_t length_ = 0;
  uint32_t perBlock_ = 1;
  uint32_t count_ = 0;
  std::vector<std::unique_ptr<uint8_t[]>> blocks_;
  std::unordered_map<uint32_t, MemoNumbers> memos_;
};

// The log's view of the table's pending changes.
class PendingView final : public DbfPendingChanges {
 public:
  void applyTo(DbfTableUse* use) const override {
    const auto found = records_.find(static_cast<uint32_t>(use->currentRecord));
    if (found == records_.end()) return;
    const DbfTable* table = use->table;
    for (const auto& [field, bytes] : found->second.fields) {
      std::memcpy(use->recordBuffer + table->fields[field].offset, bytes.data(), bytes.size());
    }
    putMemoMarks(use, found->second.memos);
    if (found->second.deleted < 0) return;
    setDeleted(use, found->second.deleted != 0);
  }
  uint32_t appendedCount() const override { return appended_.count(); }
  uint32_t appendedBase() const override { return base_; }
  void readAppended(DbfTableUse* use, uint32_t k) const override {
    const uint8_t* image = appended_.image(k);
    std::memcpy(use->recordBuffer, image, use->table->recordLength);
    putMemoMarks(use, appended_.memos(k));
    setDeleted(use, image[0] == dbf::kDeletedFlag);
  }
  const std::string* memoText(uint32_t number) const override {
    return number < texts_.size() ? &texts_[number] : nullptr;
  }

  const uint8_t* appendedImage(uint32_t k) const { return appended_.image(k); }
  const MemoNumbers& appendedMemos(uint32_t k) const { return appended_.memos(k); }
  void noteField(uint32_t record, uint16_t field, const uint8_t* bytes, uint32_t length) {
    records_[record].fields[field].assign(bytes, bytes + length);
    changed_.push_back(record);
  }
  void noteDeleted(uint32_t record, bool deleted) { records_[record].deleted = deleted ? 1 : 0; }
  void noteMemo(uint32_t record, uint16_t field, const void* text, uint32_t length) {
    records_[record].memos[field] = keepText(text, length);
  }
  // The row being inserted starts: memos set before its append belong to it.
  void beginRow() { building_.clear(); }
  void noteBuildingMemo(uint16_t field, const void* text, uint32_t length) { building_[field] = keepText(text, length); }
  // The first appended row follows the file's records as they are now (base of them).
  void noteAppend(const uint8_t* record, uint16_t length, uint32_t base) {
    if (appended_.count() == 0) base_ = base;
    appended_.append(record, length, std::move(building_));
    building_.clear();
    changed_.push_back(base_ + appendedCount());
  }
  // Changes of appended row k change the row itself.
  void changeAppendedField(uint32_t k, uint16_t offset, const uint8_t* bytes, uint32_t length) {
    std::memcpy(appended_.image(k) + offset, bytes, length);
    changed_.push_back(base_ + k);
  }
  void changeAppendedMemo(uint32_t k, uint16_t field, const void* text, uint32_t length) {
    appended_.memosToChange(k)[field] = keepText(text, length);
  }
  void changeAppendedDeleted(uint32_t k, bool deleted) {
    appended_.image(k)[0] = deleted ? dbf::kDeletedFlag : dbf::kLiveFlag;
  }
  std::string_view text(uint32_t number) const { return texts_[number]; }
  std::span<const uint32_t> changed() const { return changed_; }
  PendingTagKeys* tagKeys(DbfTableUse* use) {
    for (const PendingTagKeysPtr& keys : tagKeys_) {
      if (dbfPendingTagKeysServe(*keys, use)) return keys.get();
    }
    return tagKeys_.emplace_back(dbfNewPendingTagKeys(use)).get();
  }

 private:
  uint32_t keepText(const void* text, uint32_t length) {
    texts_.emplace_back(static_cast<const char*>(text), length);
    return static_cast<uint32_t>(texts_.size() - 1);
  }
  // A memo field shows its pending text as a mark; an empty text as a blank field.
  void putMemoMarks(DbfTableUse* use, const MemoNumbers& memos) const {
    for (const auto& [field, number] : memos) {
      char* at = reinterpret_cast<char*>(use->recordBuffer + use->table->fields[field].offset);
      if (texts_[number].empty()) {
        std::memset(at, ' ', dbf::kMemoFieldWidth);
        continue;
      }
      char mark[dbf::kMemoFieldWidth + 1];
      std::snprintf(mark, sizeof mark, "%c%09u", kPendingMemoMark, number);
      std::memcpy(at, mark, dbf::kMemoFieldWidth);
    }
  }
  static void setDeleted(DbfTableUse* use, bool deleted) {
    use->recordBuffer[0] = deleted ? dbf::kDeletedFlag : dbf::kLiveFlag;
    use->stateFlags = static_cast<uint8_t>(deleted ? use->stateFlags | kStateDeleted
                                                   : use->stateFlags & ~kStateDeleted);
  }

  std::unordered_map<uint32_t, RecordView> records_;
  AppendedRows appended_;
  uint32_t base_ = 0;
  MemoNumbers building_;
  std::vector<std::string> texts_;  // memo texts by number, as given (ANSI)
  std::vector<uint32_t> changed_;   // see dbfLogChangedRecords
  std::vector<PendingTagKeysPtr> tagKeys_;
};

PendingView* viewOf(DbfTable* table) {
  return const_cast<PendingView*>(static_cast<const PendingView*>(table->pending));
}

void tmpMove(TmpFile* file, uint32_t offset, uint8_t* bytes, uint32_t length, bool write) {
  for (uint32_t done = 0; done < length;) {
    const auto n = static_cast<uint16_t>(std::min(length - done, kTmpPiece));
    const uint16_t error = write ? TMPWRITE(file, offset + done, bytes + done, n)
                                 : TMPREAD(file, offset + done, bytes + done, n);
    if (error != 0) utlRaise(error);
    done += n;
  }
}

void openLog(DbfTable* table) {
  auto view = std::make_unique<PendingView>();
  TmpFile* file = nullptr;
  if (const uint16_t error = TMPOPEN(table->pool, &file)) utlRaise(error);
  table->logFile = file;
  table->logLength = 0;
  table->logEntries = 0;
  table->openFlags |= kOpenHeld;
  table->pending = view.release();
}

// A change of a row the transaction appended changes the row in the view: it needs no entry.
void changeAppended(PendingView* view, DbfTableUse* use, uint32_t k, uint16_t field, uint32_t length,
                    const void* data, uint16_t type) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (type == kLogField) {
    view->changeAppendedField(k, use->table->fields[field].offset, bytes, length);
  } else if (type == kLogMemo) {
    view->changeAppendedMemo(k, field, data, length);
  } else if (type == kLogDelete) {
    view->changeAppendedDeleted(k, bytes == nullptr || bytes[0] != 0);
  }
}

}  // namespace

void dbfLogBeginRow(DbfTableUse* use) {
  if (use->table->pending != nullptr) viewOf(use->table)->beginRow();
}

uint32_t dbfLogWrite(DbfTableUse* use, uint32_t record, uint16_t field, uint32_t length,
                     const void* data, uint16_t type) {
  DbfTable* table = use->table;
  if (table->logFile == nullptr) openLog(table);
  PendingView* view = viewOf(table);
  // Memos of the row being inserted wait in the view for its append.
  if (type == kLogMemo && record == 0) {
    view->noteBuildingMemo(field, data, length);
    return table->logLength;
  }
  if (type != kLogAppend) {
    if (const uint32_t k = dbfPendingAppended(table, static_cast<int32_t>(record))) {
      changeAppended(view, use, k, field, length, data, type);
      return table->logLength;
    }
  }
  std::vector<uint8_t> entry(kEntryHeadSize);
  entry[0] = static_cast<uint8_t>(((use->stateFlags & kStateRecordLocking) ? kEntryRecordLocking : 0) |
                                  ((use->selectFlags & kUseOem) ? kEntryOem : 0));
  entry[1] = static_cast<uint8_t>(type);
  const auto* bytes = static_cast<const uint8_t*>(data);
  // A deletion sets the state its data names; without data (DELETE) the record is deleted.
  const bool deleted = bytes == nullptr || bytes[0] != 0;
  const uint32_t base = type == kLogAppend && view->appendedCount() == 0 ? dbfFileCount(use) : view->appendedBase();
  if (type == kLogAppend) {
    record = view->appendedCount() + 1;
  } else if (type == kLogDelete) {
    entry.push_back(deleted ? 1 : 0);
  } else if (type == kLogField || type == kLogMemo) {
    entry.resize(kEntryHeadSize + kFieldHeadSize);
    dbf::writeLe16(entry, kEntryHeadSize, field);
    dbf::writeLe32(entry, kEntryHeadSize + 2, length);
    if (length != 0) entry.insert(entry.end(), bytes, bytes + length);
  }
  dbf::writeLe32(entry, 2, record);
  if (table->logLength > UINT32_MAX - entry.size()) utlRaise(kUtlMsgDiskFull);
  tmpMove(table->logFile, table->logLength, entry.data(), static_cast<uint32_t>(entry.size()), true);
  // The entry is in the log: now reads may see it.
  if (type == kLogAppend) view->noteAppend(use->recordBuffer, table->recordLength, base);
  if (type == kLogField) view->noteField(record, field, bytes, length);
  if (type == kLogMemo) view->noteMemo(record, field, data, length);
  if (type == kLogDelete) view->noteDeleted(record, deleted);
  ++table->logEntries;
  table->logLength += static_cast<uint32_t>(entry.size());
  return table->logLength;
}

std::span<const uint32_t> dbfLogChangedRecords(const DbfTable* table) {
  if (table->pending == nullptr) return {};
  return static_cast<const PendingView*>(table->pending)->changed();
}

PendingTagKeys* dbfLogTagKeys(DbfTableUse* use) {
  if (use->table->pending == nullptr || use->index == nullptr) return nullptr;
  return viewOf(use->table)->tagKeys(use);
}

void dbfLogClose(DbfTable* table) {
  std::unique_ptr<PendingView> view(viewOf(table));
  table->pending = nullptr;
  if (table->logFile != nullptr) TMPCLOSE(table->logFile);
  table->logFile = nullptr;
  table->logEntries = 0;
  table->openFlags &= static_cast<uint8_t>(~kOpenHeld);
}

namespace {

struct Entry {
  uint8_t flags = 0;
  uint8_t type = 0;
  uint32_t record = 0;
  uint16_t field = 0;
  std::vector<uint8_t> data;
};

Entry readEntry(DbfTable* table, uint32_t* position) {
  Entry e;
  uint8_t head[kEntryHeadSize + kFieldHeadSize];
  tmpMove(table->logFile, *position, head, kEntryHeadSize, false);
  *position += kEntryHeadSize;
  e.flags = head[0];
  e.type = head[1];
  e.record = dbf::readLe32(head, 2);
  uint32_t length = 0;
  if (e.type == kLogDelete) {
    length = 1;
  } else if (e.type == kLogField || e.type == kLogMemo) {
    tmpMove(table->logFile, *position, head + kEntryHeadSize, kFieldHeadSize, false);
    *position += kFieldHeadSize;
    e.field = dbf::readLe16(head, kEntryHeadSize);
    length = dbf::readLe32(head, kEntryHeadSize + 2);
    if (e.field >= table->fieldCount) utlRaise(kMsgRecordReadError);
  }
  e.data.resize(length);
  tmpMove(table->logFile, *position, e.data.data(), length, false);
  *position += length;
  return e;
}

// Reads record n under the replay's write lock when the entry was written under RECORD locking.
void readForChange(DbfLogReplay& replay, uint32_t record) {
  DbfTableUse* use = replay.get();
  use->currentRecord = static_cast<int32_t>(record);
  use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  // A statement of this transaction may hold the record's write lock still: the replay writes
  // the connection's own changes, so it shares that lock.
  if (replay.locked()) lockRecordJoiningOwnUses(use);
  dbfReadRecord(use, static_cast<int32_t>(record));
}

// The record's write lock stays with the replay (see DbfLogReplay).
void writeChanged(DbfLogReplay& replay) {
  DbfTableUse* use = replay.get();
  use->stateFlags |= kStateChanged;
  use->table->flags |= kTableModified;
  dbfWriteRecord(use, 0);
}

// New memo block numbers waiting for the entry of their record. All entries belong to one record
// (the list is written out when another record's entry comes), so the list never holds more than
// one entry per field.
class PendingMemos {
 public:
  struct Memo {
    uint16_t field;
    char block[dbf::kMemoFieldWidth];
  };
  uint32_t record() const { return record_; }
  bool empty() const { return memos_.empty(); }
  // The block the field of the record now has, when a memo of this replay gave it one.
  const char* blockOf(uint32_t record, uint16_t field) const {
    if (record != record_) return nullptr;
    for (const Memo& m : memos_) {
      if (m.field == field) return m.block;
    }
    return nullptr;
  }
  void add(uint32_t record, uint16_t field, const char* block) {
    record_ = record;
    auto same = std::find_if(memos_.begin(), memos_.end(), [&](const Memo& m) { return m.field == field; });
    if (same == memos_.end()) same = memos_.insert(memos_.end(), Memo{field, {}});
    std::memcpy(same->block, block, dbf::kMemoFieldWidth);
  }
  // Puts the block numbers into the buffer of the use (holding their record) and empties the list.
  void applyTo(DbfTableUse* use) {
    for (const Memo& m : memos_) {
      std::memcpy(use->recordBuffer + use->table->fields[m.field].offset, m.block, dbf::kMemoFieldWidth);
    }
    memos_.clear();
  }

 private:
  uint32_t record_ = 0;
  std::vector<Memo> memos_;
};

// Writes waiting block numbers of another record than `record` into their record.
void settleOtherRecords(DbfLogReplay& replay, PendingMemos& memos, uint32_t record, bool force) {
  if (memos.empty() || (!force && memos.record() == record)) return;
  readForChange(replay, memos.record());
  memos.applyTo(replay.get());
  writeChanged(replay);
}

void replayMemo(DbfLogReplay& replay, PendingMemos& memos, const Entry& e) {
  DbfTableUse* use = replay.get();
  DbfTable* table = use->table;
  settleOtherRecords(replay, memos, e.record, false);
  // The memo replaces the field's current memo as a direct write would: the record's block (or the
  // block an earlier memo of this replay gave it).
  char current[dbf::kMemoFieldWidth];
  std::memset(current, ' ', sizeof current);
  if (const char* block = memos.blockOf(e.record, e.field)) {
    std::memcpy(current, block, sizeof current);
  } else if (e.record != 0) {
    dbfReadRecord(use, static_cast<int32_t>(e.record));
    std::memcpy(current, use->recordBuffer + table->fields[e.field].offset, sizeof current);
  }
  // The memo header is held with the table's files (holdTableFiles).
  dbfWriteMemo(use, reinterpret_cast<const char*>(e.data.data()), static_cast<uint32_t>(e.data.size()),
               current);
  memos.add(e.record, e.field, current);
}

void replayField(DbfLogReplay& replay, PendingMemos& memos, const Entry& e) {
  DbfTableUse* use = replay.get();
  const DbfField& f = use->table->fields[e.field];
  if (e.data.size() != f.width) utlRaise(kMsgRecordReadError);
  settleOtherRecords(replay, memos, e.record, false);
  readForChange(replay, e.record);
  // The keys of the tags on the field follow the change, as a direct write's would.
  idxChangeField(use, e.field, [&] {
    std::memcpy(use->recordBuffer + f.offset, e.data.data(), f.width);
    memos.applyTo(use);
  });
  writeChanged(replay);
}

void replayDelete(DbfLogReplay& replay, PendingMemos& memos, const Entry& e) {
  settleOtherRecords(replay, memos, e.record, true);
  readForChange(replay, e.record);
  dbfWriteDeleteFlag(replay.get(), !e.data.empty() && e.data[0] != 0);
}

// The record image of appended row k, as the transaction left it, into `image`: its memo texts
// go to the memo file, their fields take the new blocks' numbers.
void writeRowMemos(DbfTableUse* use, const PendingView& view, uint32_t k, uint8_t* image) {
  const DbfTable* table = use->table;
  const MemoNumbers& memos = view.appendedMemos(k);
  std::memcpy(image, view.appendedImage(k), table->recordLength);
  for (uint16_t f = 0; f < table->fieldCount; ++f) {
    if (table->fields[f].type != 'M') continue;
    char* field = reinterpret_cast<char*>(image + table->fields[f].offset);
    std::memset(field, ' ', dbf::kMemoFieldWidth);
    const auto memo = memos.find(f);
    if (memo == memos.end()) continue;
    const std::string_view text = view.text(memo->second);
    dbfWriteMemo(use, text.data(), static_cast<uint32_t>(text.size()), field);
  }
}

// Appended row k, as the transaction left it, goes to the end of the table with its memos and
// keys, as an INSERT outside a transaction would.
void replayAppend(DbfLogReplay& replay, PendingMemos& memos, const PendingView& view, const Entry& e) {
  DbfTableUse* use = replay.get();
  DbfTable* table = use->table;
  if (e.record == 0 || e.record > view.appendedCount()) utlRaise(kMsgRecordReadError);
  settleOtherRecords(replay, memos, 0, true);
  std::vector<uint8_t> image(table->recordLength);
  writeRowMemos(use, view, e.record, image.data());
  dbfStartAppend(use, false);
  std::memcpy(use->recordBuffer, image.data(), table->recordLength);
  idxAppendWithKeys(use, [&] { dbfFinishAppend(use, false); });
  // Appended live (an append always is), then deleted, as the transaction's DELETE left it.
  if (image[0] == dbf::kDeletedFlag) dbfWriteDeleteFlag(use, true);
}

// Live appended rows that follow each other in the log, written to the table together: each row's
// memos, then each row's keys, then every record in one write, then the count once. The files end
// as the rows' appends one by one would leave them.
class AppendRun {
 public:
  static constexpr size_t kMaxBytes = size_t{1} << 16;  // bounds the run's buffer

  // Whether the entry appends a live row the run may take (a deleted one is appended on its own).
  static bool takes(const PendingView& view, const Entry& e) {
    return e.type == kLogAppend && e.record != 0 && e.record <= view.appendedCount() &&
           view.appendedImage(e.record)[0] != dbf::kDeletedFlag;
  }
  // Whether the entry, one the run takes, must wait for the run written first: rows of a run
  // share the locking and character set their entries were written with.
  bool endsBefore(const Entry& e, uint16_t recordLength) const {
    return !rows_.empty() && (e.flags != flags_ || (rows_.size() + 1) * recordLength > kMaxBytes);
  }
  void add(const Entry& e) {
    flags_ = e.flags;
    rows_.push_back(e.record);
  }
  void write(DbfLogReplay& replay, PendingMemos& memos, const PendingView& view) {
    if (rows_.empty()) return;
    DbfTableUse* use = replay.get();
    const uint16_t length = use->table->recordLength;
    settleOtherRecords(replay, memos, 0, true);
    std::vector<uint8_t> run(size_t{length} * rows_.size() + 1u);
    for (size_t i = 0; i < rows_.size(); ++i) writeRowMemos(use, view, rows_[i], run.data() + i * length);
    const uint32_t first = dbfStartAppendRun(use, static_cast<uint32_t>(rows_.size()));
    use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
    for (size_t i = 0; i < rows_.size(); ++i) {
      std::memcpy(use->recordBuffer, run.data() + i * length, length);
      use->currentRecord = static_cast<int32_t>(first + i);
      idxInsertRecordKeys(use);
    }
    dbfFinishAppendRun(use, first, run);
    rows_.clear();
  }

 private:
  std::vector<uint32_t> rows_;  // the rows' numbers among those the transaction appended
  uint8_t flags_ = 0;
};

template <class Work>
void keepErrors(Work&& work) {
  dbf::KeptError kept;
  if (utlCatch(std::forward<Work>(work))) utlClearPendingError();
}

}  // namespace

DbfLogReplay::DbfLogReplay(DbfTable* table) : buffer_(table->recordLength + 2u, 0) {
  uint16_t bit = 1;
  while (bit != 0 && (table->useMask & bit)) bit = static_cast<uint16_t>(bit << 1);
  if (bit == 0) utlRaise(kMsgUseCountExceeded);
  buffer_[table->recordLength] = dbf::kEndOfFile;
  use_.table = table;
  use_.useBit = bit;
  use_.recordBuffer = buffer_.data();
  table->useMask |= bit;
}

DbfLogReplay::~DbfLogReplay() {
  // Every lock the replay took goes, whichever entry failed.
  keepErrors([&] { lockReleaseStatement(&use_, kLockWrite); });
  keepErrors([&] { lockReleaseTableFiles(&use_); });
  use_.table->useMask &= static_cast<uint16_t>(~use_.useBit);
}

void DbfLogReplay::holdTableFiles() {
  if (!locked() || filesHeld_) return;
  lockTableFiles(&use_);
  filesHeld_ = true;
}

void dbfLogCommit(DbfTable* table, DbfLogReplay& replay) {
  if (table->logFile == nullptr) return;
  // The replay reads the files as they are, not through the pending view.
  const DbfPendingChanges* view = table->pending;
  const PendingView& rows = *viewOf(table);
  table->pending = nullptr;
  dbf::OnRaise restore([&] { table->pending = view; });
  // The records the log changes in place are written at the replay's end, journaled exactly with
  // one sync (under shared locking the journal saves nothing ahead of a write), while the replay's
  // locks still hold them.
  dbf::DeferredRecordWrites held(table);
  PendingMemos memos;
  AppendRun run;
  uint32_t position = 0;
  for (uint32_t n = 0; n < table->logEntries; ++n) {
    DbfTableUse* use = replay.get();
    std::memset(use->recordBuffer, ' ', table->recordLength);
    const Entry e = readEntry(table, &position);
    const bool joins = AppendRun::takes(rows, e);
    if (!joins || run.endsBefore(e, table->recordLength)) run.write(replay, memos, rows);
    // These only ever turn on: a later entry without them does not clear them.
    if (e.flags & kEntryRecordLocking) use->stateFlags |= kStateRecordLocking;
    if (e.flags & kEntryOem) use->selectFlags |= kUseOem;
    replay.holdTableFiles();
    if (joins) {
      run.add(e);
      continue;
    }
    switch (e.type) {
      case kLogMemo: replayMemo(replay, memos, e); break;
      case kLogField: replayField(replay, memos, e); break;
      case kLogDelete: replayDelete(replay, memos, e); break;
      case kLogAppend: replayAppend(replay, memos, rows, e); break;
      default: utlRaise(kMsgRecordReadError);
    }
  }
  run.write(replay, memos, rows);
  settleOtherRecords(replay, memos, 0, true);
  dbf::flushHeldRecords(table);
  restore.disarm();
  table->pending = view;
}
