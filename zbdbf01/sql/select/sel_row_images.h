// The records of a sorted result, carried through the sort and kept in row order in a work file,
// so that fetching the rows reads each table record once (while the sort's input is read) instead
// of once more per fetched row, at random places of the table.
//
// An entry holds the record numbers of the row (one per table use) and then each use's record as
// it was read. A row is loaded from its entry only when the row map still names the same records
// (rows move up after positioned deletes), the statement has no cursor name (a positioned change
// may rewrite the row) and the table holds no locks of this program and no pending changes of its
// transaction; otherwise the records are read as before.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "zbdbf01/sql/select/sel_run_file.h"

struct DbfStatement;

class SelRowImages {
 public:
  explicit SelRowImages(const DbfStatement* statement);
  // Appends the next row: its record numbers and the records side by side. Rows appended so far
  // can be loaded between appends (a sorted result delivered as it is fetched).
  void append(const uint32_t* records, const uint8_t* images);
  // Ends the writing.
  void finish();
  // Puts the uses on row r (1-based) whose map entries are given; false when the row must be read.
  bool load(DbfStatement* statement, uint32_t r, const int32_t* entries);
  uint32_t imageBytes() const { return imageBytes_; }

 private:
  void flush();

  SelRunFile file_;
  uint16_t uses_;
  uint32_t imageBytes_ = 0;
  uint32_t entrySize_;
  uint32_t count_ = 0;
  std::vector<uint8_t> written_;   // entries appended but not yet in the file
  std::vector<uint8_t> block_;     // entries read
  uint32_t blockFirst_ = 0;        // the entry index block_ begins with
  uint32_t blockCount_ = 0;
};

// The images of a statement's sorted rows, or none; kept until its results end.
SelRowImages* selRowImagesOf(const DbfStatement* statement);
void selKeepRowImages(const DbfStatement* statement, std::unique_ptr<SelRowImages> images);
void selDropRowImages(const DbfStatement* statement);
