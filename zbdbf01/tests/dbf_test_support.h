// A fresh folder for the driver's tests, mapped as drive T: (so that table names are short DOS
// names), ZB_WINDIR inside it for "ZBX.INI", connections made through DBCONNECT, and helpers that
// make statements, uses and rows. Everything is put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/dos/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_error.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/sql/change/row_change.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_io.h"
#include "zbdbf01/storage/dbf_lock.h"
#include "zbdbf01/storage/dbf_memo.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/tests/support/raised_id.h"
#include "zmutl01/tests/support/temp_windir.h"

namespace dbftest {

using zbtest::raisedId;

inline std::string raisedText() {
  const char* t = utlPendingErrorText();
  return t != nullptr ? t : "";
}

// A packed decimal of a number text ("-12.50") for a field of width and decimals.
inline std::vector<uint8_t> packed(const std::string& text, uint8_t width, uint8_t decimals) {
  const unsigned d = decimals > 0 ? width - 1u : width;
  bool negative = !text.empty() && text[0] == '-';
  std::string body = negative ? text.substr(1) : text;
  size_t dot = body.find('.');
  std::string integer = dot == std::string::npos ? body : body.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : body.substr(dot + 1);
  fraction.resize(decimals, '0');
  std::string digits = std::string(d - decimals - integer.size(), '0') + integer + fraction;
  std::vector<unsigned> nibbles;
  if (d % 2 == 0) nibbles.push_back(0);
  for (char c : digits) nibbles.push_back(static_cast<unsigned>(c - '0'));
  nibbles.push_back(negative ? 0xD : 0xC);
  std::vector<uint8_t> out;
  for (size_t i = 0; i < nibbles.size(); i += 2) {
    out.push_back(static_cast<uint8_t>((nibbles[i] << 4) | nibbles[i + 1]));
  }
  return out;
}

// The statement of each use the tests made: a use does not know its statement.
inline std::map<const DbfTableUse*, DbfStatement*>& useStatements() {
  static std::map<const DbfTableUse*, DbfStatement*> statements;
  return statements;
}
inline DbfStatement* statementOf(const DbfTableUse* u) { return useStatements().at(u); }

// Fields for dbfCreateTable.
inline DbfNewField newField(const char* name, char type, uint8_t width, uint8_t decimals = 0) {
  DbfNewField f{};
  std::strncpy(f.name, name, sizeof f.name - 1);
  f.type = type;
  f.width = width;
  f.decimals = decimals;
  return f;
}

class DbfTest : public ::testing::Test, protected zbtest::TempWindir {
 protected:
  DbfTest() : TempWindir("zbd", "win") {}

  void SetUp() override {
    std::filesystem::create_directories(folder_ / "t");
    dos::SetDriveRoot('T', (folder_ / "t").c_str());
    dbfLibraryStart();
    dbf::setLockWaitLimitForTesting(10000);
    // The back-off delay is library-wide: each test starts from its value at load.
    lockSetBackoffDelayForTesting(20);
    utlClearPendingError();
  }

  void TearDown() override {
    for (DbfConnection* c : connections_) DBCLOSE(reinterpret_cast<DrvConnHandle>(c));
    connections_.clear();
    useStatements().clear();
    dos::ClearFailuresForTesting();
    dos::SetDriveRoot('T', nullptr);
  }

  static void writeProfile(const char* key, const char* value) { ini("ZBDBF", key, value); }

