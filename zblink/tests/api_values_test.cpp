// Column information and values of the current record: partial reads, the reading order, the
// conversions of each value function, nulls, joined values, and the type-bound properties.
#include <cstring>

#include "zblink/tests/api_fixture.h"

namespace apitest {
namespace {

class ApiValues : public ApiTest {
 protected:
  void SetUp() override {
    ApiTest::SetUp();
    table("ITEMS.DBF", {{{"ID", 'N', 5},
                         {"NAME", 'C', 25},
                         {"PRICE", 'N', 7, 2},
                         {"BORN", 'D', 8},
                         {"NOTE", 'C', 10},
                         {"OK", 'L', 1}},
                        {{"1", "ABCDEFGHIJKLMNOPQRSTUVWXY", "12.50", "20240131", "", "T"},
                         {"40000", "x", "-3.25", "", "n", "F"}}});
    hdbc_ = connect();
    h_ = ZBEXECSQL(hdbc_, "SELECT ID, NAME, PRICE, BORN, NOTE, OK FROM ITEMS");
    ASSERT_NE(h_, 0) << errorText();
    ASSERT_EQ(ZBFETCHNEXT(h_), 0);
  }
  int16_t hdbc_ = 0;
  int16_t h_ = 0;
};

// A text read with maxlen 10 comes in parts: 10, 10, 5, then an empty rest.
TEST_F(ApiValues, PartialReads) {
  struct Part {
    const char* text;
    int16_t code;
    int32_t length;
  };
  const Part parts[] = {{"ABCDEFGHIJ", -1, 10}, {"KLMNOPQRST", -1, 10}, {"UVWXY", 0, 5}, {"", 0, 0}};
  for (const Part& p : parts) {
    SCOPED_TRACE(p.text);
    const char* value = ZBVALCHAR(h_, 2, "", 10);
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value, p.text);
    EXPECT_EQ(ZBERR(), p.code);
    EXPECT_EQ(ZBDATALEN(h_), p.length);
  }
}

TEST_F(ApiValues, ColumnsInIncreasingOrder) {
  EXPECT_NE(ZBVALCHAR(h_, 2, "", 0), nullptr);
  EXPECT_EQ(ZBVALLONG(h_, 1), 0);
  EXPECT_EQ(ZBERR(), 4106);
  EXPECT_EQ(ZBDATALEN(h_), -2);
  // A value read whole cannot be read again until the next fetch.
  EXPECT_STREQ(ZBVALCHAR(h_, 2, "", 0), "");
  EXPECT_EQ(ZBDATALEN(h_), 0);
  ASSERT_EQ(ZBFETCHNEXT(h_), 0);
  EXPECT_EQ(ZBVALLONG(h_, 1), 40000);
  EXPECT_EQ(ZBERR(), 0);
  EXPECT_EQ(ZBDATALEN(h_), 4);
}

TEST_F(ApiValues, ValueFunctionsConvert) {
  EXPECT_EQ(ZBVALINT(h_, 1), 1);
  EXPECT_EQ(ZBDATALEN(h_), 2);
  EXPECT_EQ(ZBVALCHAR(h_, 2, "", 5), std::string("ABCDE"));  // maxlen is for text columns
  EXPECT_DOUBLE_EQ(ZBVALDOUBLE(h_, 3), 12.5);
  EXPECT_EQ(ZBDATALEN(h_), 8);
  EXPECT_STREQ(ZBVALCHAR(h_, 4, "", 0), "01/31/24");  // the general date format
  char note[40] = "untouched";
  EXPECT_EQ(ZBVALCHARBUF(h_, note, 5, "", 0), -2);  // a blank text is null
  EXPECT_EQ(ZBDATALEN(h_), -2);
  ASSERT_EQ(ZBFETCHNEXT(h_), 0);
  EXPECT_EQ(ZBVALINT(h_, 1), 0);  // beyond 16 bits
  EXPECT_EQ(ZBERR(), 3511);
  EXPECT_NE(errorText(), "");
  EXPECT_EQ(ZBVALCHAR(h_, 3, "", 5), nullptr);
  EXPECT_EQ(ZBERR(), 4110);
  EXPECT_EQ(errorText(),
            "The last parameter to zbValChar or zbValCharBuf must be zero if the underlying data "
            "type is not a character string.");
  EXPECT_STREQ(ZBVALCHAR(h_, 3, "0.00;(0.00)", 0), "(3.25)");
  EXPECT_EQ(ZBVALLONG(h_, 4), 0);  // an empty date
  EXPECT_EQ(ZBERR(), -2);
}

// -3.25 with precision 5 and scale 3: the digits 03250 and the sign nibble D.
TEST_F(ApiValues, DecimalValues) {
  ASSERT_EQ(ZBFETCHNEXT(h_), 0);
  const auto* packed = static_cast<const unsigned char*>(ZBVALDECIMAL(h_, 3, 5, 3));
  ASSERT_NE(packed, nullptr) << ZBERR() << " " << errorText();
  EXPECT_EQ(std::memcmp(packed, "\x03\x25\x0D", 3), 0);
  EXPECT_EQ(ZBDATALEN(h_), 3);  // the packed size
  const int16_t h = ZBEXECSQL(hdbc_, "SELECT PRICE FROM ITEMS");
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  unsigned char buffer[8] = {};
  EXPECT_EQ(ZBVALDECIMALBUF(h, buffer, 1, 1, 0), 3512);  // 12.50 has no room in one digit
  EXPECT_EQ(ZBDATALEN(h), -2);
  EXPECT_STREQ(ZBDECIMALTOCHAR("\x03\x25\x0D", 5, 3, ""), "-3.250");
}

TEST_F(ApiValues, JoinedValues) {
  EXPECT_STREQ(ZBVALMULTICHAR(h_, 4, 6, "", "YYYY-MM-DD", ","), "2024-01-31,,1");
  EXPECT_EQ(ZBDATALEN(h_), 13);
  ASSERT_EQ(ZBFETCHNEXT(h_), 0);
  char joined[64];
  EXPECT_EQ(ZBVALMULTICHARBUF(h_, joined, 1, 2, "", "", "|"), 0);
  EXPECT_EQ(std::string(joined), "40000|x" + std::string(24, ' '));
  EXPECT_EQ(ZBVALMULTICHAR(h_, 2, 1, "", "", ","), nullptr);
  EXPECT_EQ(ZBERR(), 4103);
}

TEST_F(ApiValues, ColumnInformation) {
  EXPECT_EQ(ZBNUMCOLS(h_), 6);
  EXPECT_STREQ(ZBCOLNAME(h_, 2), "NAME");
  char name[32];
  EXPECT_EQ(ZBCOLNAMEBUF(h_, name, 4), 0);
  EXPECT_STREQ(name, "BORN");
  struct Case {
    int16_t column;
    int16_t type;
    int32_t width;
    int16_t precision;
    int16_t scale;
  };
  // Precision and scale only for decimals; -1 and 4104 for the others. A dBASE N(7,2) holds
  // six digits.
  const Case cases[] = {{2, ZB_TYPE_CHAR, 26, -1, -1}, {3, ZB_TYPE_DECIMAL, 4, 6, 2}, {1, ZB_TYPE_DECIMAL, 3, 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(ZBCOLTYPE(h_, c.column), c.type);
    EXPECT_EQ(ZBCOLWIDTH(h_, c.column), c.width);
    EXPECT_EQ(ZBCOLPRECISION(h_, c.column), c.precision);
    EXPECT_EQ(ZBERR(), c.precision < 0 ? 4104 : 0);
    EXPECT_EQ(ZBCOLSCALE(h_, c.column), c.scale);
  }
  EXPECT_EQ(ZBCOLTYPE(h_, 4), ZB_TYPE_DATETIME);
  EXPECT_EQ(ZBCOLWIDTH(h_, 4), 27);
  EXPECT_EQ(ZBCOLDATESTART(h_, 4), 0);
  EXPECT_EQ(ZBCOLDATEEND(h_, 4), 9);
  EXPECT_EQ(ZBCOLDATEEND(h_, 2), -1);
  EXPECT_EQ(ZBERR(), 4104);
  EXPECT_EQ(errorText(), "The information you requested for a column is not relevant given its data type.");
}

}  // namespace
}  // namespace apitest

