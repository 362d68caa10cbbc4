// The SELECT executor's sort (see sel_sort.h).
//
// Runs: the buffer, sorted, is written whole at the end of the run file, so run k begins at record
// k x capacity. A merge pass merges groups of up to fanIn() runs of the run file into a new file,
// each group becoming one run, and the new file replaces the old. The last merge, which delivers
// the records, happens in next(). Merges pick the smallest head record through a heap; among equal
// heads the earlier run wins.
#include "zbdbf01/sql/select/sel_sort.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/select/sel_order_words.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"

void SelKeyBlock::add(uint16_t flags, uint16_t offset, uint16_t length, SelCompareFn compare) {
  if (keyCount >= kSelMaxKeys) utlRaise(kMsgSortStackOverflow);
  keys[keyCount++] = SelKey{flags, offset, length, compare};
}

void SelKeyBlock::seal() {
  byteSpan = 0;
  uint16_t end = 0;
  for (uint16_t k = 0; k < keyCount; ++k) {
    const SelKey& key = keys[k];
    // An ascending key orders NULLs (zero bytes) first by itself: only descending ones differ.
    if ((key.flags & kSelKeyDescending) || key.compare != utlMemCompare || key.offset != end) {
      return;
    }
    end = static_cast<uint16_t>(end + key.length);
  }
  byteSpan = end;
}

int16_t selCompareKeys(const uint8_t* a, const uint8_t* b, const SelKeyBlock& keys,
                       uint16_t firstKey, uint16_t keyCount) {
  if (keys.byteSpan != 0 && firstKey == 0 && keyCount == keys.keyCount) {
    const int c = std::memcmp(a, b, keys.byteSpan);
    return static_cast<int16_t>((c > 0) - (c < 0));
  }
  for (uint16_t k = firstKey; k < keyCount; ++k) {
    const SelKey& key = keys.keys[k];
    const uint8_t* x = a + key.offset;
    const uint8_t* y = b + key.offset;
    // Byte order is memcmp's order: the library's routine, without its byte loop.
    int16_t result = 0;
    if (key.compare == utlMemCompare) {
      const int c = std::memcmp(x, y, key.length);
      result = static_cast<int16_t>((c > 0) - (c < 0));
    } else {
      result = key.compare(x, y, key.length);
    }
    if (result == 0) continue;
    if (!(key.flags & kSelKeyDescending)) return result;
    const bool ansiNull = (key.flags & kSelKeyAnsiNull) && (x[0] == 0 || y[0] == 0);
    return ansiNull ? result : static_cast<int16_t>(-result);
  }
  return 0;
}

namespace {

constexpr int kQuickSortStack = 200;

// Records are sorted through an index of their positions: partitions exchange 4-byte entries,
// and each record moves once at the end, whatever its size.
struct IndexSort {
  const uint8_t* buffer;
  const SelKeyBlock& keys;
  uint16_t firstKey;
  uint32_t* index;
  uint32_t seed = 0x9E3779B9;

  int16_t compare(uint32_t i, uint32_t j) const {
    const uint16_t size = keys.recordSize;
    return selCompareKeys(buffer + static_cast<size_t>(index[i]) * size,
                          buffer + static_cast<size_t>(index[j]) * size, keys, firstKey,
                          keys.keyCount);
  }

  // The median of three entries drawn by a fixed pseudo-random sequence: a pivot taken from
  // fixed places is quadratic on some common orders (organ pipes, reversed runs).
  uint32_t choosePivot(uint32_t first, uint32_t last) {
    const uint32_t span = last - first + 1;
    if (span < 16) return first + (last - first) / 2;
    auto draw = [&] {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return first + seed % span;
    };
    const uint32_t x = draw(), y = draw(), z = draw();
    if (compare(x, y) < 0) return compare(y, z) < 0 ? y : (compare(x, z) < 0 ? z : x);
    return compare(x, z) < 0 ? x : (compare(y, z) < 0 ? z : y);
  }

  // Partitions first..last around a pivot; returns where the pivot rests. The pivot travels:
  // whichever of i and j holds it stays while the other moves towards it.
  uint32_t partition(uint32_t first, uint32_t last) {
    std::swap(index[choosePivot(first, last)], index[first]);
    uint32_t i = first, j = last;
    bool advanceI = false;
    while (i != j) {
      if (compare(i, j) > 0) {
        std::swap(index[i], index[j]);
        advanceI = !advanceI;
      }
      if (advanceI) {
        ++i;
      } else {
        --j;
      }
    }
    return i;
  }

