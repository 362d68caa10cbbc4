// The sort records of one materialisation: the key code that writes a record's keys and values
// in one evaluation, the key block that orders the records, and where each part lies.
//
//   offset            contents
//   0                 the ORDER BY keys (GROUP BY keys in a grouping pass), each a key segment
//   clauseEnd         DISTINCT: one key of all result columns
//                     UNION: one key of all result columns, then the part number (2 bytes)
//   tailOffset        the tail: the record number of every table use, 4 bytes each, big-endian
//                     (a grouped result: the first use only; UNION: the row number in the part)
//   after the tail    grouping pass: every aggregate's argument, in aggregate order
// Keys and tail are one span, so that records whose keys all ascend bytewise compare with one
// memcmp.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/select/sel_plain_keys.h"
#include "zbdbf01/sql/select/sel_sort.h"

struct DbfStatement;

class SelSortPlan {
 public:
  // Compiles the clause keys of the statement (GROUP BY ones when grouping). Raises 3906, 3945,
  // 30100 and the compiler's messages.
  SelSortPlan(DbfStatement* statement, bool grouping);

  // The code of each ORDER BY (GROUP BY) key, its end byte included: what the checks of a
  // statement's lists compare when it is prepared.
  std::vector<std::vector<uint8_t>> clauseKeyCodes() const;

  // Adds the aggregate arguments, the DISTINCT or UNION keys and the tail.
  void completeLayout();
  // Carries each table use's record after the tail (a result whose rows the row map receives);
  // false when the records do not fit a sort record.
  bool carryRecords();
  // Where the carried records lie, 0 when none are.
  uint16_t recordsOffset() const { return recordsOffset_; }
  // Compiles the same layout again against another UNION part's columns.
  void compileFor(DbfStatement* part);

  // Writes the record of the part's current row.
  void fill(DbfStatement* part, uint8_t* record, uint32_t partNumber, uint32_t row) const;
  // Puts the statement's uses on the record numbers of the record's tail (buffers marked stale).
  void setRecordNumbers(DbfStatement* statement, const uint8_t* record) const;

  const SelKeyBlock& keyBlock() const { return keys_; }
  uint16_t recordSize() const { return keys_.recordSize; }
  uint16_t tailOffset() const { return tailOffset_; }
  uint16_t clauseEnd() const { return clauseEnd_; }
  // Grouping pass: the offset of aggregate k's argument in the record.
  uint16_t aggregateOffset(uint16_t k) const { return aggregateOffsets_[k]; }
  // UNION: where the part number lies (the bytes before it are the keys to compare).
  uint16_t partOffset() const { return partOffset_; }
  // Grouping pass: makes aggregate k's argument the key after the GROUP BY keys.
  void setDistinctKey(uint16_t k);

 private:
  uint16_t segment(DbfStatement* part, const char** text, uint16_t flags, char* type,
                   uint16_t* length);
  void compileClause(DbfStatement* part, const char* text);
  uint16_t compileColumns(DbfStatement* part);
  void placeTail(bool inCode);

  DbfStatement* statement_;
  bool grouping_;
  bool union_;
  ExprCodeBuffer code_;
  SelKeyBlock keys_;
  std::vector<uint8_t> clauseFlags_;    // descending / ANSI per clause key
  uint16_t width_ = 0;                  // record bytes written by the code
  uint16_t clauseEnd_ = 0;
  std::vector<uint16_t> aggregateOffsets_;
  int distinctKey_ = -1;                // index in keys_ of the DISTINCT aggregate's key
  uint16_t partOffset_ = 0;
  uint16_t tailOffset_ = 0;
  uint16_t tailUses_ = 0;
  uint16_t recordsOffset_ = 0;
  std::vector<uint16_t> segmentEnds_;   // the first part's key segments
  bool forced_ = false;
  size_t segment_ = 0;
  std::pair<size_t, size_t> lastKeyCode_;              // code_ range of the last segment's code
  std::vector<std::pair<size_t, size_t>> keyCodes_;    // code_ ranges of the clause keys
  std::vector<SelPlainSegment> plain_;  // the code's segments when all are plain fields
};
