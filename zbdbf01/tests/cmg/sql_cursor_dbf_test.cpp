// A cursor on the real dBASE driver through the connection manager, over a table another program
// wrote (read in place): a SELECT with a parameter, rows fetched forward, backward and by
// position, and memos read in pieces, compared with what python3-dbfread reads from the files.
// This binary links only libzmutl01.so: the driver is loaded by name.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zbdbf01/tests/dos_folder.h"
#include "zmutl01/include/zb_sql.h"
#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace sql_cursor_dbf_test {

std::filesystem::path fixtures() {
  const char* over = std::getenv("ZB_FIXTURES");
  return over != nullptr ? std::filesystem::path(over) : std::filesystem::path(ZB_FIXTURES_DIR);
}

std::string unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return out;
}

struct PeerRow {
  std::string name;
  std::string notes;
};

// The live rows with ID <= maxId as python3-dbfread reads them, bytes as stored.
std::vector<PeerRow> peerRows(const std::filesystem::path& table, int maxId) {
  const std::string script =
      "import dbfread,sys\n"
      "t=dbfread.DBF(sys.argv[1],load=True,encoding='latin-1')\n"
      "for r in t.records:\n"
      " if r['ID']<=int(sys.argv[2]): print(r['NAME'].encode('latin-1').hex()+'|'+"
      "(r['NOTES'] or '').encode('latin-1').hex())\n";
  const std::string command = "/usr/bin/python3 -c \"" + script + "\" '" + table.string() + "' " +
                              std::to_string(maxId) + " 2>&1";
  std::vector<PeerRow> rows;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  char line[16384];
  while (pipe && std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t bar = text.find('|');
    if (bar == std::string::npos) {
      ADD_FAILURE() << text;
      continue;
    }
    // The driver hands a memo out without the blanks that fill its last block.
    std::string notes = unhex(text.substr(bar + 1));
    while (!notes.empty() && notes.back() == ' ') notes.pop_back();
    rows.push_back({unhex(text.substr(0, bar)), notes});
  }
  return rows;
}

class SqlCursorDbf : public CmgDriverTest {
 protected:
  void SetUp() override {
    CmgDriverTest::SetUp();
    table_ = fixtures() / "peer-generated" / "tdbf_l4";
    if (!std::filesystem::exists(table_ / "PEOPLE.DBF")) GTEST_SKIP() << "no fixtures at " << fixtures();
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("ZBDBF", "CharSet", "ANSI");
    ASSERT_EQ(inFolder_.emplace(table_.c_str()).error(), 0);
    // The fixture files are read in place: the source is connected read-only.
    ASSERT_NE(context(8 | kCtxReadOnlyFiles), nullptr);
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId << " " << error(ctx_);
  }
  void TearDown() override {
    if (conn_ != nullptr) {
      while (conn_->cursors != nullptr) SQLCLOSE(conn_->cursors);
      CMGLOGOFF(conn_);
    }
    CmgDriverTest::TearDown();
    inFolder_.reset();
  }

  static std::string name(const SqlCursor* c) {
    const SqlColumn* col = c->columns[1];
    std::string text(col->data, static_cast<size_t>(col->length > 0 ? col->length : 0));
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
  }

  static std::string memoInPieces(SqlCursor* c, uint16_t piece, std::vector<int16_t>* results) {
    std::string out;
    std::string buffer(piece, '\0');
    for (uint32_t offset = 0; results->size() < 100;) {
      uint16_t length = piece;
      const int16_t r = SQLGETSOMEMEMO(c, 3, buffer.data(), &length, offset);
      results->push_back(r);
      out.append(buffer.data(), length);
      offset += length;
      if (r != kSqlMemoMore) break;
    }
    return out;
  }

  std::filesystem::path table_;
  CmgConnection* conn_ = nullptr;
  std::optional<dbftest::InFolder> inFolder_;
};

TEST_F(SqlCursorDbf, ASelectWithAParameterIsFetchedEveryWayAndItsMemosInPieces) {
  const std::vector<PeerRow> peer = peerRows(table_ / "PEOPLE.DBF", 13);
  ASSERT_EQ(peer.size(), 12u);
  EXPECT_NE(conn_->flags & kConnScrolls, 0u);
  for (uint16_t logMode : {kSqlLogOff, kSqlLogOn}) {
    SCOPED_TRACE(logMode);
    SqlCursor* c = SQLOPEN(conn_, 0, "SELECT ID, NAME, NOTES FROM PEOPLE WHERE ID <= ?", kSqlOpenParse, 24, 12);
    ASSERT_NE(c, nullptr) << error(ctx_);
    SQLLOGOPTIONS(c, logMode);
    SQLSETPARAM(c, "", kSqlParamNumber, 1, nullptr, "13");
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    EXPECT_EQ(SQLEXECUTE(c), 0);
    ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
    ASSERT_EQ(c->columnCount, 3);
    EXPECT_STREQ(c->columns[2]->name, "NOTES");
    // A memo's display size passes the buffer: its values are read unbound, in pieces.
    EXPECT_EQ(c->columns[2]->width, 255);
    // Forward, backward, by position, and past the end to the last row.
    const uint32_t walk[] = {1, 2, 3, 2, 10, 5, kSqlRowUnknown, 11};
    for (uint32_t row : walk) {
      SCOPED_TRACE(row);
      SQLFETCH(c, row);
      ASSERT_EQ(ctx_->errorId, 0) << error(ctx_);
      const uint32_t expected = row == kSqlRowUnknown ? 12 : row;
      EXPECT_EQ(c->currentRow, expected);
      EXPECT_EQ(name(c), peer[expected - 1].name);
    }
    EXPECT_EQ(c->rowCount, 12u);
    // Row 11 is ID 13, a memo of 1456 bytes; row 5 holds 941 bytes; row 1 none.
    for (uint32_t row : {11u, 5u, 1u}) {
      SCOPED_TRACE("memo of row " + std::to_string(row));
      SQLFETCH(c, row);
      std::vector<int16_t> results;
      const std::string memo = memoInPieces(c, 500, &results);
      EXPECT_EQ(memo, peer[row - 1].notes);
      EXPECT_EQ(results.size(), peer[row - 1].notes.size() / 500 + 1);
      // An empty memo is NULL to the driver.
      EXPECT_EQ(results.back(), peer[row - 1].notes.empty() ? kSqlMemoNull : kSqlMemoEnd);
      char* whole = nullptr;
      uint16_t length = 0;
      SQLGETMEMO(c, 3, &whole, &length);
      ASSERT_NE(whole, nullptr);
      EXPECT_EQ(std::string(whole, length), peer[row - 1].notes);
      MEMFREE(nullptr, whole);
    }
    SQLCLOSE(c);
  }
}

}  // namespace
