// The sort of an index build: fixed-size items {key, record} in the tag's order (equal keys in
// record order, descending records for a descending tag), in bounded memory. Items gather in a
// buffer of at most the memory budget; a full buffer is sorted and written to a temporary file as
// a run; the end merges the runs (or the one buffer) into the sink. Temporary files go with the
// sorter, also when the build fails.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "platform/dos_file.h"

class IdxKeySorter {
 public:
  using Compare = std::function<int(std::span<const uint8_t>, std::span<const uint8_t>)>;
  using Sink = std::function<void(std::span<const uint8_t> key, uint32_t record)>;

  static constexpr size_t kDefaultBudget = size_t{8} << 20;

  IdxKeySorter(uint16_t keyLength, Compare compare, bool descendingRecords, size_t budget = kDefaultBudget);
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
  void sortBuffer(std::vector<uint32_t>& order) const;
  void spill();
  void mergeRuns(const Sink& sink);

  uint16_t keyLength_;
  uint16_t itemSize_;
  Compare compare_;
  bool descendingRecords_;
  size_t budgetItems_;
  std::vector<uint8_t> buffer_;
  std::vector<std::unique_ptr<Run>> runs_;
};
