// Catalog pseudo-statements: sources, tables and columns read like query results, and catalogs
// that outlive their connection.
#include <cstring>

#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

class ApiCatalog : public ApiTest {
 protected:
  // Every row of a catalog, its columns joined by "|" (numbers as numbers).
  static std::vector<std::string> rows(int16_t h) {
    std::vector<std::string> out;
    const int16_t columns = ZBNUMCOLS(h);
    while (ZBFETCHNEXT(h) == 0) {
      std::string row;
      for (int16_t c = 1; c <= columns; ++c) {
        if (c > 1) row += '|';
        switch (ZBCOLTYPE(h, c)) {
          case ZB_TYPE_INT: row += std::to_string(ZBVALINT(h, c)); break;
          case ZB_TYPE_LONG: row += std::to_string(ZBVALLONG(h, c)); break;
          default: row += ZBVALCHAR(h, c, "", 0); break;
        }
      }
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(ApiCatalog, Sources) {
  ini("SQLCONNECT", ("A" + std::string(60, 'b')).c_str(), "ZBDBF");
  ini("ZBDBF", "Extension", "DBF,NDX,MDX");
  const int16_t hdbc = connect();
  const int16_t h = ZBSOURCES(3);  // kept file sources and all others
  ASSERT_NE(h, 0) << ZBERR();
  EXPECT_EQ(ZBNUMCOLS(h), 5);
  const char* names[] = {"Source", "Auto Logon", "Table/File", "Extension", "HDBC"};
  for (int16_t c = 1; c <= 5; ++c) EXPECT_STREQ(ZBCOLNAME(h, c), names[c - 1]);
  EXPECT_EQ(ZBCOLWIDTH(h, 1), 33);
  EXPECT_EQ(ZBCOLDBTYPE(h, 5), ZB_TYPE_INT);
  EXPECT_EQ(ZBCOLPRECISION(h, 1), -1);
  EXPECT_EQ(ZBERR(), 4104);
  // A source name or an extension list longer than its column is cut to fit it.
  const std::string longName = "A" + std::string(31, 'b');
  EXPECT_EQ(rows(h), (std::vector<std::string>{"dBASEFile|T|F|DBF|" + std::to_string(hdbc), "Test|F|T||0",
                                               longName + "|F|T||0"}));
  EXPECT_EQ(ZBFETCHNEXT(h), -5);
  EXPECT_EQ(ZBVALCHAR(h, 1, "", 0), nullptr);
  EXPECT_EQ(ZBERR(), -5);
  EXPECT_EQ(ZBENDSQL(h), 0);
  // The open connections only.
  const int16_t open = ZBSOURCES(4 | 3);
  EXPECT_EQ(rows(open), (std::vector<std::string>{"dBASEFile|T|F|DBF|" + std::to_string(hdbc)}));
}

TEST_F(ApiCatalog, TablesAndColumns) {
  numbers(2);
  table("PRICES.DBF", {{{"CODE", 'C', 6}, {"PRICE", 'N', 9, 2}, {"DAY", 'D', 8}}, {}});
  const int16_t hdbc = connect();
  const int16_t tables = ZBTABLES(hdbc, nullptr, "*.DBF", 0);
  ASSERT_NE(tables, 0);
  // Files as "." and their name, then the folders.
  EXPECT_EQ(rows(tables), (std::vector<std::string>{".|nums.dbf|1", ".|prices.dbf|1", "..||1", "win||1"}));
  const int16_t columns = ZBCOLUMNS(hdbc, "PRICES");
  ASSERT_NE(columns, 0);
  EXPECT_STREQ(ZBCOLNAME(columns, 7), "Nullable");
  // Column, type, native type, width, the decimal's precision and scale or the date's range,
  // nullable.
  const std::vector<std::string> expected = {"CODE|1|1|7|0|0|F", "PRICE|3|3|5|8|2|F", "DAY|8|111|27|0|9|F"};
  EXPECT_EQ(rows(columns), expected);
  // Only forwards.
  const int16_t again = ZBCOLUMNS(hdbc, "PRICES");
  EXPECT_EQ(ZBFETCHNEXT(again), 0);
  EXPECT_EQ(ZBFETCHPREV(again), 4125);
  EXPECT_EQ(ZBFETCHRANDOM(again, 1), 4125);
  // The functions of a cursor have no cursor to work on.
  EXPECT_EQ(ZBFETCHNUMRECS(again), -1);
  EXPECT_EQ(ZBBINDCOL(again, 1, nullptr, nullptr), 4127);
}

// The manager walks one list at a time: a catalog whose walk another took over ends, whatever
// kinds the two are; one not begun yet begins its own.
TEST_F(ApiCatalog, InterleavedCatalogs) {
  numbers(2);
  const int16_t hdbc = connect();
  const int16_t first = ZBCOLUMNS(hdbc, "NUMS");
  const int16_t tables = ZBTABLES(hdbc, nullptr, "*.DBF", 0);
  const int16_t second = ZBCOLUMNS(hdbc, "NUMS");
  ASSERT_EQ(ZBFETCHNEXT(first), 0);
  EXPECT_STREQ(ZBVALCHAR(first, 1, "", 0), "ID");
  ASSERT_EQ(ZBFETCHNEXT(tables), 0);
  EXPECT_STREQ(ZBVALCHAR(tables, 2, "", 0), "nums.dbf");
  EXPECT_EQ(ZBFETCHNEXT(first), -5);
  ASSERT_EQ(ZBFETCHNEXT(second), 0);
  EXPECT_EQ(ZBFETCHNEXT(tables), -5);
  ASSERT_EQ(ZBFETCHNEXT(second), 0);
  EXPECT_STREQ(ZBVALCHAR(second, 1, "", 0), "NAME");
}

// A catalog outlives its connection: its handle stays good until zbEndSQL, and its listing ends
// with the connection, without the connection being asked again.
TEST_F(ApiCatalog, OutlivesItsConnection) {
  numbers(2);
  const int16_t keep = connect();
  const int16_t hdbc = connect();
  const int16_t tables = ZBTABLES(hdbc, nullptr, "*.DBF", 0);
  const int16_t columns = ZBCOLUMNS(hdbc, "NUMS");
  const int16_t sources = ZBSOURCES(4 | 3);
  ASSERT_EQ(ZBFETCHNEXT(sources), 0);  // the walk of the open connections has begun
  ASSERT_EQ(ZBFETCHNEXT(columns), 0);
  EXPECT_STREQ(ZBVALCHAR(columns, 1, "", 0), "ID");
  ASSERT_EQ(ZBDISCONNECT(hdbc), 0);
  EXPECT_STREQ(ZBVALCHAR(columns, 1, "", 0), "ID");  // the row fetched stays readable
  for (int16_t h : {tables, columns, sources}) {
    SCOPED_TRACE(h);
    EXPECT_EQ(ZBFETCHNEXT(h), -5);
    EXPECT_EQ(ZBFETCHNEXT(h), -5);
    EXPECT_EQ(ZBNUMCOLS(h) > 0, true);
    EXPECT_EQ(ZBENDSQL(h), 0);
    EXPECT_EQ(ZBENDSQL(h), 4101);
  }
  EXPECT_EQ(ZBDISCONNECT(keep), 0);
}

// An ended catalog's handle number is forgotten: the next handle of that number, a connection
// here, is never taken for the catalog whose list the manager walked (a crash once).
TEST_F(ApiCatalog, EndedCatalogNumberIsForgotten) {
  numbers(2);
  for (int16_t kind : {0, 1, 2, 3, 4 | 3}) {
    SCOPED_TRACE(kind);
    const int16_t sources = ZBSOURCES(kind);
    ASSERT_NE(sources, 0);
    ZBFETCHNEXT(sources);
    ASSERT_EQ(ZBENDSQL(sources), 0);
    const int16_t hdbc = connect();
    ASSERT_EQ(hdbc, sources);  // the number comes round again
    EXPECT_EQ(ZBDISCONNECT(hdbc), 0);
  }
}

// A folder whose name is not a DOS 8.3 name: the catalogs reach its tables as SELECT does.
TEST_F(ApiCatalog, LongFolderName) {
  const std::filesystem::path folder = folder_ / "long-folder-name";
  std::filesystem::create_directory(folder);
  dbftest::writeDbf(folder / "ORDERS.DBF", {{{"ID", 'N', 5}, {"ITEM", 'C', 10}}, {{"1", "pen"}}});
  inFolder_.reset();
  ASSERT_EQ(inFolder_.emplace(folder.c_str()).error(), 0);
  const int16_t hdbc = connect();
  const int16_t select = ZBEXECSQL(hdbc, "SELECT ITEM FROM ORDERS");
  ASSERT_NE(select, 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(select), 0);
  const int16_t columns = ZBCOLUMNS(hdbc, "ORDERS");
  ASSERT_NE(columns, 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(columns), 0) << errorText();
  EXPECT_STREQ(ZBVALCHAR(columns, 1, "", 0), "ID");
  ASSERT_EQ(ZBFETCHNEXT(columns), 0) << errorText();
  EXPECT_STREQ(ZBVALCHAR(columns, 1, "", 0), "ITEM");
  EXPECT_EQ(ZBFETCHNEXT(columns), -5);
  const int16_t tables = ZBTABLES(hdbc, nullptr, "*.DBF", 0);
  ASSERT_EQ(ZBFETCHNEXT(tables), 0) << errorText();
  EXPECT_STREQ(ZBVALCHAR(tables, 2, "", 0), "orders.dbf");
}

}  // namespace
}  // namespace apitest