  // The larger part waits on the stack and the smaller is sorted next, so the stack never holds
  // more than log2(n) ranges, however skewed the data.
  void sort(uint32_t first, uint32_t last) {
    uint32_t stack[kQuickSortStack][2];
    int depth = 0;
    for (;;) {
      if (first < last) {
        const uint32_t pivot = partition(first, last);
        const uint32_t leftCount = pivot - first, rightCount = last - pivot;
        uint32_t bigFirst = first, bigLast = pivot > first ? pivot - 1 : first;
        uint32_t smallFirst = pivot + 1, smallLast = last;
        if (leftCount < rightCount) {
          std::swap(bigFirst, smallFirst);
          std::swap(bigLast, smallLast);
        }
        if (std::max(leftCount, rightCount) >= 2) {
          if (depth == kQuickSortStack) utlRaise(kMsgSortStackOverflow);
          stack[depth][0] = bigFirst;
          stack[depth][1] = bigLast;
          ++depth;
        }
        if (std::min(leftCount, rightCount) >= 2) {
          first = smallFirst;
          last = smallLast;
          continue;
        }
      }
      if (depth == 0) return;
      --depth;
      first = stack[depth][0];
      last = stack[depth][1];
    }
  }
};

// Puts records first.. in the order of the index (entry k names the record that belongs at
// first + k), following each cycle of the permutation once.
void permute(uint8_t* buffer, uint32_t first, uint32_t* index, uint32_t count, uint16_t size) {
  uint8_t held[kSelMaxRecordSize];
  for (uint32_t start = 0; start < count; ++start) {
    if (index[start] == first + start) continue;
    std::memcpy(held, buffer + static_cast<size_t>(first + start) * size, size);
    uint32_t hole = start;
    for (;;) {
      const uint32_t from = index[hole] - first;
      index[hole] = first + hole;
      if (from == start) break;
      std::memcpy(buffer + static_cast<size_t>(first + hole) * size,
                  buffer + static_cast<size_t>(first + from) * size, size);
      hole = from;
    }
    std::memcpy(buffer + static_cast<size_t>(first + hole) * size, held, size);
  }
}

// The radix sort works on entries of the record's index and 8 order bytes at a time packed into
// one word, so that its passes move 16-byte entries in sequence instead of gathering one byte from
// each record per pass. Entries equal on those 8 bytes are then sorted by the next 8, and so on:
// most keys are told apart by their first word, and the tail makes every key distinct.
struct RadixEntry {
  uint64_t prefix;
  uint32_t index;
};

// Below this many entries a comparison sort of the words beats the radix passes' counting.
constexpr uint32_t kRadixMinimum = 256;

struct PrefixSort {
  const uint8_t* buffer;
  uint16_t size;
  const SelOrderWords& order;

  uint64_t prefixOf(uint32_t record, size_t start) const {
    return order.word(buffer + static_cast<size_t>(record) * size, start);
  }

  // Least significant byte first over the words, one stable counting pass per byte that not
  // every entry shares; the counts of all passes come from one read.
  static void radixByWord(RadixEntry* entries, RadixEntry* scratch, uint32_t count) {
    std::vector<uint32_t> counts(8 * 256);
    for (uint32_t k = 0; k < count; ++k) {
      for (int shift = 0; shift < 8; ++shift) ++counts[shift * 256 + ((entries[k].prefix >> (shift * 8)) & 0xFF)];
    }
    RadixEntry* from = entries;
    RadixEntry* to = scratch;
    for (int shift = 0; shift < 8; ++shift) {
      uint32_t* histogram = counts.data() + shift * 256;
      if (std::any_of(histogram, histogram + 256, [count](uint32_t c) { return c == count; })) continue;
      uint32_t next[256];
      uint32_t sum = 0;
      for (int v = 0; v < 256; ++v) {
        next[v] = sum;
        sum += histogram[v];
      }
      for (uint32_t k = 0; k < count; ++k) to[next[(from[k].prefix >> (shift * 8)) & 0xFF]++] = from[k];
      std::swap(from, to);
    }
    if (from != entries) std::copy(from, from + count, entries);
  }

