// The hash join of an inner table no index serves. When the WHERE joins a use to tables scanned
// further out by equalities of plain fields whose equality a hash decides (texts, numbers and
// dates, logicals; see exprEqualityKey), the use's records are read once per scan into a hash
// table of {hash, record number} pairs, each slot in record order: for each combination of outer
// rows the scan visits only the records whose hash matches, in record order. Those are a superset of the
// records that pass the equalities, so the rows and their order are those of the nested loops
// (the WHERE still decides every row).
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

  struct Column {
    uint16_t innerField;
    uint16_t outerUse;
    uint16_t outerField;
  };

 private:
  bool build(DbfStatement* statement, DbfTableUse* use);
  void spill(std::vector<uint64_t>& chunk);
  void makeDirectory();
  void searchChunk(size_t chunk, uint64_t low, uint64_t high, std::vector<uint32_t>& records);

  std::vector<Column> columns_;
  bool built_ = false;
  bool usable_ = false;                 // the last build could hash every record
  std::vector<uint64_t> entries_;       // hash << 32 | record, in record order, while reading
  std::unique_ptr<uint64_t[]> slots_;   // the same by slot of the directory (one chunk in memory)
  // Where the entries whose hash begins with each value of its top directoryBits_ bits begin.
  std::vector<uint32_t> directory_;
  uint8_t directoryBits_ = 0;
  // Spilled chunks: entry counts, and every kJoinStride-th entry of each.
  std::unique_ptr<SelRunFile> file_;
  std::vector<uint32_t> chunkSizes_;
  std::vector<std::vector<uint64_t>> samples_;
  std::vector<uint64_t> block_;
  std::vector<uint8_t> kept_;           // the records as read, when they are few
  uint32_t keptCount_ = 0;
  uint16_t recordLength_ = 0;
};
