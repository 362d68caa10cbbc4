// Cursors on the scriptable test driver through libzmutl01.so: a logged-on connection to "Test"
// (section ZBTST) whose driver is set up by the test, and readers of what the driver was asked.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "zmutl01/include/zb_sql.h"
#include "zmutl01/tests/support/column_text.h"
#include "zmutl01/tests/testdrv/cmg_fixture.h"

class SqlDriverTest : public CmgDriverTest {
 protected:
  void TearDown() override {
    logoff();
    CmgDriverTest::TearDown();
  }

  // Closes the connection's cursors and logs off (a test may log on again, set up otherwise).
  void logoff() {
    if (conn_ == nullptr) return;
    while (conn_->cursors != nullptr) SQLCLOSE(conn_->cursors);
    CMGLOGOFF(conn_);
    conn_ = nullptr;
  }

  // Logs on after the test has written the driver's settings.
  CmgConnection* logon() {
    context();
    conn_ = CMGLOGON(ctx_, "Test", nullptr, 0);
    EXPECT_NE(conn_, nullptr) << (ctx_ != nullptr ? error(ctx_) : "");
    return conn_;
  }

  // Opened as the C API opens statements (parsed, 24 and 12 bytes of its own), with a log mode,
  // and executed.
  SqlCursor* run(const char* sql, uint16_t logMode = kSqlLogOff) {
    SqlCursor* c = SQLOPEN(conn_, 0, sql, kSqlOpenParse, 24, 12);
    if (c == nullptr) return nullptr;
    SQLLOGOPTIONS(c, logMode);
    SQLEXECUTE(c);
    return c;
  }

  // The journal's lines that start with prefix, from the given line on.
  std::vector<std::string> calls(const std::string& prefix, size_t from = 0) const {
    std::vector<std::string> out;
    std::istringstream in(journal());
    std::string line;
    for (size_t n = 0; std::getline(in, line); ++n)
      if (n >= from && line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
  }
  size_t journalLines() const {
    std::istringstream in(journal());
    std::string line;
    size_t n = 0;
    while (std::getline(in, line)) ++n;
    return n;
  }

  static std::string value(const SqlCursor* c, uint16_t column) { return zbtest::columnText(c, column); }

  CmgConnection* conn_ = nullptr;
};