  void sort(RadixEntry* entries, RadixEntry* scratch, uint32_t count, size_t start) const {
    for (uint32_t k = 0; k < count; ++k) entries[k].prefix = prefixOf(entries[k].index, start);
    if (count >= kRadixMinimum) {
      radixByWord(entries, scratch, count);
    } else {
      std::sort(entries, entries + count,
                [](const RadixEntry& a, const RadixEntry& b) { return a.prefix < b.prefix; });
    }
    if (start + 8 >= order.size()) return;
    for (uint32_t first = 0; first < count;) {
      uint32_t end = first + 1;
      while (end < count && entries[end].prefix == entries[first].prefix) ++end;
      if (end - first >= 2) sort(entries + first, scratch + first, end - first, start + 8);
      first = end;
    }
  }
};

void radixSort(const uint8_t* buffer, uint32_t* index, uint32_t count, const SelKeyBlock& keys,
               const SelOrderWords& order) {
  const std::unique_ptr<RadixEntry[]> entries(new RadixEntry[count]);
  const std::unique_ptr<RadixEntry[]> scratch(new RadixEntry[count]);
  for (uint32_t k = 0; k < count; ++k) entries[k] = {0, index[k]};
  PrefixSort{buffer, keys.recordSize, order}.sort(entries.get(), scratch.get(), count, 0);
  for (uint32_t k = 0; k < count; ++k) index[k] = entries[k].index;
}

}  // namespace

void selQuickSort(uint8_t* buffer, uint32_t first, uint32_t last, const SelKeyBlock& keys,
                  uint16_t firstKey) {
  if (first >= last) return;
  const uint32_t count = last - first + 1;
  std::vector<uint32_t> index(count);
  for (uint32_t k = 0; k < count; ++k) index[k] = first + k;
  const SelOrderWords order(keys);
  if (firstKey == 0 && !order.empty()) {
    radixSort(buffer, index.data(), count, keys, order);
  } else {
    IndexSort{buffer, keys, firstKey, index.data()}.sort(0, count - 1);
  }
  permute(buffer, first, index.data(), count, keys.recordSize);
}

void selSortByKeys(uint8_t* buffer, uint32_t count, const SelKeyBlock& keys, uint16_t m) {
  if (count < 2) return;
  if (m == 0) {
    selQuickSort(buffer, 0, count - 1, keys, 0);
    return;
  }
  const uint16_t size = keys.recordSize;
  uint32_t start = 0;
  for (uint32_t i = 1; i <= count; ++i) {
    const bool runEnds =
        i == count || selCompareKeys(buffer + static_cast<size_t>(start) * size,
                                     buffer + static_cast<size_t>(i) * size, keys, 0, m) != 0;
    if (!runEnds) continue;
    if (i - start >= 2) selQuickSort(buffer, start, i - 1, keys, m);
    start = i;
  }
}

// ---- merging -------------------------------------------------------------------------------

namespace {

// Records by their first order words, and by their keys where those tie: -1, 0 or 1.
int16_t compareByWords(const uint8_t* a, uint64_t aWord, const uint8_t* b, uint64_t bWord,
                       const SelKeyBlock& keys) {
  if (aWord != bWord) return aWord < bWord ? -1 : 1;
  return selCompareKeys(a, b, keys, 0, keys.keyCount);
}

}  // namespace

// One run being merged: its records left, the file position of the next unread one, and a block
// of records read ahead.
struct SelSorter::Slot {
  uint32_t left = 0;          // records of the run not yet handed out
  uint64_t offset = 0;        // file offset of the first record not yet read
  uint8_t* block = nullptr;   // read-ahead records
  uint32_t blockRecords = 0;  // room in the block
  uint32_t inBlock = 0;       // records read into the block
  uint32_t position = 0;      // next record of the block

  const uint8_t* head() const { return block + static_cast<size_t>(position) * recordSize; }
  uint16_t recordSize = 0;
};

// The merge is a tree of losers over the runs (Knuth's tournament): each record handed out costs
// one comparison per level, log2 of the runs, and most comparisons are of the heads' first order
// words.
class SelSorter::Merger {
 public:
  // Merges runs first .. first + count - 1 of the file; each run holds runLength records but the
  // last of the file, which ends at total.
  Merger(SelRunFile& file, const SelKeyBlock& keys, uint32_t first, uint32_t count,
         uint32_t runLength, uint32_t total, uint8_t* memory, uint32_t memoryBytes)
      : file_(file), keys_(keys), order_(keys), slots_(count), words_(count), losers_(count) {
    const uint16_t size = keys.recordSize;
    const uint32_t perSlot = std::max<uint32_t>(1, memoryBytes / count / size);
    for (uint32_t s = 0; s < count; ++s) {
      Slot& slot = slots_[s];
      const uint64_t firstRecord = static_cast<uint64_t>(first + s) * runLength;
      slot.left = static_cast<uint32_t>(std::min<uint64_t>(runLength, total - firstRecord));
      slot.offset = firstRecord * size;
      slot.block = memory + static_cast<size_t>(s) * perSlot * size;
      slot.blockRecords = perSlot;
      slot.recordSize = size;
      if (refill(slot)) words_[s] = order_.word(slot.head(), 0);
    }
    build();
  }

