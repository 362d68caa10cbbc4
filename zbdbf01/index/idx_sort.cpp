// The bounded-memory sort of an index build (see idx_sort.h). Items are the key bytes followed
// by the record number, little-endian.
#include "zbdbf01/index/idx_sort.h"

#include <algorithm>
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

// An item's first 16 bytes as two big-endian numbers, and its place in the buffer.
struct Prefixed {
  uint64_t high, low;
  uint32_t index;
};

// Least significant byte first, a stable counting pass per byte of the high number.
void radixSortHigh(std::vector<Prefixed>& items) {
  std::vector<Prefixed> other(items.size());
  for (int shift = 0; shift < 64; shift += 8) {
    size_t counts[257] = {};
    for (const Prefixed& p : items) ++counts[((p.high >> shift) & 0xFF) + 1];
    if (counts[((items.empty() ? 0 : items[0].high) >> shift & 0xFF) + 1] == items.size()) continue;
    for (int b = 0; b < 256; ++b) counts[b + 1] += counts[b];
    for (const Prefixed& p : items) other[counts[(p.high >> shift) & 0xFF]++] = p;
    items.swap(other);
  }
}

}  // namespace

// A sorted run in a temporary file, read back through a buffer.
struct IdxKeySorter::Run {
  explicit Run(uint16_t itemSize) : itemSize(itemSize) {
    const uint16_t error = utlOpenFile(name, kUtlOpenCreate | kUtlOpenTempName, &handle);
    if (error != 0) utlRaise(error);
  }
  ~Run() {
    dbf::closeFile(handle);
    utlDeleteFile(name);
  }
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
      budgetItems_(std::max<size_t>(budget / (order.keyLength + 4u + 24u), 16)) {}

IdxKeySorter::~IdxKeySorter() = default;

bool IdxKeySorter::before(const uint8_t* a, const uint8_t* b) const {
  if (bytes_) return std::memcmp(a, b, itemSize_) < 0;
  const int c = idx::compareKeys(order_, {a, keyLength_}, {b, keyLength_});
  if (c != 0) return c < 0;
  const uint32_t ra = dbf::readLe32({a + keyLength_, 4}, 0), rb = dbf::readLe32({b + keyLength_, 4}, 0);
  return order_.descending ? ra > rb : ra < rb;
}

void IdxKeySorter::add(std::span<const uint8_t> key, uint32_t record) {
  if (buffer_.size() / itemSize_ >= budgetItems_) spill();
  const size_t at = buffer_.size();
  buffer_.resize(at + itemSize_);
  const std::span<uint8_t> item(buffer_.data() + at, itemSize_);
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
  uint8_t key[idx::kNtxMaxKeyLength];
  idx::fromComparable(order_, {item, keyLength_}, key);
  const uint32_t record = dbf::readBe32({item + keyLength_, 4}, 0);
  sink({key, keyLength_}, order_.descending ? ~record : record);
}

void IdxKeySorter::sortBuffer(std::vector<uint32_t>& order) const {
  const size_t n = buffer_.size() / itemSize_;
  const uint8_t* base = buffer_.data();
  order.resize(n);
  if (!bytes_) {
    for (uint32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return before(base + size_t{a} * itemSize_, base + size_t{b} * itemSize_); });
    return;
  }
  // The first 16 bytes as two numbers: a radix sort over the first orders most items without
  // comparing them, and only items equal in it are compared further.
  std::vector<Prefixed> prefixed(n);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* item = base + size_t{i} * itemSize_;
    uint64_t words[2] = {0, 0};
    for (size_t k = 0; k < 16; ++k) words[k / 8] = (words[k / 8] << 8) | (k < itemSize_ ? item[k] : 0);
    prefixed[i] = {words[0], words[1], i};
  }
  radixSortHigh(prefixed);
  auto less = [&](const Prefixed& a, const Prefixed& b) {
    if (a.low != b.low) return a.low < b.low;
    return itemSize_ > 16 && std::memcmp(base + size_t{a.index} * itemSize_ + 16, base + size_t{b.index} * itemSize_ + 16,
                                         itemSize_ - 16u) < 0;
  };
  for (size_t from = 0; from < n;) {
    size_t to = from + 1;
    while (to < n && prefixed[to].high == prefixed[from].high) ++to;
    if (to - from > 1) std::sort(prefixed.begin() + static_cast<ptrdiff_t>(from), prefixed.begin() + static_cast<ptrdiff_t>(to), less);
    from = to;
  }
  for (uint32_t i = 0; i < n; ++i) order[i] = prefixed[i].index;
}

void IdxKeySorter::spill() {
  std::vector<uint32_t> order;
  sortBuffer(order);
  auto run = std::make_unique<Run>(itemSize_);
  std::vector<uint8_t> sorted(buffer_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    std::memcpy(sorted.data() + i * itemSize_, buffer_.data() + size_t{order[i]} * itemSize_, itemSize_);
  }
  run->write(sorted);
  runs_.push_back(std::move(run));
  buffer_.clear();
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
    std::vector<uint32_t> order;
    sortBuffer(order);
    for (uint32_t i : order) emit(buffer_.data() + size_t{i} * itemSize_, sink);
    buffer_.clear();
    return;
  }
  if (!buffer_.empty()) spill();
  buffer_.shrink_to_fit();
  mergeRuns(sink);
}
