// Bringing the row log up to a row before a change that must find the row in it: the rows are
// read in order into the log while the buffers, which may hold the change, are put aside.
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_internal.h"

namespace {

// The cursor's buffers and current row, kept while other rows pass through them.
class SavedRow {
 public:
  explicit SavedRow(SqlCursor* c) : c_(c), row_(c->currentRow), state_(c->state) {
    for (uint16_t i = 0; i < c->columnCount; ++i) {
      SqlColumn* col = c->columns[i];
      columns_.push_back({col->length, std::string(col->data, col->width), col->longData, col->longPos, col->flags});
      col->longData = nullptr;
    }
  }
  ~SavedRow() {
    for (uint16_t i = 0; i < c_->columnCount; ++i) {
      SqlColumn* col = c_->columns[i];
      const Column& s = columns_[i];
      if (col->longData != nullptr) MEMFREE(c_->pool, col->longData);
      col->length = s.length;
      s.bytes.copy(col->data, col->width);
      col->longData = s.longData;
      col->longPos = s.longPos;
      col->flags = s.flags;
    }
    c_->currentRow = row_;
    c_->state = static_cast<uint16_t>((c_->state & ~kSqlStateRowLocked) | (state_ & kSqlStateRowLocked));
  }
  SavedRow(const SavedRow&) = delete;
  SavedRow& operator=(const SavedRow&) = delete;

 private:
  struct Column {
    int32_t length;
    std::string bytes;
    char* longData;
    uint32_t longPos;
    uint16_t flags;
  };
  SqlCursor* c_;
  uint32_t row_;
  uint16_t state_;
  std::vector<Column> columns_;
};

}  // namespace

uint32_t sqlLogReachRow(SqlCursor* c, uint32_t row) {
  // A log that misses earlier rows (switched on late) stays as it is.
  if (!sqlLogsReadRows(c) || c->stmt == nullptr || c->loggedRows >= row) return row;
  const SavedRow saved(c);
  while (c->loggedRows < row) {
    const uint32_t before = c->loggedRows;
    sqlFetchRow(c, before + 1);
    if (c->loggedRows == before) break;
  }
  return c->loggedRows;
}
