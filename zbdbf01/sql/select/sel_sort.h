// The sort of the SELECT executor: fixed-size records ordered by a block of keys, sorted in memory
// by a quicksort and, when they do not fit the sort buffer, written as sorted runs to temporary
// files and merged in passes.
//
// A record is a row's sort keys followed by whatever the consumer carries (aggregate arguments,
// UNION items) and a tail of record numbers, which is always the last key: records therefore
// never compare equal unless they are the same row, and every order is total.
//
// A sort whose records are fetched from the start may defer its work (deferSorting): records
// that overflow the buffer go to a file unsorted while the first ones in order are kept aside as
// they pass, so the first rows cost the input and no sorted runs; the runs are sorted and merged
// only when a record past those is asked for.
//
// Invariants: the sort never holds more than its buffer (and an eighth of it for deferred first
// records) plus one block per merged run and one output block; run files live only while the sort
// runs and are closed and deleted on every exit, by error too.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zbdbf01/sql/select/sel_run_file.h"

// Bits of SelKey::flags.
constexpr uint16_t kSelKeyDescending = 0x0001;
constexpr uint16_t kSelKeyAnsiNull = 0x0004;  // a key beginning with a zero byte is NULL: first

constexpr uint16_t kSelMaxClauseKeys = 63;   // keys of one ORDER BY or GROUP BY
constexpr uint16_t kSelMaxKeys = 72;         // with the DISTINCT, UNION and tail keys
constexpr uint16_t kSelMaxRecordSize = 2004;

using SelCompareFn = int16_t (*)(const void* a, const void* b, uint16_t length);

struct SelKey {
  uint16_t flags;      // kSelKey...
  uint16_t offset;     // in the record
  uint16_t length;
  SelCompareFn compare;
};

struct SelKeyBlock {
  uint16_t keyCount = 0;
  uint16_t recordSize = 0;
  SelKey keys[kSelMaxKeys] = {};
  // When every key ascends in byte order and the keys lie end to end from byte 0: their extent,
  // which one memcmp compares, and a radix sort sorts (0: compare key by key).
  uint16_t byteSpan = 0;

  // Appends a key; 30100 beyond the block's room.
  void add(uint16_t flags, uint16_t offset, uint16_t length, SelCompareFn compare);
  // Works out byteSpan once the keys are complete.
  void seal();
};

// -1, 0 or 1: the first non-zero result of keys first .. count - 1. A descending key negates its
// result, except that a descending ANSI key keeps it when either key begins with a zero byte, so
// NULLs come first in both directions.
int16_t selCompareKeys(const uint8_t* a, const uint8_t* b, const SelKeyBlock& keys,
                       uint16_t firstKey, uint16_t keyCount);
// Sorts records first..last (inclusive) by the keys from firstKey on.
void selQuickSort(uint8_t* buffer, uint32_t first, uint32_t last, const SelKeyBlock& keys,
                  uint16_t firstKey);
// m = 0: sorts by all keys. m > 0: the records are already in order by the first m keys; each run
// of records equal on them is sorted by the rest.
void selSortByKeys(uint8_t* buffer, uint32_t count, const SelKeyBlock& keys, uint16_t m);

// How much memory a sort may take. The buffer bounds the records held at once; every merged run
// is read, and the merged output written, in blocks of at least mergeBlockBytes. Small blocks let
// one merge take many runs (512 of the default buffer: some 4 GB of records) rather than writing
// everything again in a merge pass.
struct SelSortLimits {
  uint32_t bufferBytes = 8u << 20;
  uint32_t mergeBlockBytes = 16u << 10;
  // A sorted result carries its rows' records (read once) rather than reading them when fetched.
  bool carryRecords = true;
};

// One external sort: records go in through append(), finish() ends the input, next() hands them
// out in order. Raises 3907 when no buffer of at least 8 records can be had, and the messages of
// the run files.
class SelSorter {
 public:
  // expectedRows sizes the buffer (0xFFFFFFFF: unknown).
  SelSorter(const SelKeyBlock& keys, uint32_t expectedRows, const SelSortLimits& limits = {});
  ~SelSorter();
  SelSorter(const SelSorter&) = delete;
  SelSorter& operator=(const SelSorter&) = delete;

  // Before the first append: keeps the first `firstRecords` records in order aside while the
  // input passes, when they fit an eighth of the buffer, and sorts the rest only when asked.
  void deferSorting(uint32_t firstRecords);
  // Room for the next record (recordSize bytes); writes a run first when the buffer is full.
  uint8_t* append();
  // Sorts what is in memory and merges runs until one last merge can deliver every record.
  void finish();
  // The next record in order, or null after the last one.
  const uint8_t* next();

  uint32_t recordCount() const { return total_; }
  uint32_t capacity() const { return capacity_; }
  uint32_t runsWritten() const { return runsWritten_; }
  uint32_t mergePasses() const { return mergePasses_; }

 private:
  struct Slot;
  class Merger;
  struct FirstRecords;

  void writeRun();
  // Deferred: the buffer's records pass the first records and go to the unsorted file.
  void spillUnsorted();
  // Deferred: sorts the unsorted file into runs and starts the last merge past the first records.
  void sortDeferred();
  void mergePass();
  uint32_t runCount() const;
  uint32_t fanIn() const;

  SelKeyBlock keys_;
  SelSortLimits limits_;
  uint32_t capacity_ = 0;
  bool capped_ = false;  // more records expected than the buffer holds
  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t inBuffer_ = 0;
  uint32_t total_ = 0;
  uint32_t runLength_ = 0;     // records per run in runs_ (the last run may hold fewer)
  uint32_t runsWritten_ = 0;
  uint32_t mergePasses_ = 0;
  std::unique_ptr<SelRunFile> runs_;
  std::unique_ptr<Merger> output_;
  std::unique_ptr<FirstRecords> first_;  // deferred sorting
  std::unique_ptr<SelRunFile> unsorted_;
  uint32_t unsortedRecords_ = 0;
  uint32_t delivered_ = 0;
  bool finished_ = false;
};
