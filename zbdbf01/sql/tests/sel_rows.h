// Rows of a statement as the executor's tests compare them: every value rendered as text (texts
// without trailing blanks, numbers with two decimals, logicals as their code, NULL as "NULL"),
// the last error queued for a statement, and a connection made on the tests' drive T:.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zbdbf01/sql/tests/sel_test_support.h"

namespace seltest {

using Row = std::vector<std::string>;

// Numbers with two decimals, texts without trailing blanks.
inline std::string normal(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (text.empty()) return text;
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end != nullptr && *end == 0) {
    char out[40];
    std::snprintf(out, sizeof out, "%.2f", v > -0.005 && v < 0.005 ? 0.0 : v);
    return out;
  }
  return text;
}

// Column c of the statement's current row.
inline std::string render(DrvStmtHandle h, uint16_t column) {
  char name[32];
  uint16_t nameLength = sizeof name, sqlType = 0, valueType = 0;
  int32_t precision = 0, display = 0;
  int16_t nullable = 0;
  DBDESCRIBECOL(h, column, name, &nameLength, &sqlType, &precision, &valueType, &display, &nullable);
  uint8_t b[600];
  int32_t length = sizeof b;
  EXPECT_EQ(DBGETDATA(h, column, b, &length), 0);
  if (length == -2) return "NULL";
  switch (valueType) {
    case 3: return normal(std::to_string(packedValue(b, length, precision)));
    case 5: return std::to_string(b[0] | (b[1] << 8));
    case 7: {
      double v = 0;
      std::memcpy(&v, b, 8);
      return normal(std::to_string(v));
    }
    default: return normal(std::string(reinterpret_cast<char*>(b), static_cast<size_t>(length)));
  }
}

// The text of the first error queued for the statement (the connection's when h is 0).
inline std::string lastError(DrvConnHandle c, DrvStmtHandle h) {
  int16_t kind = 0;
  int32_t native = 0;
  char text[300];
  uint16_t length = sizeof text;
  if (DBERROR(c, h, &kind, &native, text, &length) != 0) return "";
  return std::string(text, length);
}

// Every row of a statement from where it stands; a fetch that fails is reported.
inline std::vector<Row> allRows(DrvConnHandle c, DrvStmtHandle h, uint16_t columns) {
  std::vector<Row> rows;
  int32_t fetched = 0;
  int16_t result = 0;
  while ((result = DBFETCH(h, kFetchNext, 1, 0, &fetched)) == 0) {
    Row row;
    for (uint16_t col = 1; col <= columns; ++col) row.push_back(render(h, col));
    rows.push_back(row);
  }
  if (result != kDrvNoData) ADD_FAILURE() << "fetch gave " << result << ": " << lastError(c, h);
  return rows;
}

// Makes T:\ the current folder (a connection made then reads the tables there by their names)
// and puts the previous one back.
class OnDriveT {
 public:
  OnDriveT() : drive_(dos::GetCurrentDrive()) {
    char directory[4096] = {};
    dos::GetCurrentDirectory(3, directory, sizeof directory);
    directory_ = std::string("C:\\") + directory;
  }
  ~OnDriveT() { leave(); }
  OnDriveT(const OnDriveT&) = delete;
  OnDriveT& operator=(const OnDriveT&) = delete;

  void enter() const {
    EXPECT_EQ(dos::SetCurrentDrive('T' - 'A'), 0);
    EXPECT_EQ(dos::ChangeDirectory("T:\\"), 0);
  }
  void leave() const {
    dos::SetCurrentDrive(drive_);
    dos::ChangeDirectory(directory_.c_str());
  }

 private:
  uint8_t drive_;
  std::string directory_;
};

}  // namespace seltest