  DbfConnection* connect(const char* connectString = "") {
    const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
    const int16_t result = DBCONNECT(block, 1, connectString, -1, 0, 0, 0, 0);
    auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block));
    auto* connection = reinterpret_cast<DbfConnection*>(b->driverConnection);
    win::GlobalUnlock(block);
    win::GlobalFree(block);
    EXPECT_EQ(result, 0);
    connections_.push_back(connection);
    return connection;
  }

  void close(DbfConnection* connection) {
    std::erase(connections_, connection);
    DBCLOSE(reinterpret_cast<DrvConnHandle>(connection));
  }

  static std::string dos(const std::string& name) { return "T:\\" + name; }
  std::filesystem::path onT(const std::string& name) const { return folder_ / "t" / name; }

  std::string readFile(const std::string& name) const {
    std::ifstream in(onT(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void writeFile(const std::string& name, const std::string& bytes) const {
    std::ofstream(onT(name), std::ios::binary) << bytes;
  }

  // A statement with a use of the table and one result column per field.
  DbfTableUse* use(DbfConnection* connection, const std::string& name, bool exclusive = false) {
    DbfStatement* statement = dbfNewStatement(connection, kStmtSelect);
    DbfTableUse* u = nullptr;
    const uint16_t id = raisedId([&] { u = dbfAddTableUse(statement, dos(name).c_str(), exclusive); });
    if (id != 0) {
      dbfEndStatement(statement);
      lastId_ = id;
      return nullptr;
    }
    addColumns(statement, u);
    useStatements()[u] = statement;
    return u;
  }

  static void addColumns(DbfStatement* statement, DbfTableUse* u) {
    const DbfTable* t = u->table;
    statement->columns =
        static_cast<DbfColumn*>(MEMALLOCZ(statement->pool, (t->fieldCount + 1u) * sizeof(DbfColumn)));
    statement->columnCount = t->fieldCount;
    for (uint16_t i = 0; i < t->fieldCount; ++i) {
      statement->columns[i].tableUse = u;
      statement->columns[i].fieldIndex = i;
      statement->columns[i].typeLetter = t->fields[i].type;
      statement->columns[i].length = t->fields[i].width;
    }
  }

  // Appends one row: values by field as text ("" NULL); numbers as decimal text, dates as
  // YYYY-MM-DD, logicals as "T"/"F", memos and characters as they are.
  static void append(DbfTableUse* u, const std::vector<std::string>& values) {
    DbfStatement* statement = statementOf(u);
    const DbfTable* t = u->table;
    std::vector<std::vector<uint8_t>> buffers(t->fieldCount);
    std::vector<int32_t> lengths(t->fieldCount);
    for (uint16_t i = 0; i < t->fieldCount && i < values.size(); ++i) {
      const DbfField& f = t->fields[i];
      const std::string& v = values[i];
      std::vector<uint8_t>& b = buffers[i];
      if (v.empty()) {
        lengths[i] = -2;
      } else if (f.type == 'N' || f.type == 'F') {
        b = packed(v, f.width, f.decimals);
      } else if (f.type == 'D') {
        std::string dt = v + " 00:00:00.000000";
        b.assign(dt.begin(), dt.end());
      } else if (f.type == 'L') {
        b.push_back(v == "T" ? 1 : 0);
      } else {
        b.assign(v.begin(), v.end());
      }
      if (!v.empty()) lengths[i] = static_cast<int32_t>(b.size());
      statement->columns[i].boundBuffer = b.empty() ? nullptr : b.data();
      statement->columns[i].boundLength = &lengths[i];
    }
    dbfAppendRecord(statement, nullptr);
    for (uint16_t i = 0; i < t->fieldCount; ++i) statement->columns[i].boundBuffer = nullptr;
  }

  static std::string field(const DbfTableUse* u, uint16_t i) {
    char text[256];
    const uint16_t width = dbfFieldText(u, i, text);
    return std::string(text, width);
  }

  // Reads every record of a use and the whole text of each of its memos; answers how many
  // records are marked deleted. Damage raises as the driver raises it.
  static int readEveryRecord(DbfTableUse* u) {
    const DbfTable* t = u->table;
    int deleted = 0;
    for (uint32_t r = 1; r <= t->recordCount; ++r) {
      dbfReadRecord(u, static_cast<int32_t>(r));
      if (u->stateFlags & kStateDeleted) ++deleted;
      for (uint16_t f = 0; f < t->fieldCount; ++f) {
        if (t->fields[f].type != 'M') continue;
        std::string memo;
        dbfReadWholeMemo(u, field(u, f).c_str(), &memo);
      }
    }
    return deleted;
  }

  // The table PEOPLE.DBF (or another name) of six fields, one of each type, with its memo file.
  void createPeople(DbfConnection* c, const std::string& name = "PEOPLE.DBF") {
    const DbfNewField fields[] = {newField("ID", 'N', 8), newField("NAME", 'C', 20),
                                  newField("BIRTH", 'D', 8), newField("SALARY", 'N', 10, 2),
                                  newField("ACTIVE", 'L', 1), newField("NOTES", 'M', 10)};
    ASSERT_EQ(raisedId([&] { dbfCreateTable(c->newFileFormat, dos(name).c_str(), false, fields); }), 0);
  }

  std::vector<DbfConnection*> connections_;
  uint16_t lastId_ = 0;
};

}  // namespace dbftest
