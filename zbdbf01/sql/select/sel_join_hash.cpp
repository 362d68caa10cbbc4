// The hash join of an inner table no index serves (see sel_join_hash.h).
#include "zbdbf01/sql/select/sel_join_hash.h"

#include <algorithm>
#include <cstring>

#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_range_where.h"
#include "zbdbf01/storage/dbf_format.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Entries of a spilled chunk read at once by a probe; every such entry is sampled in memory.
constexpr uint32_t kJoinStride = 512;

// Field types whose equality a hash decides, by class: texts, numbers with dates (both compare as
// numbers), logicals.
char joinEqualityClass(char type) {
  switch (type) {
    case 'C': return 'C';
    case 'N': case 'F': case 'D': return 'N';
    case 'L': return 'L';
    default: return 0;
  }
}

// Says whether equal values of the two fields are sure to get equal hashes. Both must be of one
// class, so a number can meet a date but not a text.
bool joinHashable(const DbfStatement* statement, const DbfField& inner, const DbfField& outer) {
  const char c = joinEqualityClass(inner.type);
  if (c == 0 || c != joinEqualityClass(outer.type)) return false;
  if (c != 'C') return true;
  // A national collation may hold texts of different bytes equal, which a hash would tell apart.
  if (utlCollationIsNational()) return false;
  // dBASE texts compare over the right operand's length: only equal widths compare whole.
  return (statement->flags & kStmtAnsiSql) != 0 || inner.width == outer.width;
}

// The result depends on the order of the keys, so the inner and the outer side must both fold them
// in the order of columns_.
uint64_t joinCombine(uint64_t h, uint64_t k) { return (h ^ k) * 0x9E3779B97F4A7C15ULL + (h >> 29); }

// A bitmap of the top 16 bits of hashes' top halves: most hashes that meet none are told by one
// bit in a few kilobytes.
constexpr size_t kTopBitWords = size_t{1} << 10;
// The upper 10 bits choose the word and the next 6 the bit: top 0x00C50000 marks bit 5 of word 3.
void markTop(std::vector<uint64_t>& bits, uint32_t top) { bits[top >> 22] |= uint64_t{1} << ((top >> 16) & 63); }
bool topMarked(const std::vector<uint64_t>& bits, uint32_t top) {
  return (bits[top >> 22] & (uint64_t{1} << ((top >> 16) & 63))) != 0;
}

}  // namespace

// One object serves the whole program and is handed out by reference; plan and build look at it
// anew on each call.
SelJoinSettings& selJoinSettings() {
  static SelJoinSettings settings;
  return settings;
}

// Collects the equalities between this use and uses before it in FROM order. Returns null when
// hashing cannot serve the use, and the caller then has to join without it.
std::unique_ptr<SelJoinHash> SelJoinHash::plan(const DbfStatement* statement, const DbfTableUse* use) {
  if (!selJoinSettings().hashing || use == statement->tableUses) return nullptr;
  if ((use->selectFlags & kUseOuterOptional) || (statement->flags & kStmtForUpdate)) return nullptr;
  const uint16_t position = dbfUsePosition(statement, use);
  std::vector<Column> columns;
  for (const SelFieldEquality& e : selWhereFieldEqualities(statement)) {
    Column c{};
    // The equality may be written either way round; the outer side must come earlier, as its row
    // is already set when this use is searched. For the use at position 2, an equality with
    // position 0 serves and one with position 3 does not.
    if (e.leftUse == position && e.rightUse < position) {
      c = {e.leftField, e.rightUse, e.rightField};
    } else if (e.rightUse == position && e.leftUse < position) {
      c = {e.rightField, e.leftUse, e.leftField};
    } else {
      continue;
    }
    const DbfTableUse* outer = dbfUseAt(statement, c.outerUse);
    if (outer == nullptr || c.innerField >= use->table->fieldCount ||
        c.outerField >= outer->table->fieldCount) {
      continue;
    }
    // An equality that cannot be hashed is dropped and the others still narrow the search, so the
    // candidates must be tested against the full condition.
    if (!joinHashable(statement, use->table->fields[c.innerField], outer->table->fields[c.outerField])) continue;
    columns.push_back(c);
  }
  if (columns.empty()) return nullptr;
  auto hash = std::make_unique<SelJoinHash>();
  hash->columns_ = std::move(columns);
  return hash;
}