  // The smallest head record, or null when every run is used up. The record stays valid until
  // the next call.
  const uint8_t* next() {
    if (pending_ != kNone) {
      Slot& slot = slots_[pending_];
      ++slot.position;
      --slot.left;
      if (slot.left > 0 && (slot.position < slot.inBlock || refill(slot))) {
        words_[pending_] = order_.word(slot.head(), 0);
      }
      replay(pending_);
      pending_ = kNone;
    }
    if (slots_.empty() || slots_[losers_[0]].left == 0) return nullptr;
    const uint32_t winner = losers_[0];
    pending_ = winner;
    return slots_[winner].head();
  }

 private:
  static constexpr uint32_t kNone = 0xFFFFFFFF;

  // Whether run a's head comes before run b's: a used-up run comes after all, equal heads in run
  // order.
  bool before(uint32_t a, uint32_t b) const {
    if (slots_[a].left == 0 || slots_[b].left == 0) return slots_[b].left == 0 && (slots_[a].left != 0 || a < b);
    const int16_t c = compareByWords(slots_[a].head(), words_[a], slots_[b].head(), words_[b], keys_);
    return c != 0 ? c < 0 : a < b;
  }

  // Leaves are the runs at count .. 2 count - 1 of a binary tree laid out as a heap; each inner
  // node keeps the loser of the match under it, losers_[0] the overall winner.
  void build() {
    const auto count = static_cast<uint32_t>(slots_.size());
    if (count == 0) return;
    std::vector<uint32_t> winners(2 * count);
    for (uint32_t s = 0; s < count; ++s) winners[count + s] = s;
    for (uint32_t n = count - 1; n >= 1; --n) {
      const uint32_t a = winners[2 * n], b = winners[2 * n + 1];
      const bool aWins = before(a, b);
      winners[n] = aWins ? a : b;
      losers_[n] = aWins ? b : a;
    }
    losers_[0] = winners[1];
  }

  // Run s's head changed: it plays the losers on its way up.
  void replay(uint32_t s) {
    const auto count = static_cast<uint32_t>(slots_.size());
    uint32_t winner = s;
    for (uint32_t n = (s + count) / 2; n >= 1; n /= 2) {
      if (before(losers_[n], winner)) std::swap(losers_[n], winner);
    }
    losers_[0] = winner;
  }

  bool refill(Slot& slot) {
    if (slot.left == 0) return false;
    const uint32_t count = std::min(slot.left, slot.blockRecords);
    file_.read(slot.offset, slot.block, count * keys_.recordSize);
    slot.offset += static_cast<uint64_t>(count) * keys_.recordSize;
    slot.inBlock = count;
    slot.position = 0;
    return true;
  }

  SelRunFile& file_;
  const SelKeyBlock& keys_;
  SelOrderWords order_;
  std::vector<Slot> slots_;
  std::vector<uint64_t> words_;   // each run's head's first order word
  std::vector<uint32_t> losers_;
  uint32_t pending_ = kNone;
};

// ---- the sorter ----------------------------------------------------------------------------

namespace {

constexpr uint32_t kMinimumCapacity = 8;

std::unique_ptr<uint8_t[]> tryAllocate(size_t bytes) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[bytes]);
}

}  // namespace

SelSorter::SelSorter(const SelKeyBlock& keys, uint32_t expectedRows, const SelSortLimits& limits)
    : keys_(keys), limits_(limits) {
  const uint32_t size = keys.recordSize;
  if (size == 0 || size > kSelMaxRecordSize) utlRaise(kMsgSortStackOverflow);
  // Room for the expected rows and one more, within the buffer's bytes; a small result still
  // gets the smallest buffer a sort works with, so a low estimate costs runs, never a failure.
  uint64_t capacity = std::max<uint64_t>(static_cast<uint64_t>(expectedRows) + 1, kMinimumCapacity);
  if (capacity * size > limits.bufferBytes) {
    capacity = limits.bufferBytes / size;
    capped_ = true;
  }
  for (;;) {
    if (capacity < kMinimumCapacity) utlRaise(kMsgNoMemoryToSort);
    const uint64_t bytes = std::max<uint64_t>(capacity * size, 2u * (size + 8u));
    buffer_ = tryAllocate(bytes);
    if (buffer_ != nullptr) break;
    capacity = capacity / 2 + 1;
  }
  capacity_ = static_cast<uint32_t>(capacity);
}

