// A cursor record with a row log of its own, for white-box tests of the row index and row log:
// its pool, a log TmpFile whose disk files go to a fresh temporary folder, an empty row index,
// and a connection and manager context of zeroed records. Columns are added with given widths.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/tests/test_environment.h"
#include "zmutl01/cursor/row_index.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/include/zb_sql.h"
#include "zmutl01/include/zb_tmp.h"

namespace zbtest {

class LogCursor {
 public:
  LogCursor() {
    // A short name under /tmp, so that every component is a DOS name.
    std::string made = "/tmp/zbXXXXXX";
    EXPECT_NE(mkdtemp(made.data()), nullptr);
    folder_ = made;
    env_.set("TMPDIR", folder_.string());
    env_.set("ZB_WINDIR", folder_.string());
    pool_ = MEMINIT(0);
    cursor_ = static_cast<SqlCursor*>(MEMALLOCZ(pool_, sizeof(SqlCursor)));
    cursor_->pool = pool_;
    cursor_->conn = &conn_;
    conn_.manager = &context_;
    cursor_->rowCount = kSqlRowUnknown;
    cursor_->state = kSqlStateLogOn;
    EXPECT_EQ(TMPOPEN(pool_, &cursor_->log), 0);
    EXPECT_EQ(sqlRowIndexReset(cursor_), 0);
  }
  ~LogCursor() {
    for (SqlCursor* c = cursor_; c != nullptr; c = c->breakChain) TMPCLOSE(c->log);
    MEMTERM(pool_);
    env_.restore();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  LogCursor(const LogCursor&) = delete;
  LogCursor& operator=(const LogCursor&) = delete;

  SqlCursor* operator->() const { return cursor_; }
  SqlCursor* get() const { return cursor_; }
  CmgConnection& conn() { return conn_; }
  CmgContext& context() { return context_; }
  const std::filesystem::path& folder() const { return folder_; }

  // A break level with a log of its own behind the newest one (the cursor's breakChain).
  SqlBreakLevel* addLevel() {
    auto* level = static_cast<SqlBreakLevel*>(MEMALLOCZ(pool_, sizeof(SqlBreakLevel)));
    level->pool = pool_;
    level->conn = &conn_;
    EXPECT_EQ(TMPOPEN(pool_, &level->log), 0);
    EXPECT_EQ(sqlRowIndexReset(level), 0);
    level->breakChain = cursor_->breakChain;
    cursor_->breakChain = level;
    return level;
  }

  // Columns with buffers of the given widths, all NULL.
  void setColumns(const std::vector<uint16_t>& widths) {
    cursor_->columnCount = static_cast<uint16_t>(widths.size());
    cursor_->columns = static_cast<SqlColumn**>(MEMALLOCZ(pool_, sizeof(SqlColumn*) * (widths.size() + 1)));
    for (size_t i = 0; i < widths.size(); ++i) {
      auto* col = static_cast<SqlColumn*>(MEMALLOCZ(pool_, sizeof(SqlColumn)));
      col->width = widths[i];
      col->data = static_cast<char*>(MEMALLOCZ(pool_, widths[i] + 1u));
      col->length = kSqlLengthNull;
      cursor_->columns[i] = col;
    }
  }
  SqlColumn& column(size_t i) const { return *cursor_->columns[i]; }

  // Puts a value into a column's buffer (nullptr: NULL); longer values keep their first bytes.
  void setValue(size_t i, const std::string* value) {
    SqlColumn& col = column(i);
    if (value == nullptr) {
      col.length = kSqlLengthNull;
      return;
    }
    col.length = static_cast<int32_t>(value->size());
    const size_t n = std::min<size_t>(value->size(), col.width);
    std::memcpy(col.data, value->data(), n);
    col.data[n] = 0;
  }
  // The column's value as the buffers hold it ("<NULL>" for NULL).
  std::string value(size_t i) const {
    const SqlColumn& col = column(i);
    if (col.length == kSqlLengthNull) return "<NULL>";
    return std::string(col.data, std::min<size_t>(static_cast<size_t>(col.length), col.width));
  }

  // Raw bytes of the log.
  std::vector<uint8_t> bytesAt(uint32_t position, uint16_t n) const {
    std::vector<uint8_t> out(n);
    EXPECT_EQ(TMPREAD(cursor_->log, position, out.data(), n), 0);
    return out;
  }
  void putBytes(uint32_t position, const std::vector<uint8_t>& bytes) const {
    EXPECT_EQ(TMPWRITE(cursor_->log, position, bytes.data(), static_cast<uint16_t>(bytes.size())), 0);
  }

 private:
  TestEnvironment env_;
  std::filesystem::path folder_;
  MemPool pool_ = nullptr;
  SqlCursor* cursor_ = nullptr;
  CmgContext context_{};
  CmgConnection conn_{};
};

}  // namespace zbtest
