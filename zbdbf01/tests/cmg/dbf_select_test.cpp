// SELECT through the connection manager on real files of other programs: logon with
// "LOGN=dBASEFile" on the fixture folder, DBPREPARE, DBEXECUTE, DBFETCH and DBGETDATA, and the
// rows compared with what python3-dbfread reads from the same file. This binary links only
// libzmutl01.so: the driver is loaded by name.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "zbdbf01/sql/tests/sel_test_support.h"
#include "zbdbf01/tests/dos_folder.h"
#include "zmutl01/tests/testdrv/cmg_fixture.h"

namespace {

using Row = std::vector<std::string>;

// A set ZB_FIXTURES wins over the compiled-in folder, even when it is empty, because only a null
// result falls back.
std::filesystem::path fixtures() {
  const char* over = std::getenv("ZB_FIXTURES");
  return over != nullptr ? std::filesystem::path(over) : std::filesystem::path(ZB_FIXTURES_DIR);
}

// Lines of a program's output, each cut at "|".
std::vector<Row> linesOf(const std::string& command) {
  // If the program cannot be started or prints nothing, the result is empty, so callers check the
  // number of expected rows before trusting a comparison.
  std::vector<Row> rows;
  FILE* pipe = popen(command.c_str(), "r");
  char line[4096];
  // A line has to fit in 4095 bytes with its newline; fgets would hand over a longer one in
  // pieces, each becoming a row of its own.
  while (pipe != nullptr && std::fgets(line, sizeof line, pipe) != nullptr) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    Row row;
    for (size_t start = 0;;) {
      // Empty fields are kept: "a||b" gives "a", "" and "b", and an empty line gives a row with
      // one empty field. At the last field bar is npos, which makes substr take the rest of the
      // text.
      const size_t bar = text.find('|', start);
      row.push_back(text.substr(start, bar == std::string::npos ? bar : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    rows.push_back(row);
  }
  if (pipe != nullptr) pclose(pipe);
  return rows;
}

// Fixture holding one connection at a time: a test calls logonIn first, then select or selectStar,
// which both work on conn_.
class DbfSelect : public CmgDriverTest {
 protected:
  void SetUp() override {
    CmgDriverTest::SetUp();
    // The skip returns from SetUp at once, so nothing below it is set, but gtest still runs
    // TearDown; hence the null check on conn_ there.
    if (!std::filesystem::exists(fixtures() / "INVENTORY.md")) {
      GTEST_SKIP() << "no fixtures at " << fixtures();
    }
    // The key is the LOGN name that logonIn passes, and the value names the section in which the
    // next line sets the character set.
    ini("SQLCONNECT", "dBASEFile", "ZBDBF");
    ini("ZBDBF", "CharSet", "ANSI");
    ASSERT_NE(context(), nullptr);
  }
  void TearDown() override {
    // The connection was made from ctx_, so it ends before the base fixture is torn down; the
    // folder object is released last.
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    CmgDriverTest::TearDown();
    inFolder_.reset();
  }

  void logonIn(const std::filesystem::path& folder) {
    // emplace destroys an earlier InFolder before it makes the new one, so a test may log on in
    // several folders one after another.
    ASSERT_EQ(inFolder_.emplace(folder.c_str()).error(), 0);
    conn_ = CMGLOGON(ctx_, nullptr, "LOGN=dBASEFile", kLogonDialogs);
    ASSERT_NE(conn_, nullptr) << ctx_->errorId << " " << error(ctx_);
  }

  // Every row of a prepared and executed SELECT: texts without trailing blanks, numbers as
  // integers of their packed digits.
  std::vector<Row> select(const std::string& sql) {
    DrvStatement* s = nullptr;
    EXPECT_EQ(DBPREPARE(conn_->driver, sql.c_str(), -1, &s), 0);
    if (s == nullptr) return {};
    EXPECT_EQ(DBEXECUTE(s), 0);
    const int16_t columns = DBNUMCOLS(s);
    std::vector<Row> rows;
    int32_t fetched = 0;
    // One row is asked for at a time, and any result but 0 ends the loop. A failing fetch
    // therefore shows up as missing rows in the caller's comparison.
    while (DBFETCH(s, kFetchNext, 1, 0, &fetched) == 0) {
      Row row;
      for (uint16_t c = 1; c <= columns; ++c) {
        char name[16];
        uint16_t nameLength = sizeof name, nativeType = 0, valueType = 0;
        int32_t precision = 0, display = 0;
        int16_t nullable = 0;
        DBDESCRIBECOL(s, c, name, &nameLength, &nativeType, &precision, &valueType, &display, &nullable);
        uint8_t b[512];
        // Goes in as the size of the buffer and comes back as the length of the value, so it is
        // set anew for each column.
        int32_t length = sizeof b;
        EXPECT_EQ(DBGETDATA(s, c, b, &length), 0);
        // -2 marks a null value. It becomes "" here, the same as a text of blanks only, whereas
        // canonical keeps the two apart.
        if (length == -2) {
          row.push_back("");
        } else if (valueType == 3) {
          // Rounding drops any fraction, so this form suits columns of whole numbers, which
          // Python's str() prints without a decimal point.
          row.push_back(std::to_string(std::llround(seltest::packedValue(b, length, precision))));
        } else if (valueType == 7) {  // a computed number: a double
          double v = 0;
          // The byte buffer has no alignment fit for a double, so the value is copied out. A count
          // of 12 becomes "12.00", the form the grouping script prints.
          std::memcpy(&v, b, sizeof v);
          char text[40];
          std::snprintf(text, sizeof text, "%.2f", v);
          row.push_back(text);
        } else {
          std::string text(reinterpret_cast<char*>(b), static_cast<size_t>(length));
          while (!text.empty() && text.back() == ' ') text.pop_back();
          row.push_back(text);
        }
      }
      rows.push_back(row);
    }
    DBENDSTMT(s, kEndStmtDrop);
    return rows;
  }

  // SELECT * FROM the table, each value in the form of the canonical script above (values false:
  // only the rows are counted).
  std::vector<Row> selectStar(const std::string& table, bool values) {
    DrvStatement* s = nullptr;
    const std::string sql = "SELECT * FROM " + table;
    const int16_t prepared = DBPREPARE(conn_->driver, sql.c_str(), -1, &s);
    // Result 1 is let through as a warning; anything higher is reported with the driver's own
    // message text, so the failure names its cause.
    if (prepared > 1) {
      int16_t kind = 0;
      int32_t native = 0;
      char text[512];
      uint16_t length = sizeof text - 1;
      DBERROR(conn_->driver, nullptr, &kind, &native, text, &length);
      ADD_FAILURE() << sql << ": " << std::string(text, length);
    }
    if (s == nullptr) return {};
    const int16_t columns = DBNUMCOLS(s);
    std::vector<Row> rows;
    int32_t fetched = 0;
    while (DBFETCH(s, kFetchNext, 1, 0, &fetched) == 0) {
      Row row;
      // With values false each record still adds an empty row, so the count holds while no field
      // is read.
      for (uint16_t c = 1; values && c <= columns; ++c) row.push_back(canonical(s, c));
      rows.push_back(row);
    }
    DBENDSTMT(s, kEndStmtDrop);
    return rows;
  }

  // Each form must match function c of the script in EveryFixtureTableThroughSelectStar; a change
  // on one side needs the same change on the other.
  static std::string canonical(DrvStatement* s, uint16_t c) {
    char name[16];
    uint16_t nameLength = sizeof name, nativeType = 0, valueType = 0;
    int32_t precision = 0, display = 0;
    int16_t nullable = 0;
    DBDESCRIBECOL(s, c, name, &nameLength, &nativeType, &precision, &valueType, &display, &nullable);
    // Returned before any data is read: the script prints only the type letter for a memo, so memo
    // contents are not compared.
    if (nativeType == 100) return "M";
    uint8_t b[600];
    int32_t length = sizeof b;
    EXPECT_LE(DBGETDATA(s, c, b, &length), 1) << "column " << c;  // 1: a warning of the open
    if (length == -2) return "-";
    char out[64];
    switch (nativeType) {
      case 111: {  // YYYY-MM-DD...: the stored digits
        // "1990-01-02" becomes "19900102", the eight digits a date field holds in the file.
        std::string text(reinterpret_cast<char*>(b), 10);
        return text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
      }
      case 110: return std::to_string(b[0]);
      case 3:
      case 1000:
        // Both sides print six decimals, so 12.5 is "12.500000" however many decimals the field
        // declares.
        std::snprintf(out, sizeof out, "%.6f", seltest::packedValue(b, length, precision));
        return out;
      default: {
        // Every byte counts, trailing blanks included: "AB" in a field four wide must give
        // "41422020". Hex also keeps a "|" inside a text from being taken for a separator by
        // linesOf.
        std::string hex;
        for (int32_t i = 0; i < length; ++i) {
          std::snprintf(out, sizeof out, "%02x", b[i]);
          hex += out;
        }
        return hex;
      }
    }
  }

  CmgConnection* conn_ = nullptr;
  std::optional<dbftest::InFolder> inFolder_;
};

TEST_F(DbfSelect, FilteredAndOrderedRowsOfAnotherProgramsTable) {
  const std::filesystem::path folder = fixtures() / "harbour" / "tests";
  logonIn(folder);
  const std::vector<Row> ours =
      select("SELECT LAST, FIRST, AGE, SALARY FROM TEST WHERE AGE >= 70 ORDER BY LAST, FIRST");
  // The script stands in double quotes for the shell, so the Python code uses only single quotes.
  // Its sort key repeats the ORDER BY, as rows are compared in order.
  const std::string python =
      "/usr/bin/python3 -c \"import dbfread\n"
      "rows = [r for r in dbfread.DBF('" + (folder / "test.dbf").string() + "') if r['AGE'] >= 70]\n"
      "rows.sort(key=lambda r: (r['LAST'], r['FIRST']))\n"
      "for r in rows: print('|'.join([r['LAST'], r['FIRST'], str(r['AGE']), str(r['SALARY'])]))\"";
  const std::vector<Row> expected = linesOf(python);
  // Without this, a script that failed and a SELECT that returned nothing would compare as equal.
  ASSERT_GT(expected.size(), 10u);
  EXPECT_EQ(ours, expected);
}

TEST_F(DbfSelect, GroupedRowsOfAnotherProgramsTable) {
  const std::filesystem::path folder = fixtures() / "harbour" / "tests";
  logonIn(folder);
  // There is no ORDER BY, yet the script lists its groups sorted by state, so the test also
  // expects the groups in that order.
  const std::vector<Row> ours =
      select("SELECT STATE, COUNT(*), MAX(AGE) FROM TEST GROUP BY STATE HAVING COUNT(*) > 10");
  const std::string python =
      "/usr/bin/python3 -c \"import dbfread, collections\n"
      "g = collections.defaultdict(list)\n"
      "for r in dbfread.DBF('" + (folder / "test.dbf").string() + "'): g[r['STATE']].append(r['AGE'])\n"
      "for k in sorted(g):\n"
      "  if len(g[k]) > 10: print('|'.join([k, '%.2f' % len(g[k]), '%.2f' % max(g[k])]))\"";
  const std::vector<Row> expected = linesOf(python);
  ASSERT_GT(expected.size(), 2u);
  EXPECT_EQ(ours, expected);
}

// Every table of the fixtures that this driver opens, read through SELECT * and compared value by
// value with the raw fields python3-dbfread gives (texts as bytes, dates, logicals, numbers).
// dBASE II tables and numbers filled with "*" or NUL are beyond dbfread and the driver alike:
// those tables are counted only.
TEST_F(DbfSelect, EveryFixtureTableThroughSelectStar) {
  struct Table {
    const char* path;
    size_t rows;
    bool values;
  };
  const Table tables[] = {
      {"ruby-dbf/fixtures/dbase_02.dbf", 9, false},
      {"ruby-dbf/fixtures/dbase_03.dbf", 14, true},
      {"ruby-dbf/fixtures/dbase_83.dbf", 67, true},
      {"ruby-dbf/fixtures/dbase_8b.dbf", 10, true},
      {"ruby-dbf/fixtures/dbase_f5.dbf", 975, true},
      {"NDbfReaderEx/NDbfReaderEx_Test/BDE_TEST_3_512.dbf", 4, true},
      {"NDbfReaderEx/NDbfReaderEx_Test/BDE_TEST_4_64.dbf", 4, true},
      {"NDbfReaderEx/NDbfReaderEx_Test/test_ix.DBF", 15, true},
      {"XSharpPublic/src/Samples/BYOR/customer.dbf", 20, true},
      {"dbfread/examples/files/invalid_value.dbf", 2, true},
      {"dbase-rs/tests/data/contain_none_float.dbf", 1, false},
      {"dbase-rs/tests/data/contain_null_padded_numeric.dbf", 1, false},
      {"harbour/tests/test.dbf", 500, true},
      {"peer-generated/tdbf_l3/PEOPLE.DBF", 175, true},
      {"peer-generated/tdbf_l4/PEOPLE.DBF", 175, true},
      {"peer-generated/harbour/NTXPEOPLE.dbf", 258, true},
      {"ruby-dbf/fixtures/dbase_03_cyrillic.dbf", 2, true},
  };
  const std::string canon =
      "import dbfread, sys\n"
      "def c(t, v):\n"
      "  s = v.strip()\n"
      "  if t == 'C': return '-' if not s else v.hex()\n"
      "  if t == 'D': return '-' if not s or v[:1] == b' ' else v.decode('latin-1')\n"
      "  if t == 'L': return '-' if v[:1] in (b' ', b'') else ('1' if v[:1] in b'TtYy' else '0')\n"
      "  if t in 'NF': return '-' if not s else '%.6f' % float(s)\n"
      "  return t\n"
      "t = dbfread.DBF(sys.argv[1], raw=True, ignore_missing_memofile=True, encoding='latin-1',\n"
      "                recfactory=list)\n"
      "for r in t: print('|'.join(c(f.type, v) for f, (n, v) in zip(t.fields, r)))\n";
  const std::filesystem::path script = folder_ / "canon.py";
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python runs it.
  std::ofstream(script) << canon;
  for (const Table& t : tables) {
    SCOPED_TRACE(t.path);
    const std::filesystem::path file = fixtures() / t.path;
    if (conn_ != nullptr) CMGLOGOFF(conn_);
    // Cleared because logonIn can fail before it assigns conn_, and TearDown would then log off
    // the same connection twice.
    conn_ = nullptr;
    logonIn(file.parent_path());
    // The table is named without folder or extension: "customer.dbf" is selected as customer.
    const std::vector<Row> ours = selectStar(file.stem().string(), t.values);
    EXPECT_EQ(ours.size(), t.rows);
    if (!t.values) continue;
    // Neither side sorts, so the driver must return the rows in the order dbfread reads them from
    // the file.
    EXPECT_EQ(ours, linesOf("/usr/bin/python3 " + script.string() + " '" + file.string() + "'"));
  }
}

}  // namespace