// The smallest records seen so far, at most `limit`: a heap whose top is the largest of them.
// Most records are told from the top by the first word of their order bytes alone.
struct SelSorter::FirstRecords {
  FirstRecords(const SelKeyBlock& k, uint32_t n, uint32_t records, std::unique_ptr<uint8_t[]> memory)
      : keys(k), limit(n), stage(records), slots(std::move(memory)), order(k), words(n) {
    heap.reserve(n);
  }

  const SelKeyBlock& keys;
  uint32_t limit;
  // Records the buffer collects before they go on: few enough to stay in the processor's cache
  // from being written to being compared and copied to the file.
  uint32_t stage;
  std::unique_ptr<uint8_t[]> slots;
  SelOrderWords order;           // none under national collation: every record is compared
  std::vector<uint64_t> words;   // per slot
  std::vector<uint32_t> heap;    // slot numbers
  uint32_t served = 0;           // after finish: slots handed out, in order

  uint8_t* slot(uint32_t k) const { return slots.get() + static_cast<size_t>(k) * keys.recordSize; }
  bool less(const uint8_t* a, uint64_t aWord, const uint8_t* b, uint64_t bWord) const {
    return compareByWords(a, aWord, b, bWord, keys) < 0;
  }
  auto before() const {
    return [this](uint32_t a, uint32_t b) { return less(slot(a), words[a], slot(b), words[b]); };
  }

  void offer(const uint8_t* record) {
    const uint64_t word = order.word(record, 0);
    uint32_t k;
    if (heap.size() < limit) {
      k = static_cast<uint32_t>(heap.size());
      heap.push_back(k);
    } else {
      if (!less(record, word, slot(heap.front()), words[heap.front()])) return;
      std::pop_heap(heap.begin(), heap.end(), before());
      k = heap.back();
    }
    std::memcpy(slot(k), record, keys.recordSize);
    words[k] = word;
    std::push_heap(heap.begin(), heap.end(), before());
  }

  // Orders the kept records for handing out.
  void finish() { std::sort_heap(heap.begin(), heap.end(), before()); }
  const uint8_t* next() { return served < heap.size() ? slot(heap[served++]) : nullptr; }
};

SelSorter::~SelSorter() = default;

void SelSorter::deferSorting(uint32_t firstRecords) {
  const uint64_t bytes = static_cast<uint64_t>(firstRecords) * keys_.recordSize;
  if (total_ != 0 || firstRecords == 0 || bytes > limits_.bufferBytes / 8) return;
  std::unique_ptr<uint8_t[]> slots = tryAllocate(bytes);
  if (slots == nullptr) return;  // sorted as usual
  // Records go on in stages from the start when more are expected than the buffer holds; else
  // they stay in the buffer, and only an input larger than expected goes to the file.
  constexpr uint32_t kStageBytes = 256u << 10;
  const uint32_t stage =
      capped_ ? std::clamp<uint32_t>(kStageBytes / keys_.recordSize, 1, capacity_) : capacity_;
  first_ = std::make_unique<FirstRecords>(keys_, firstRecords, stage, std::move(slots));
}

uint8_t* SelSorter::append() {
  if (first_ != nullptr) {
    if (inBuffer_ == first_->stage) spillUnsorted();
  } else if (inBuffer_ == capacity_) {
    writeRun();
  }
  ++total_;
  return buffer_.get() + static_cast<size_t>(inBuffer_++) * keys_.recordSize;
}

void SelSorter::writeRun() {
  selSortByKeys(buffer_.get(), inBuffer_, keys_, 0);
  if (runs_ == nullptr) runs_ = std::make_unique<SelRunFile>();
  const uint64_t offset = static_cast<uint64_t>(runsWritten_) * capacity_ * keys_.recordSize;
  runs_->write(offset, buffer_.get(), inBuffer_ * keys_.recordSize);
  ++runsWritten_;
  runLength_ = capacity_;
  inBuffer_ = 0;
}

