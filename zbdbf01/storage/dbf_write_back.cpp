// Records held back until a change statement's end (see dbf_write_back.h).
#include "zbdbf01/storage/dbf_write_back.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_journal.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/storage/dbf_read_block.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// A gap of unchanged bytes at most this long between two held records is written too (read from
// the file) when no other program can write the table: a write call costs more than that many
// bytes more of it.
constexpr uint64_t kFilledGap = 16 * 1024;
// The longest window written as one (one piece of the file layer): a window a lock of another
// program cuts into, or one reaching past what this open holds locked, costs a write per run.
constexpr uint64_t kMaxRun = 64 * 1024 - 1;
// Held records past this many bytes are written out early: the statement's memory stays bounded,
// at the cost of one more sync.
constexpr size_t kMaxHeldBytes = 64 * 1024 * 1024;
// What a held record costs besides its image (its node in the map), for that bound.
constexpr size_t kHeldRecordCost = 64;

}  // namespace

// The bytes [lo, hi) of a record are held; its image lies at slot * recordLength.
struct DbfHeldRecord {
  uint16_t lo;
  uint16_t hi;
  uint32_t slot;
};

struct DbfWriteBack {
  std::map<uint32_t, DbfHeldRecord> records;
  std::vector<uint8_t> images;
};