SelJoinHash::~SelJoinHash() = default;

// Sorts a full chunk by hash and then record number, and appends it to the work file. The samples
// kept in memory let searchChunk read just the blocks that can match.
void SelJoinHash::spill(std::vector<uint64_t>& chunk) {
  std::sort(chunk.begin(), chunk.end());
  if (file_ == nullptr) file_ = std::make_unique<SelRunFile>();
  uint64_t offset = 0;
  // The new chunk starts after all earlier ones, so this sum is taken before its own size is
  // added.
  for (const uint32_t n : chunkSizes_) offset += uint64_t{n} * sizeof(uint64_t);
  file_->write(offset, chunk.data(), static_cast<uint32_t>(chunk.size() * sizeof(uint64_t)));
  std::vector<uint64_t> samples;
  // A chunk of 1300 entries is sampled at entries 0, 512 and 1024.
  for (size_t i = 0; i < chunk.size(); i += kJoinStride) samples.push_back(chunk[i]);
  chunkSizes_.push_back(static_cast<uint32_t>(chunk.size()));
  samples_.push_back(std::move(samples));
  chunk.clear();
}

// Hashes of the outer table are taken when it has this many times fewer records than the use's.
constexpr uint32_t kFilterRatio = 8;

// Collects the hashes of a much smaller outer table, so that build can leave out inner records
// that meet none of them. False means no filter, which costs only space and time.
bool SelJoinHash::makeOuterFilter(DbfStatement* statement, uint32_t count) {
  filtered_ = false;
  const uint16_t position = columns_.front().outerUse;
  // The filter reads one outer table, so all columns must take their outer value from the same
  // use.
  for (const Column& c : columns_) {
    if (c.outerUse != position) return false;
  }
  DbfTableUse* outer = dbfUseAt(statement, position);
  if (outer == nullptr || outer->table->pending != nullptr || outer->currentRecord <= 0) return false;
  uint32_t outerCount = dbfReadCount(outer);
  if (outer->recordLimit != 0) outerCount = std::min(outerCount, outer->recordLimit);
  // With 8000 inner records, the outer table may have at most 1000. The product is formed in 64
  // bits so that it cannot overflow.
  if (uint64_t{outerCount} * kFilterRatio > count) return false;
  // The outer use stands on its row: the filter reads the records through it and puts the row back.
  const uint16_t length = outer->table->recordLength;
  const std::vector<uint8_t> row(outer->recordBuffer, outer->recordBuffer + length);
  const int32_t record = outer->currentRecord;
  const uint8_t state = outer->stateFlags;
  const ExprContext context = selContext(statement);
  std::vector<uint32_t> hashes;
  bool decided = true;
  const bool failed = utlCatch([&] {
    for (uint32_t r = 1; r <= outerCount && decided; ++r) {
      dbfReadRecord(outer, static_cast<int32_t>(r));
      uint64_t h = 0;
      bool none = false;
      for (const Column& c : columns_) {
        const ExprEqualKey key = exprEqualityKey(context, outer, c.outerField);
        // One value that no hash decides makes the filter useless, since its record could match
        // anything.
        decided = decided && key.kind != ExprEqualKind::kAnything;
        none = none || key.kind == ExprEqualKind::kNothing;
        h = joinCombine(h, key.hash);
      }
      // The top half is enough, as that is the part of the hash an entry keeps.
      if (!none) hashes.push_back(static_cast<uint32_t>(h >> 32));
    }
  });
  if (failed) utlClearPendingError();
  // The row goes back before the failure is acted on, so the outer use stands where it did on
  // every outcome.
  std::memcpy(outer->recordBuffer, row.data(), length);
  outer->currentRecord = record;
  outer->stateFlags = state;
  if (failed || !decided) return false;
  std::sort(hashes.begin(), hashes.end());
  hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
  filterBits_.assign(kTopBitWords, 0);
  for (const uint32_t top : hashes) markTop(filterBits_, top);
  filterHashes_ = std::move(hashes);
  filterUse_ = position;
  // Remembers how far the filter looked, for filterSaw to check later outer rows against.
  filterCount_ = outerCount;
  filtered_ = true;
  return true;
}

