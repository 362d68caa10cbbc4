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

IdxKeySorter::IdxKeySorter(uint16_t keyLength, Compare compare, bool descendingRecords, size_t budget)
    : keyLength_(keyLength),
      itemSize_(static_cast<uint16_t>(keyLength + 4)),
      compare_(std::move(compare)),
      descendingRecords_(descendingRecords),
      budgetItems_(std::max<size_t>(budget / (keyLength + 4u + sizeof(uint32_t)), 16)) {}

IdxKeySorter::~IdxKeySorter() = default;

bool IdxKeySorter::before(const uint8_t* a, const uint8_t* b) const {
  const int c = compare_({a, keyLength_}, {b, keyLength_});
  if (c != 0) return c < 0;
  const uint32_t ra = dbf::readLe32({a + keyLength_, 4}, 0), rb = dbf::readLe32({b + keyLength_, 4}, 0);
  return descendingRecords_ ? ra > rb : ra < rb;
}

void IdxKeySorter::add(std::span<const uint8_t> key, uint32_t record) {
  if (buffer_.size() / itemSize_ >= budgetItems_) spill();
  const size_t at = buffer_.size();
  buffer_.resize(at + itemSize_);
  std::memcpy(buffer_.data() + at, key.data(), keyLength_);
  dbf::writeLe32({buffer_.data() + at + keyLength_, 4}, 0, record);
}

void IdxKeySorter::sortBuffer(std::vector<uint32_t>& order) const {
  order.resize(buffer_.size() / itemSize_);
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  const uint8_t* base = buffer_.data();
  std::sort(order.begin(), order.end(),
            [&](uint32_t a, uint32_t b) { return before(base + size_t{a} * itemSize_, base + size_t{b} * itemSize_); });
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
    const uint8_t* item = run->current();
    sink({item, keyLength_}, dbf::readLe32({item + keyLength_, 4}, 0));
    run->next();
    if (run->current() != nullptr) heap.push(run);
  }
}

void IdxKeySorter::finish(const Sink& sink) {
  if (runs_.empty()) {
    std::vector<uint32_t> order;
    sortBuffer(order);
    for (uint32_t i : order) {
      const uint8_t* item = buffer_.data() + size_t{i} * itemSize_;
      sink({item, keyLength_}, dbf::readLe32({item + keyLength_, 4}, 0));
    }
    buffer_.clear();
    return;
  }
  if (!buffer_.empty()) spill();
  buffer_.shrink_to_fit();
  mergeRuns(sink);
}
