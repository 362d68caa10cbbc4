// The row work file of a UNION result (see sel_union.h).
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_run_file.h"
#include "zbdbf01/sql/select/sel_union.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Rows are appended at the place the entry count gives and read back by number. Reading an entry
// finds its part along the nextPart chain and positions it.
constexpr uint32_t kEntrySize = 8;

}  // namespace

void selOpenRowFile(DbfStatement* statement) {
  selOpenWorkFile(statement->rowFile, statement->pool, kEntrySize);
  statement->rowFileEntries = 0;
}

void selCloseRowFile(DbfStatement* statement) {
  selCloseWorkFile(statement->rowFile, statement->pool);
}

void selAppendRow(DbfStatement* statement, uint32_t partNumber, uint32_t row) {
  uint8_t entry[kEntrySize];
  dbf::writeLe32(entry, 0, partNumber);
  dbf::writeLe32(entry, 4, row);
  const DbfWorkFile& file = statement->rowFile;
  selWriteWorkFile(file.handle, file.name, uint64_t{statement->rowFileEntries} * kEntrySize, entry,
                   kEntrySize);
  // Counted only after the write, because the count is also the next entry's place.
  ++statement->rowFileEntries;
}

DbfStatement* selPartByNumber(DbfStatement* statement, uint32_t number) {
  DbfStatement* part = statement;
  // Number 1 stays on the statement and 3 follows two links; a number past the chain's end gives
  // null.
  for (uint32_t n = 1; part != nullptr && n < number; ++n) part = part->nextPart;
  return number == 0 ? nullptr : part;
}

void selReadRow(DbfStatement* statement, uint32_t r) {
  uint8_t entry[kEntrySize];
  const DbfWorkFile& file = statement->rowFile;
  // r must be at least 1, as r - 1 is unsigned: 3 reads at byte 16, 0 would wrap.
  selReadWorkFile(file.handle, file.name, uint64_t{r - 1} * kEntrySize, entry, kEntrySize);
  DbfStatement* part = selPartByNumber(statement, dbf::readLe32(entry, 0));
  if (part == nullptr) utlRaiseError(kMsgRecordReadError, file.name);
  selPositionRow(part, dbf::readLe32(entry, 4), 1);
  statement->currentPart = part;
}