// May let through a hash that merely shares its top half with an outer one, but never refuses one
// the filter has seen.
bool SelJoinHash::passesFilter(uint64_t h) const {
  const auto top = static_cast<uint32_t>(h >> 32);
  if (!topMarked(filterBits_, top)) return false;
  return std::binary_search(filterHashes_.begin(), filterHashes_.end(), top);
}

// An outer record beyond the count read for the filter was not considered, so its matches may be
// missing from the entries. The probe then declines to answer.
bool SelJoinHash::filterSaw(const DbfStatement* statement) const {
  if (!filtered_) return true;
  const DbfTableUse* outer = dbfUseAt(statement, filterUse_);
  return outer != nullptr && outer->currentRecord > 0 && static_cast<uint32_t>(outer->currentRecord) <= filterCount_;
}

// Reads every record once: its hash, and the record itself when the table is small. False when
// some record has a value no hash decides, or reading raised (the nested loops then meet it).
bool SelJoinHash::build(DbfStatement* statement, DbfTableUse* use) {
  // Set before the work starts, so a build that fails is not tried again by the next probe.
  built_ = true;
  usable_ = false;
  entries_.clear();
  slots_.reset();
  directory_.clear();
  file_.reset();
  chunkSizes_.clear();
  samples_.clear();
  kept_.clear();
  keptCount_ = 0;
  filtered_ = false;
  const SelJoinSettings& settings = selJoinSettings();
  const bool failed = utlCatch([&] {
    uint32_t count = dbfReadCount(use);
    if (use->recordLimit != 0) count = std::min(count, use->recordLimit);
    recordLength_ = use->table->recordLength;
    const bool filter = makeOuterFilter(statement, count);
    // Copies are kept only without a filter and within the limit: 1000 records of 100 bytes need
    // 100000 bytes.
    const bool keep = !filter && uint64_t{count} * recordLength_ <= settings.keptBytes;
    if (keep) kept_.resize(size_t{count} * recordLength_);
    const ExprContext context = selContext(statement);
    const uint32_t chunk = std::max<uint32_t>(settings.chunkEntries, kJoinStride);
    entries_.reserve(std::min(count, chunk));
    for (uint32_t r = 1; r <= count; ++r) {
      dbfReadRecord(use, static_cast<int32_t>(r));
      if (keep) std::memcpy(kept_.data() + size_t{r - 1} * recordLength_, use->recordBuffer, recordLength_);
      uint64_t h = 0;
      bool matches = true;
      for (const Column& c : columns_) {
        const ExprEqualKey key = exprEqualityKey(context, use, c.innerField);
        // Leaves the lambda with usable_ still false, so probes decline and no kept record is
        // served.
        if (key.kind == ExprEqualKind::kAnything) return;
        matches = matches && key.kind == ExprEqualKind::kHashed;
        h = joinCombine(h, key.hash);
      }
      if (!matches) continue;  // NULL: equal to no outer value
      if (filter && !passesFilter(h)) continue;  // equal to no outer value either
      // A full chunk is spilled only when another entry arrives, so a table that just fills one
      // chunk stays in memory.
      if (entries_.size() == chunk) spill(entries_);
      // The top half of the hash goes above the record number: hash 0xABCD123455667788 and record
      // 7 give 0xABCD123400000007. Sorting entries thus orders equal hashes by record.
      entries_.push_back((h >> 32) << 32 | r);
    }
    // Once one chunk is in the file, the rest must follow, because probe searches either the file
    // or the directory, not both.
    if (file_ != nullptr && !entries_.empty()) spill(entries_);
    if (file_ == nullptr) makeDirectory();
    // Set at the end, so visit serves copies only after all of them have been read.
    keptCount_ = keep ? count : 0;
    usable_ = true;
  });
  if (failed) {
    utlClearPendingError();
    entries_ = {};
    file_.reset();
    kept_ = {};
    keptCount_ = 0;
  }
  return usable_;
}

