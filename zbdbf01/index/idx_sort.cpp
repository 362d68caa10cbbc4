// The bounded-memory sort of an index build (see idx_sort.h). Items are the key bytes followed
// by the record number, little-endian.
#include "zbdbf01/index/idx_sort.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <queue>

#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_messages.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

constexpr size_t kRunBuffer = 60000;  // bytes read from a run at a time (a DOS read is 16-bit)

// Buckets of at most this many items are finished by insertion.
constexpr size_t kSmallBucket = 32;

// Items are short: copied and compared eight bytes at a time, in line, rather than by calls.
uint64_t word(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

void copyItem(uint8_t* to, const uint8_t* from, size_t size) {
  size_t i = 0;
  for (; i + 8 <= size; i += 8) std::memcpy(to + i, from + i, 8);
  for (; i < size; ++i) to[i] = from[i];
}

// Bytes from..size of two items as unsigned bytes: -1, 0 or 1.
int compareItems(const uint8_t* a, const uint8_t* b, size_t from, size_t size) {
  size_t i = from;
  for (; i + 8 <= size; i += 8) {
    const uint64_t x = word(a + i), y = word(b + i);
    if (x == y) continue;
    if constexpr (std::endian::native == std::endian::little) {
      return __builtin_bswap64(x) < __builtin_bswap64(y) ? -1 : 1;
    } else {
      return x < y ? -1 : 1;
    }
  }
  for (; i < size; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  return 0;
}

// Items of one size in a buffer, compared from a byte on (the bytes before are equal).
class ItemSort {
 public:
  ItemSort(uint8_t* base, size_t size) : base_(base), size_(size) {}

  // Most significant byte first, in place: each pass puts the items of a range in the buckets of
  // one byte (bytes all items share are passed over), and small buckets are sorted by insertion.
  void sort(size_t from, size_t count, size_t depth) {
    for (;;) {
      if (count <= kSmallBucket) return insertion(from, count, depth);
      if (depth >= size_) return;  // equal items
      size_t counts[256] = {};
      unsigned low = 255, high = 0;  // the bytes present: only their buckets are visited
      for (size_t i = from; i < from + count; ++i) {
        const uint8_t b = at(i)[depth];
        ++counts[b];
        low = std::min<unsigned>(low, b);
        high = std::max<unsigned>(high, b);
      }
      if (low == high) {  // a byte all share, and often more after it: skipped in one pass
        depth = sharedUpTo(from, count, depth + 1);
        continue;
      }
      size_t ends[256];
      distribute(from, counts, depth, low, high, ends);
      for (size_t b = low, start = from; b <= high; start = ends[b++]) {
        if (ends[b] - start > 1) sort(start, ends[b] - start, depth + 1);
      }
      return;
    }
  }

 private:
  uint8_t* at(size_t i) const { return base_ + i * size_; }

  void swapItems(size_t a, size_t b) const {
    uint8_t held[idx::kNtxMaxKeyLength + 8];
    copyItem(held, at(a), size_);
    copyItem(at(a), at(b), size_);
    copyItem(at(b), held, size_);
  }

  // The first byte from depth on where the items of the range differ (the item size if none).
  size_t sharedUpTo(size_t from, size_t count, size_t depth) const {
    size_t limit = size_;
    const uint8_t* first = at(from);
    for (size_t i = from + 1; i < from + count && limit > depth; ++i) {
      const uint8_t* item = at(i);
      size_t k = depth;
      while (k + 8 <= limit && word(first + k) == word(item + k)) k += 8;
      while (k < limit && first[k] == item[k]) ++k;
      limit = k;
    }
    return limit;
  }

  // Moves every item of the range into its bucket of byte depth (bytes low to high); ends[b] is
// where bucket b ends.
  void distribute(size_t from, const size_t (&counts)[256], size_t depth, unsigned low, unsigned high,
                  size_t (&ends)[256]) const {
    size_t next[256];
    for (size_t b = low, start = from; b <= high; ++b) {
      next[b] = start;
      start += counts[b];
      ends[b] = start;
    }
    for (size_t b = low; b <= high; ++b) {
      while (next[b] < ends[b]) {
        const uint8_t v = at(next[b])[depth];
        if (v == b) {
          ++next[b];
        } else {
          swapItems(next[b], next[v]++);
        }
      }
    }
  }

  void insertion(size_t from, size_t count, size_t depth) const {
    uint8_t held[idx::kNtxMaxKeyLength + 8];
    for (size_t i = from + 1; i < from + count; ++i) {
      if (compareItems(at(i - 1), at(i), depth, size_) <= 0) continue;
      copyItem(held, at(i), size_);
      size_t j = i;
      for (; j > from && compareItems(at(j - 1), held, depth, size_) > 0; --j) copyItem(at(j), at(j - 1), size_);
      copyItem(at(j), held, size_);
    }
  }

  uint8_t* base_;
  size_t size_;
};

}  // namespace

// A sorted run in a temporary file, read back through a buffer.
struct IdxKeySorter::Run {
  explicit Run(uint16_t itemSize) : itemSize(itemSize) {
    const uint16_t error = utlOpenWorkFile(name, &handle);
    if (error != 0) utlRaise(error);
  }
  // The file has no name (utlOpenWorkFile): closing it removes it.
  ~Run() { utlCloseWorkFile(handle); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void write(std::span<const uint8_t> bytes) {
    for (size_t done = 0; done < bytes.size();) {
      const size_t n = std::min(bytes.size() - done, kRunBuffer);
      dbf::writeAt(handle, size, bytes.subspan(done, n));
      size += static_cast<uint32_t>(n);
      done += n;
    }
  }
  // The current item, reading the next piece when the buffer is used up; null at the end.
  const uint8_t* current() {
    if (at + itemSize > buffer.size()) {
      const uint32_t left = size - read;
      if (left == 0) return nullptr;
      buffer.resize(std::min<size_t>(left, kRunBuffer / itemSize * itemSize));
      if (dbf::readAt(handle, read, buffer) < buffer.size()) utlRaise(kUtlMsgIoError);
      read += static_cast<uint32_t>(buffer.size());
      at = 0;
    }
    return buffer.data() + at;
  }
  void next() { at += itemSize; }

  char name[kUtlPathSize] = {};
  dos::Handle handle = 0;
  uint16_t itemSize;
  uint32_t size = 0;
  uint32_t read = 0;
  size_t at = 0;
  std::vector<uint8_t> buffer;
};

IdxKeySorter::IdxKeySorter(const idx::KeyOrder& order, size_t budget)
    : order_(order),
      bytes_(idx::keysByteComparable(order)),
      keyLength_(order.keyLength),
      itemSize_(static_cast<uint16_t>(order.keyLength + 4)),
      // A radix sort needs no room beside the items; a sort through the tag's comparison needs an
      // index and a sorted copy.
      budgetItems_(std::max<size_t>(budget / (bytes_ ? itemSize_ : 2u * itemSize_ + 4u), 16)) {}

IdxKeySorter::~IdxKeySorter() = default;

bool IdxKeySorter::before(const uint8_t* a, const uint8_t* b) const {
  if (bytes_) return compareItems(a, b, 0, itemSize_) < 0;
  const int c = idx::compareKeys(order_, {a, keyLength_}, {b, keyLength_});
  if (c != 0) return c < 0;
  const uint32_t ra = dbf::readLe32({a + keyLength_, 4}, 0), rb = dbf::readLe32({b + keyLength_, 4}, 0);
  return order_.descending ? ra > rb : ra < rb;
}

void IdxKeySorter::add(std::span<const uint8_t> key, uint32_t record) {
  if (used_ / itemSize_ >= budgetItems_) spill();
  // Room for the whole budget at once, never filled in advance: pages are taken as items come.
  if (buffer_ == nullptr) buffer_.reset(new uint8_t[budgetItems_ * itemSize_]);
  const std::span<uint8_t> item(buffer_.get() + used_, itemSize_);
  used_ += itemSize_;
  if (!bytes_) {
    std::memcpy(item.data(), key.data(), keyLength_);
    dbf::writeLe32(item, keyLength_, record);
    return;
  }
  idx::toComparable(order_, key, item);
  dbf::writeBe32(item, keyLength_, order_.descending ? ~record : record);
}

void IdxKeySorter::emit(const uint8_t* item, const Sink& sink) const {
  if (!bytes_) {
    sink({item, keyLength_}, dbf::readLe32({item + keyLength_, 4}, 0));
    return;
  }
  const uint32_t record = dbf::readBe32({item + keyLength_, 4}, 0);
  if (order_.keyType == 'C' && !order_.descending) {  // the text is its own comparable form
    sink({item, keyLength_}, record);
    return;
  }
  uint8_t key[idx::kNtxMaxKeyLength];
  idx::fromComparable(order_, {item, keyLength_}, key);
  sink({key, keyLength_}, order_.descending ? ~record : record);
}

void IdxKeySorter::sortBuffer() {
  const size_t n = used_ / itemSize_;
  if (bytes_) {
    // Items in their comparable form order as bytes: sorted where they stand.
    ItemSort(buffer_.get(), itemSize_).sort(0, n, 0);
    return;
  }
  const uint8_t* base = buffer_.get();
  std::vector<uint32_t> order(n);
  for (uint32_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return before(base + size_t{a} * itemSize_, base + size_t{b} * itemSize_); });
  std::unique_ptr<uint8_t[]> sorted(new uint8_t[budgetItems_ * itemSize_]);
  for (size_t i = 0; i < n; ++i) std::memcpy(sorted.get() + i * itemSize_, base + size_t{order[i]} * itemSize_, itemSize_);
  buffer_.swap(sorted);
}

void IdxKeySorter::spill() {
  sortBuffer();
  auto run = std::make_unique<Run>(itemSize_);
  run->write(std::span(buffer_.get(), used_));
  runs_.push_back(std::move(run));
  used_ = 0;
}

void IdxKeySorter::mergeRuns(const Sink& sink) {
  auto later = [&](Run* a, Run* b) { return before(b->current(), a->current()); };
  std::priority_queue<Run*, std::vector<Run*>, decltype(later)> heap(later);
  for (auto& run : runs_) {
    if (run->current() != nullptr) heap.push(run.get());
  }
  while (!heap.empty()) {
    Run* run = heap.top();
    heap.pop();
    emit(run->current(), sink);
    run->next();
    if (run->current() != nullptr) heap.push(run);
  }
}

void IdxKeySorter::finish(const Sink& sink) {
  if (runs_.empty()) {
    sortBuffer();
    for (size_t at = 0; at < used_; at += itemSize_) emit(buffer_.get() + at, sink);
    used_ = 0;
    return;
  }
  if (used_ > 0) spill();
  buffer_.reset();
  mergeRuns(sink);
}
