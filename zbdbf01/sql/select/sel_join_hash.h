// The hash join of an inner table no index serves. When the WHERE joins a use to tables scanned
// further out by equalities of plain fields whose equality a hash decides (texts, numbers and
// dates, logicals; see exprEqualityKey), the use's records are read once per scan into a hash
// table of {hash, record number} pairs, each slot in record order: for each combination of outer
// rows the scan visits only the records whose hash matches, in record order. Those are a superset of the
// records that pass the equalities, so the rows and their order are those of the nested loops
// (the WHERE still decides every row).
//
// When the outer table the equalities name is much smaller than the use's, the smaller one is
// hashed first: the outer table's values make a filter, and only the use's records whose hash is
// among them enter the table. The scan still visits the records in the same order; an outer row
// the filter did not see (appended since) makes its probe take every record.
//
// Memory is bounded: up to chunkEntries records are held in memory; a larger table is sorted in
// chunks of that size (by hash, then record) written to a work file, and each probe searches every
// chunk (in record order) through a sparse index of it. A small table's records are also kept, so that visiting
// them costs no read of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zbdbf01/sql/select/sel_run_file.h"

struct DbfStatement;
struct DbfTableUse;

// How joins run: hashing may be switched off (every join then runs as nested loops, to compare
// with), and its memory bounded (records of a chunk; bytes of records kept).
struct SelJoinSettings {
  bool hashing = true;
  uint32_t chunkEntries = 4u << 20;
  uint32_t keptBytes = 16u << 20;
};
SelJoinSettings& selJoinSettings();

class SelJoinHash {
 public:
  // The plan for the use, or none when no equality joins it as the hash needs.
  static std::unique_ptr<SelJoinHash> plan(const DbfStatement* statement, const DbfTableUse* use);
  ~SelJoinHash();

  // Forgets what was read: the next probe reads the table again (a new scan).
  void restart() { built_ = false; }
  // The candidate records for the outer rows the statement's uses hold now, in record order, into
  // records. False when every record is a candidate (the table cannot be hashed, or an outer
  // value is one no hash decides).
  bool probe(DbfStatement* statement, DbfTableUse* use, std::vector<uint32_t>& records);
  // Reads a candidate into the use's buffer from the kept records; false when it must be read
  // from the file.
  bool visit(DbfTableUse* use, uint32_t record) const;
  // How many of `count` records of the outer use laid end to end from `records` (numbered from
  // first), from the first on, no record of the use meets: the probe of each finds no candidate.
  // The outer use's buffer may receive them. 0 unless the table was read into memory and
  // every equality joins it to that outer use alone.
  uint32_t unmatchedRun(DbfStatement* statement, const DbfTableUse* use, DbfTableUse* outer,
                        const uint8_t* records, uint32_t first, uint32_t count) const;

  struct Column {
    uint16_t innerField;
    uint16_t outerUse;
    uint16_t outerField;
  };

 private:
  bool build(DbfStatement* statement, DbfTableUse* use);
  // The filter of the outer table's values, when it is much smaller than the use's table (count
  // of its records); false when there is none to make.
  bool makeOuterFilter(DbfStatement* statement, uint32_t count);
  bool passesFilter(uint64_t h) const;
  // Whether the outer rows the uses hold now were all seen by the filter.
  bool filterSaw(const DbfStatement* statement) const;
  void spill(std::vector<uint64_t>& chunk);
  void makeDirectory();
  void searchChunk(size_t chunk, uint64_t low, uint64_t high, std::vector<uint32_t>& records);
  // Whether an entry of the in-memory directory has the hash's top half.
  bool anyInSlot(uint64_t h) const;

  std::vector<Column> columns_;
  bool built_ = false;
  bool usable_ = false;                 // the last build could hash every record
  std::vector<uint64_t> entries_;       // hash << 32 | record, in record order, while reading
  std::unique_ptr<uint64_t[]> slots_;   // the same by slot of the directory (one chunk in memory)
  // Where the entries whose hash begins with each value of its top directoryBits_ bits begin.
  std::vector<uint32_t> directory_;
  uint8_t directoryBits_ = 0;
  std::vector<uint64_t> slotBits_;      // the entries' tops (see markTop)
  // Spilled chunks: entry counts, and every kJoinStride-th entry of each.
  std::unique_ptr<SelRunFile> file_;
  std::vector<uint32_t> chunkSizes_;
  std::vector<std::vector<uint64_t>> samples_;
  std::vector<uint64_t> block_;
  std::vector<uint8_t> kept_;           // the records as read, when they are few
  // The outer filter: its table's position and record count when made, the top halves of its
  // hashes (sorted) and a bitmap of their top 16 bits.
  bool filtered_ = false;
  uint16_t filterUse_ = 0;
  uint32_t filterCount_ = 0;
  std::vector<uint32_t> filterHashes_;
  std::vector<uint64_t> filterBits_;
  uint32_t keptCount_ = 0;
  uint16_t recordLength_ = 0;
};