// A probe finds its entries in O(1): about one entry per slot of the directory. The entries, in
// record order as read, are distributed to their slots in that order (a stable counting sort), so
// each slot lists its records in record order.
void SelJoinHash::makeDirectory() {
  // Grows until twice the slots would reach the number of entries, up to 20 bits: 1000 entries
  // give 9 bits, that is 512 slots.
  directoryBits_ = 1;
  while (directoryBits_ < 20 && (size_t{2} << directoryBits_) < entries_.size()) ++directoryBits_;
  // The slot is the topmost bits of the hash; probe and anyInSlot must compute it the same way.
  const auto slotOf = [this](uint64_t e) { return static_cast<size_t>(e >> 32 >> (32 - directoryBits_)); };
  directory_.assign((size_t{1} << directoryBits_) + 1, 0);
  for (const uint64_t e : entries_) ++directory_[slotOf(e) + 1];
  // Turns counts into start positions: slots with 2, 0 and 3 entries give 0, 2, 2, 5. The extra
  // last element ends the last slot.
  for (size_t i = 1; i < directory_.size(); ++i) directory_[i] += directory_[i - 1];
  slots_ = std::make_unique_for_overwrite<uint64_t[]>(entries_.size());
  // The write positions advance in a copy, so that directory_ keeps the starts.
  std::vector<uint32_t> next(directory_.begin(), directory_.end() - 1);
  for (const uint64_t e : entries_) slots_[next[slotOf(e)]++] = e;
  slotBits_.assign(kTopBitWords, 0);
  for (const uint64_t e : entries_) markTop(slotBits_, static_cast<uint32_t>(e >> 32));
  entries_ = {};
}

void SelJoinHash::searchChunk(size_t chunk, uint64_t low, uint64_t high, std::vector<uint32_t>& records) {
  const std::vector<uint64_t>& samples = samples_[chunk];
  size_t block = static_cast<size_t>(std::lower_bound(samples.begin(), samples.end(), low) - samples.begin());
  // Matches can begin inside the block before the first sample not below low: with samples 10, 50,
  // 90 and low 60, the search starts at the block of 50.
  if (block > 0) --block;
  uint64_t chunkStart = 0;
  for (size_t c = 0; c < chunk; ++c) chunkStart += chunkSizes_[c];
  const uint32_t size = chunkSizes_[chunk];
  // The chunk is sorted, so once a block's first entry is above high, no later block can match.
  for (; block < samples.size() && samples[block] <= high; ++block) {
    const uint32_t first = static_cast<uint32_t>(block) * kJoinStride;
    const uint32_t n = std::min(kJoinStride, size - first);
    block_.resize(n);
    file_->read((chunkStart + first) * sizeof(uint64_t), block_.data(), n * static_cast<uint32_t>(sizeof(uint64_t)));
    for (const uint64_t e : block_) {
      // The cast drops the hash half and leaves the record number.
      if (e >= low && e <= high) records.push_back(static_cast<uint32_t>(e));
    }
  }
}

// Lists the inner records that may match the current outer rows. False means the hash cannot tell
// and the whole table must be searched; true with an empty list means nothing matches. The records
// are candidates, since equal top halves of two hashes do not prove equal values.
bool SelJoinHash::probe(DbfStatement* statement, DbfTableUse* use, std::vector<uint32_t>& records) {
  records.clear();
  if (use->table->pending != nullptr) return false;
  if (!built_) build(statement, use);
  if (!usable_ || !filterSaw(statement)) return false;
  const ExprContext context = selContext(statement);
  uint64_t h = 0;
  for (const Column& c : columns_) {
    const ExprEqualKey key = exprEqualityKey(context, dbfUseAt(statement, c.outerUse), c.outerField);
    if (key.kind == ExprEqualKind::kAnything) return false;
    if (key.kind == ExprEqualKind::kNothing) return true;  // NULL meets no record
    h = joinCombine(h, key.hash);
  }
  // These bounds enclose the entries of this hash half whatever their record number.
  const uint64_t low = (h >> 32) << 32;
  const uint64_t high = low | 0xFFFFFFFFULL;
  if (file_ == nullptr) {
    const size_t slot = static_cast<size_t>(h >> 32 >> (32 - directoryBits_));
    for (uint32_t i = directory_[slot]; i < directory_[slot + 1]; ++i) {
      // A slot also holds other hashes that share its leading bits, so each entry is compared.
      if (slots_[i] >= low && slots_[i] <= high) records.push_back(static_cast<uint32_t>(slots_[i]));
    }
    return true;
  }
  // Chunks were filled in record order and each lists equal hashes by record, so the result is in
  // record order as in memory.
  for (size_t chunk = 0; chunk < chunkSizes_.size(); ++chunk) searchChunk(chunk, low, high, records);
  return true;
}