void SelSorter::spillUnsorted() {
  const uint16_t size = keys_.recordSize;
  for (uint32_t k = 0; k < inBuffer_; ++k) first_->offer(buffer_.get() + static_cast<size_t>(k) * size);
  if (unsorted_ == nullptr) unsorted_ = std::make_unique<SelRunFile>();
  unsorted_->write(static_cast<uint64_t>(unsortedRecords_) * size, buffer_.get(), inBuffer_ * size);
  unsortedRecords_ += inBuffer_;
  inBuffer_ = 0;
}

// Each buffer's worth of the unsorted file is sorted and written back where it lay, becoming run
// k at the offset writeRun gives it: the runs take no more room, nor pages, than the input did.
void SelSorter::sortDeferred() {
  const uint16_t size = keys_.recordSize;
  runs_ = std::move(unsorted_);
  for (uint32_t at = 0; at < unsortedRecords_;) {
    const uint32_t n = std::min(capacity_, unsortedRecords_ - at);
    runs_->read(static_cast<uint64_t>(at) * size, buffer_.get(), n * size);
    inBuffer_ = n;
    writeRun();
    at += n;
  }
  const uint32_t served = first_->served;
  first_.reset();
  while (runCount() > fanIn()) mergePass();
  output_ = std::make_unique<Merger>(*runs_, keys_, 0, runCount(), runLength_, total_, buffer_.get(),
                                     capacity_ * size);
  // Every record is distinct, so the kept ones are exactly the merge's first.
  for (uint32_t k = 0; k < served; ++k) output_->next();
}

uint32_t SelSorter::runCount() const {
  return runLength_ == 0 ? 0 : (total_ + runLength_ - 1) / runLength_;
}

uint32_t SelSorter::fanIn() const {
  // As many runs as the buffer has slots for, but each slot read in blocks of a useful size.
  const uint32_t bySlots = capacity_ * keys_.recordSize / (keys_.recordSize + 8u);
  const uint32_t byBlocks = limits_.bufferBytes / std::max<uint32_t>(1, limits_.mergeBlockBytes);
  return std::max<uint32_t>(2, std::min(bySlots, std::max<uint32_t>(2, byBlocks)));
}

void SelSorter::mergePass() {
  const uint16_t size = keys_.recordSize;
  const uint32_t runs = runCount();
  const uint32_t fan = fanIn();
  auto target = std::make_unique<SelRunFile>();
  const uint32_t outRecords = std::max<uint32_t>(1, limits_.mergeBlockBytes / size);
  std::unique_ptr<uint8_t[]> out = tryAllocate(static_cast<size_t>(outRecords) * size);
  if (out == nullptr) utlRaise(kMsgNoMemoryToSort);
  uint64_t written = 0;
  uint32_t pending = 0;
  for (uint32_t first = 0; first < runs; first += fan) {
    Merger merger(*runs_, keys_, first, std::min(fan, runs - first), runLength_, total_,
                  buffer_.get(), capacity_ * size);
    for (const uint8_t* record = merger.next(); record != nullptr; record = merger.next()) {
      std::memcpy(out.get() + static_cast<size_t>(pending) * size, record, size);
      if (++pending < outRecords) continue;
      target->write(written, out.get(), pending * size);
      written += static_cast<uint64_t>(pending) * size;
      pending = 0;
    }
  }
  if (pending > 0) target->write(written, out.get(), pending * size);
  runs_ = std::move(target);
  runLength_ = static_cast<uint32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(runLength_) * fan, total_));
  ++mergePasses_;
}

void SelSorter::finish() {
  if (finished_) return;
  finished_ = true;
  if (unsorted_ != nullptr) {
    if (inBuffer_ > 0) spillUnsorted();
    first_->finish();
    return;
  }
  first_.reset();
  if (runs_ == nullptr) {
    selSortByKeys(buffer_.get(), inBuffer_, keys_, 0);
    return;
  }
  if (inBuffer_ > 0) writeRun();
  while (runCount() > fanIn()) mergePass();
  output_ = std::make_unique<Merger>(*runs_, keys_, 0, runCount(), runLength_, total_,
                                     buffer_.get(), capacity_ * keys_.recordSize);
}

const uint8_t* SelSorter::next() {
  finish();
  if (first_ != nullptr) {
    if (const uint8_t* record = first_->next()) return record;
    sortDeferred();
  }
  if (output_ != nullptr) return output_->next();
  if (delivered_ == inBuffer_) return nullptr;
  return buffer_.get() + static_cast<size_t>(delivered_++) * keys_.recordSize;
}
