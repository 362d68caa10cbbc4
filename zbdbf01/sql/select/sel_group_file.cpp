// The group work file (see sel_group.h).
#include <cstring>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_group.h"
#include "zbdbf01/sql/select/sel_run_file.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_table.h"

namespace {

// Stores groups as fixed-size records in a work file and reads them back into the statement.
// selOpenGroupFile sets the record size that all offsets depend on, so it comes before any write
// or read. selWriteGroup uses groupsRead as its write position and may visit a group several
// times, each visit filling different aggregates. selReadGroup restores one group's counts and
// values and then the source records its columns need.
uint64_t groupOffset(const DbfStatement* statement, uint32_t group) {
  return static_cast<uint64_t>(group) * statement->groupFile.recordSize;
}

// One aggregate's count and (when it has values) its value, laid out as the file holds them.
uint32_t encodeAggregate(DbfAggregate& aggregate, uint8_t* out) {
  dbf::writeLe32({out, 4}, 0, aggregate.count);
  uint32_t size = 4;
  if (aggregate.count != 0 && !(aggregate.kind & kAggCount)) {
    // The mean is stored, not the sum: 12 over 4 values is written as 3. A group read back must
    // therefore not be divided again.
    if (aggregate.kind & kAggAvg) {
      double sum = 0;
      std::memcpy(&sum, aggregate.value, sizeof sum);
      sum /= aggregate.count;
      std::memcpy(aggregate.value, &sum, sizeof sum);
    }
    std::memcpy(out + 4, aggregate.value, aggregate.length);
    size += aggregate.length;
  }
  // Starts the next group: with a count of 0, its first value overwrites the old one.
  aggregate.count = 0;
  return size;
}

void writeAt(DbfStatement* statement, uint64_t offset, const uint8_t* data, uint32_t count) {
  const DbfWorkFile& file = statement->groupFile;
  selWriteWorkFile(file.handle, file.name, offset, data, count);
}

}  // namespace

void selOpenGroupFile(DbfStatement* statement) {
  // With an aggregate area of 24 bytes and two tables, a record takes 24 + 8 = 32 bytes.
  const uint32_t size = statement->aggregateAreaSize + 4u * statement->tableCount;
  selOpenWorkFile(statement->groupFile, statement->pool, static_cast<uint16_t>(size));
  statement->groupsRead = 0;
}

void selCloseGroupFile(DbfStatement* statement) {
  selCloseWorkFile(statement->groupFile, statement->pool);
}

void selWriteGroup(DbfStatement* statement, const uint8_t* recordNumbers, uint16_t k) {
  const uint64_t base = groupOffset(statement, statement->groupsRead++);
  std::vector<uint8_t> bytes(statement->groupFile.recordSize);
  for (uint16_t i = 0; i < statement->aggregateCount; ++i) {
    DbfAggregate& aggregate = statement->aggregates[i];
    const bool distinctOther = (aggregate.kind & kAggDistinct) && i != k;
    // Without record numbers only aggregate k is written; with them, the DISTINCT aggregates of
    // other passes are skipped.
    if (recordNumbers == nullptr ? i != k : distinctOther) continue;
    const uint32_t size = encodeAggregate(aggregate, bytes.data());
    // Each aggregate is written at its own place, so what another pass stored in this group stays
    // untouched.
    writeAt(statement, base + aggregate.rowOffset, bytes.data(), size);
  }
  if (recordNumbers != nullptr) {
    writeAt(statement, base + statement->aggregateAreaSize, recordNumbers,
            4u * statement->tableCount);
  }
}

void selReadGroup(DbfStatement* statement, uint32_t g) {
  const DbfWorkFile& file = statement->groupFile;
  std::vector<uint8_t> bytes(file.recordSize);
  // Groups count from 1 here but from 0 in the file, so group 1 lies at offset 0.
  selReadWorkFile(file.handle, file.name, groupOffset(statement, g - 1), bytes.data(),
                  file.recordSize);
  for (uint16_t i = 0; i < statement->aggregateCount; ++i) {
    DbfAggregate& aggregate = statement->aggregates[i];
    const uint8_t* at = bytes.data() + aggregate.rowOffset;
    aggregate.count = dbf::readLe32({at, 4}, 0);
    if (aggregate.count != 0 && !(aggregate.kind & kAggCount)) {
      std::memcpy(aggregate.value, at + 4, aggregate.length);
    }
  }
  const uint8_t* numbers = bytes.data() + statement->aggregateAreaSize;
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next, numbers += 4) {
    const auto record = static_cast<int32_t>(dbf::readBe32({numbers, 4}, 0));
    // Only a number above 0 is read as a record; the pointer moves on 4 bytes for each use either
    // way.
    if (record > 0) dbfReadRecord(use, record);
  }
  statement->currentPart = statement;
  if (statement->tableUses != nullptr) {
    // Done after the loop, because from here the first use's currentRecord holds the group number
    // instead of a record of its table.
    statement->tableUses->currentRecord = static_cast<int32_t>(g);
  }
}