namespace dbf {

DeferredRecordWrites::DeferredRecordWrites(DbfTable* table) : table_(table->writeBack == nullptr ? table : nullptr) {
  if (table_ != nullptr) table_->writeBack = new DbfWriteBack;
}

DeferredRecordWrites::~DeferredRecordWrites() {
  if (table_ == nullptr) return;
  // Bytes dropped unwritten leave the blocks of records read, which hold them.
  if (!table_->writeBack->records.empty()) forgetAllBlocks(table_);
  delete table_->writeBack;
  table_->writeBack = nullptr;
}

bool holdsRecordWrites(const DbfTable* table) { return table->writeBack != nullptr; }

bool holdRecordBytes(DbfTable* table, uint32_t record, uint32_t at, std::span<const uint8_t> bytes,
                     const uint8_t* image) {
  DbfWriteBack* held = table->writeBack;
  if (held == nullptr || bytes.empty()) return held != nullptr;
  const uint32_t length = table->recordLength;
  if (held->images.size() + held->records.size() * kHeldRecordCost + length > kMaxHeldBytes) flushHeldRecords(table);
  const auto lo = static_cast<uint16_t>(at);
  const auto hi = static_cast<uint16_t>(at + bytes.size());
  auto [it, fresh] = held->records.try_emplace(record, DbfHeldRecord{lo, hi, 0});
  DbfHeldRecord& h = it->second;
  if (fresh) {
    h.slot = static_cast<uint32_t>(held->images.size() / length);
    held->images.insert(held->images.end(), image, image + length);
  } else {
    // The bytes between the held piece and the new one come from the writer's record as it is now.
    uint8_t* kept = held->images.data() + size_t{h.slot} * length;
    const uint16_t newLo = std::min(h.lo, lo), newHi = std::max(h.hi, hi);
    for (uint16_t i = newLo; i < newHi; ++i) {
      if (i < h.lo || i >= h.hi) kept[i] = image[i];
    }
    h.lo = newLo;
    h.hi = newHi;
  }
  std::memcpy(held->images.data() + size_t{h.slot} * length + at, bytes.data(), bytes.size());
  return true;
}

void overlayHeldRecords(const DbfTable* table, uint32_t first, uint32_t count, uint8_t* bytes) {
  const DbfWriteBack* held = table->writeBack;
  if (held == nullptr || held->records.empty() || count == 0) return;
  const uint32_t length = table->recordLength;
  for (auto it = held->records.lower_bound(first); it != held->records.end() && it->first - first < count; ++it) {
    const DbfHeldRecord& h = it->second;
    std::memcpy(bytes + size_t{it->first - first} * length + h.lo,
                held->images.data() + size_t{h.slot} * length + h.lo, h.hi - h.lo);
  }
}

void flushHeldRecords(DbfTable* table) {
  DbfWriteBack* held = table->writeBack;
  if (held == nullptr || held->records.empty()) return;
  using Iterator = std::map<uint32_t, DbfHeldRecord>::const_iterator;
  // Runs of adjacent held bytes, grouped into windows across short gaps: a window is read from the
  // file at once. Only the runs are journaled. Where no other program can change the records in
  // the gaps (the table is open exclusively, or this open holds the whole window locked: the
  // records' locks and the gaps bridged between them) a window is written whole, its gaps with
  // the bytes they hold (unchanged: a torn write of them leaves them as they were); otherwise only
  // its runs are written.
  struct Run {
    uint64_t start, end;
    Iterator first, last;  // the held records in it: [first, last)
  };
  struct Window {
    uint64_t start, end;
    size_t firstRun, lastRun;  // [firstRun, lastRun) of runs
  };
  const bool exclusive = (table->openFlags & kOpenExclusive) != 0;
  const uint32_t length = table->recordLength;
  std::vector<Run> runs;
  std::vector<Window> windows;
  for (auto it = held->records.cbegin(); it != held->records.cend(); ++it) {
    const uint64_t base = dbfRecordOffset(table, it->first);
    const uint64_t start = base + it->second.lo, end = base + it->second.hi;
    if (!runs.empty() && start == runs.back().end && end - windows.back().start <= kMaxRun) {
      runs.back().end = end;
      runs.back().last = std::next(it);
      windows.back().end = end;
      continue;
    }
    runs.push_back({start, end, it, std::next(it)});
    if (!windows.empty() && start - windows.back().end <= kFilledGap && end - windows.back().start <= kMaxRun) {
      windows.back().end = end;
      windows.back().lastRun = runs.size();
    } else {
      windows.push_back({start, end, runs.size() - 1, runs.size()});
    }
  }
  // Every byte the writes overwrite is in the journal before the first of them, which syncs it:
  // one sync for the whole statement.
  std::vector<uint8_t> bytes;
  auto readWindow = [&](const Window& w) {
    bytes.assign(w.end - w.start, 0);
    if (readLongAt(table->dbfHandle, w.start, bytes) != bytes.size()) utlRaise(kMsgRecordReadError);
  };
  for (const Window& w : windows) {
    readWindow(w);
    for (size_t k = w.firstRun; k < w.lastRun; ++k) {
      const Run& r = runs[k];
      journalCaptureKnown(table->dbfHandle, r.start, std::span(bytes).subspan(r.start - w.start, r.end - r.start));
    }
  }
  auto put = [&](const Run& r, uint64_t at) {
    for (auto it = r.first; it != r.last; ++it) {
      const DbfHeldRecord& h = it->second;
      std::memcpy(bytes.data() + (dbfRecordOffset(table, it->first) + h.lo - at),
                  held->images.data() + size_t{h.slot} * length + h.lo, h.hi - h.lo);
    }
  };
  for (const Window& w : windows) {
    const bool whole = exclusive || dos::HoldsLockedRange(table->dbfHandle, static_cast<uint32_t>(w.start),
                                                          static_cast<uint32_t>(w.end - w.start));
    if (whole) {
      if (w.lastRun - w.firstRun > 1) {
        readWindow(w);
      } else {
        bytes.assign(w.end - w.start, 0);
      }
      for (size_t k = w.firstRun; k < w.lastRun; ++k) put(runs[k], w.start);
      writeSavedAt(table->dbfHandle, w.start, bytes);
      continue;
    }
    for (size_t k = w.firstRun; k < w.lastRun; ++k) {
      const Run& r = runs[k];
      bytes.assign(r.end - r.start, 0);
      put(r, r.start);
      writeSavedAt(table->dbfHandle, r.start, bytes);
    }
  }
  held->records.clear();
  held->images.clear();
  table->flags |= kTableWritten;
}

}  // namespace dbf