namespace apitest {
namespace {

// A memo is a long text: read in parts through the cursor, and cut to a bound buffer.
class ApiMemo : public ApiTest {};

TEST_F(ApiMemo, LongTextInParts) {
  table("NOTES.DBF", {{{"ID", 'N', 3}, {"BODY", 'M', 10}}, {}});
  const int16_t hdbc = connect();
  std::string body;
  for (int i = 0; i < 600; ++i) body += static_cast<char>('a' + i % 26);
  const std::string insert = "INSERT INTO NOTES (ID, BODY) VALUES (1, '" + body + "')";
  const int16_t ins = ZBEXECSQL(hdbc, insert.c_str());
  ASSERT_NE(ins, 0) << errorText();
  EXPECT_EQ(ZBNUMMODRECS(ins), 1);
  const int16_t h = ZBEXECSQL(hdbc, "SELECT ID, BODY FROM NOTES");
  ASSERT_NE(h, 0) << errorText();
  ASSERT_EQ(ZBFETCHNEXT(h), 0);
  std::string read;
  const int16_t codes[] = {-1, -1, 0};
  for (int16_t code : codes) {
    const char* part = ZBVALCHAR(h, 2, "", 250);
    ASSERT_NE(part, nullptr) << ZBERR();
    EXPECT_EQ(ZBERR(), code);
    read += part;
  }
  EXPECT_EQ(read, body);
  const int16_t bound = ZBEXECSQL(hdbc, "SELECT BODY FROM NOTES");
  char buffer[100];
  int32_t length = sizeof buffer;
  ASSERT_EQ(ZBBINDCOL(bound, 1, buffer, &length), 0);
  ASSERT_EQ(ZBFETCHNEXT(bound), 0);
  EXPECT_EQ(length, -1);
  EXPECT_EQ(std::string(buffer), body.substr(0, 99));
}

}  // namespace
}  // namespace apitest
