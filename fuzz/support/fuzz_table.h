// The table of one input for the DBF and PACK targets: FUZZ.DBF and its memo file in a folder of
// their own (drive T:), opened through the storage functions with a use like the one a statement
// makes, without locking.
//
// Input layout: a byte of options (below), a 32-bit little-endian length n, n bytes of the DBF
// file, and the rest the memo file (FUZZ.DBT, linked as FUZZ.FPT too, since the table's version
// byte chooses which is read).
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"

namespace zbfuzz {

constexpr uint8_t kTableOem = 0x01;       // IBM PC text: fields and memos read through cp437
constexpr uint8_t kTableNoMemo = 0x02;    // no memo file beside the table
constexpr uint8_t kTableReadOnly = 0x04;  // opened read-only
constexpr uint8_t kTableByPath = 0x08;    // opened by its full path (no 8.3 name rules)

struct TableInput {
  uint8_t options = 0;
  std::span<const uint8_t> dbf;
  std::span<const uint8_t> memo;
};

TableInput readTableInput(const uint8_t* data, size_t size);

// The table's folder, emptied, with the input's files in it.
void writeTableFiles(const TableInput& input);
// The files of the table's folder by name, with their bytes.
std::map<std::string, std::vector<uint8_t>> tableFiles();

// The table of the input, open, with one use; closed at the end.
class OpenTable {
 public:
  // Opens (raising as the storage raises); exclusive for PACK.
  OpenTable(uint8_t options, bool exclusive);
  ~OpenTable();
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;
  DbfTableUse* use() { return &use_; }
  DbfTable* table() { return table_; }

 private:
  DbfTable* tables_ = nullptr;
  DbfTable* table_ = nullptr;
  std::vector<uint8_t> buffer_;
  DbfTableUse use_{};
};

// Reads every record, each field's text (into a buffer of exactly its width) and every memo,
// whole and in small pieces; answers the live records. Raises as the storage raises.
uint32_t readEveryRecord(DbfTableUse* use);

// The pending error of the storage's copy of the utility library, raised by work: 0 when none.
uint16_t raisedBy(void (*work)(void*), void* context);
template <class Work>
uint16_t raised(Work&& work) {
  return raisedBy([](void* w) { (*static_cast<Work*>(w))(); }, &work);
}

}  // namespace zbfuzz