// The lookup of probe for a hash in memory, ending at the first hit. It needs the directory, which
// a spilled hash does not have.
bool SelJoinHash::anyInSlot(uint64_t h) const {
  if (!topMarked(slotBits_, static_cast<uint32_t>(h >> 32))) return false;
  const uint64_t low = (h >> 32) << 32;
  const uint64_t high = low | 0xFFFFFFFFULL;
  const size_t slot = static_cast<size_t>(h >> 32 >> (32 - directoryBits_));
  for (uint32_t i = directory_[slot]; i < directory_[slot + 1]; ++i) {
    if (slots_[i] >= low && slots_[i] <= high) return true;
  }
  return false;
}

// Tells how many of the outer records, from the first on, surely meet no inner record, so the
// caller can pass over them at once. It stops at the first that may match or that no hash decides;
// 0 promises nothing.
uint32_t SelJoinHash::unmatchedRun(DbfStatement* statement, const DbfTableUse* use, DbfTableUse* outer,
                                   const uint8_t* records, uint32_t first, uint32_t count) const {
  if (!built_ || !usable_ || filtered_ || file_ != nullptr || use->table->pending != nullptr) return 0;
  const uint16_t position = dbfUsePosition(statement, outer);
  // A column that depends on another outer use cannot be decided from these records alone.
  for (const Column& c : columns_) {
    if (c.outerUse != position) return 0;
  }
  const ExprContext context = selContext(statement);
  const DbfTable* table = outer->table;
  const uint16_t length = table->recordLength;
  for (uint32_t n = 0; n < count; ++n) {
    const uint8_t* record = records + size_t{n} * length;
    bool inBuffer = false;
    uint64_t h = 0;
    bool none = false;
    for (const Column& c : columns_) {
      // A number field is read where it lies; anything else from the use's buffer.
      const DbfField& f = table->fields[c.outerField];
      ExprEqualKey key{};
      const bool number = (f.type == 'N' || f.type == 'F') &&
                          exprNumberFieldEqualityKey(reinterpret_cast<const char*>(record) + f.offset, f.width,
                                                     f.decimals, &key);
      if (!number) {
        if (!inBuffer) {
          // Copied at most once per record, when a field needs it. The use's buffer and
          // currentRecord are not put back afterwards.
          std::memcpy(outer->recordBuffer, record, length);
          outer->currentRecord = static_cast<int32_t>(first + n);
          inBuffer = true;
        }
        key = exprEqualityKey(context, outer, c.outerField);
      }
      if (key.kind == ExprEqualKind::kAnything) return n;
      // A record with a NULL key matches nothing and the run goes on, but its remaining columns
      // are still checked for an undecidable value.
      none = none || key.kind == ExprEqualKind::kNothing;
      h = joinCombine(h, key.hash);
    }
    if (!none && anyInSlot(h)) return n;
  }
  return count;
}

// Serves a record from the copies made by build. On false the use is unchanged and the caller has
// to read the record from the file.
bool SelJoinHash::visit(DbfTableUse* use, uint32_t record) const {
  DbfTable* table = use->table;
  // Records locked by this program, or changed by its transaction, are read from the file.
  if (record == 0 || record > keptCount_ || table->recordLockCount != 0 || table->pending != nullptr) {
    return false;
  }
  // Records count from 1: record 3 of length 100 starts at byte 200. The state, the read count and
  // the position are then set as well, since no file read does it.
  std::memcpy(use->recordBuffer, kept_.data() + size_t{record - 1} * recordLength_, recordLength_);
  use->stateFlags &= static_cast<uint8_t>(~kStateReadUnderLock);
  ++table->recordReads;
  if (use->recordBuffer[0] == dbf::kDeletedFlag) {
    use->stateFlags |= kStateDeleted;
  } else {
    use->stateFlags &= static_cast<uint8_t>(~kStateDeleted);
  }
  use->currentRecord = static_cast<int32_t>(record);
  return true;
}
