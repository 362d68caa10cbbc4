// The sort of an index build: fixed-size items {key, record} in the tag's order (equal keys in
// record order, descending records for a descending tag), in bounded memory. Items gather in a
// buffer of at most the memory budget; a full buffer is sorted and written to a temporary file as
// a run; the end merges the runs (or the one buffer) into the sink. Temporary files go with the
// sorter, also when the build fails.
//
// Where the tag's order is a byte order once keys are put in their comparable form
// (idx_key.h), items hold that form and the record big-endian (inverted for a descending tag), so
// one byte comparison orders them and a radix sort orders them in place; other orders compare
// through the tag's comparison.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "zbdbf01/index/idx_key.h"

class IdxKeySorter {
 public:
  using Sink = std::function<void(std::span<const uint8_t> key, uint32_t record)>;

  static constexpr size_t kDefaultBudget = size_t{8} << 20;

  IdxKeySorter(const idx::KeyOrder& order, size_t budget = kDefaultBudget);
  ~IdxKeySorter();
  IdxKeySorter(const IdxKeySorter&) = delete;
  IdxKeySorter& operator=(const IdxKeySorter&) = delete;

  void add(std::span<const uint8_t> key, uint32_t record);
  // Hands every item to the sink in order. Raises the file messages of a failed run.
  void finish(const Sink& sink);
  size_t runCount() const { return runs_.size(); }

 private:
  struct Run;
  bool before(const uint8_t* a, const uint8_t* b) const;
  void sortBuffer();
  void emit(const uint8_t* item, const Sink& sink) const;
  void spill();
  void mergeRuns(const Sink& sink);

  idx::KeyOrder order_;
  bool bytes_;
  uint16_t keyLength_;
  uint16_t itemSize_;
  size_t budgetItems_;
  std::unique_ptr<uint8_t[]> buffer_;  // room for the budget's items, used_ bytes of it
  size_t used_ = 0;
  std::vector<std::unique_ptr<Run>> runs_;
};
