// Text-file options: reading, limits and errors, and writing them back.
#include "zbqry01/query/qry_textfile.h"

#include <string>

#include "zbqry01/query/tests/qry_fixture.h"

namespace {

// Feeds option strings to FileOptions::Parse and checks its return value, the message ids shown
// and the text that Generate produces from the stored result. SetUp runs the base fixture first
// and then logs on with the text dialect, so the objects built on env_ in the test bodies start
// from that connection. The last test switches conn_->dialect before it builds each object, which
// makes the order of those lines part of the test.
class TextOptions : public qrytest::QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    logonTest(kDialectText);
  }
  std::string written(const FileOptions& o, bool loading = false) const {
    StrBuf s;
    o.Generate(s, loading);
    // Data() may be null when nothing was generated, and building a std::string from a null
    // pointer is undefined, so that case becomes an empty string.
    return s.Data() != nullptr ? s.Data() : "";
  }
};

TEST_F(TextOptions, ReadAndWrittenBack) {
  struct Case {
    const char* text;
    uint16_t error;
    const char* back;  // written back when read without error
  } const cases[] = {
      {"()", 0, "(HEADERLINE=1, DELIMITER=',')"},
      {"(HEADERLINE=TRUE)", 0, "(HEADERLINE=1, DELIMITER=',')"},
      {"(HEADERLINE=F, DELIMITER=TAB)", 0, "(HEADERLINE=0, DELIMITER=TAB)"},
      {"(HEADERLINE=0, DELIMITER=';')", 0, "(HEADERLINE=0, DELIMITER=';')"},
      {"(CHARSET=IBMPC, CHAR(10), NUM(5), NUMBER(8,2), DATE(\"yyyy-mm-dd\"))", 0,
       "(HEADERLINE=1, CHARSET=IBMPC, DELIMITER=',', CHAR(10), NUMBER(5), NUMBER(8,2), DATE(\"yyyy-mm-dd\"))"},
      {"(PARSE=\"10,5\", CHAR(10), CHAR(5))", 0, "(HEADERLINE=1, PARSE=\"10,5\", CHAR(10), CHAR(5))"},
      {"(HEADERLINE=YES)", 9036, nullptr},
      {"(HEADERLINE=ON)", 9036, nullptr},
      {"(HEADERLINE 1)", 9037, nullptr},
      {"(CHARSET ANSI)", 9035, nullptr},
      {"(DELIMITER=,CHAR(1))", 9036, nullptr},
      {"(DELIMITER='')", 9036, nullptr},
      {"(CHAR 10)", 9038, nullptr},
      {"(COLOUR=RED)", 9039, nullptr},
      {"(HEADERLINE=1", 9040, nullptr},
      {"(HEADERLINE=1 CHAR(1))", 9041, nullptr},
      {"(PARSE=10)", 9042, nullptr},
      {"(NUMBER(255))", 9044, nullptr},
      {"(NUMBER(0))", 9044, nullptr},
      {"(NUMBER(5,6))", 9046, nullptr},
      {"(CHAR(10000))", 9045, nullptr},
      // Widths are whole numbers: 65537 is not 1, 256 + 10 is not 10.
      {"(CHAR(65537))", 9045, nullptr},
      {"(NUMBER(266))", 9044, nullptr},
      {"(NUMBER(10,266))", 9046, nullptr},
      {"(CHAR(99999999999999999999))", 9045, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A fresh object for each case keeps settings from leaking into the next, and clearing the
    // boxes lets shownIds() prove that exactly one message appeared.
    FileOptions o(&env_, "T.TXT", nullptr);
    forgetBoxes();
    EXPECT_EQ(o.Parse(c.text), c.error == 0 ? 1 : 0);
    if (c.error != 0) {
      EXPECT_EQ(shownIds(), std::vector<int>{c.error});
    } else {
      EXPECT_EQ(written(o), c.back);
    }
  }
}

TEST_F(TextOptions, LoadingFormAndColumnAccess) {
  FileOptions o(&env_, "T.TXT", nullptr);
  ASSERT_EQ(o.Parse("(PARSE=\"10,5\", CHAR(10), NUMBER(5,2))"), 1);
  // The loading form leaves out PARSE and the columns and writes ']' as delimiter, although the
  // parsed text named none.
  EXPECT_EQ(written(o, true), "(HEADERLINE=1, DELIMITER=']')");
  EXPECT_EQ(o.ColumnType(1), 'N');
  EXPECT_EQ(o.ColumnWidth(1), 5);
  EXPECT_EQ(o.ColumnDecimals(1), 2);
  // Column indexes start at 0, so 2 is one past the two columns; 255 and -1 are the answers for a
  // column that does not exist.
  EXPECT_EQ(o.ColumnType(2), 255);
  EXPECT_EQ(o.ColumnWidth(2), -1);
  o.SetColumnType(0, 'D');
  o.SetColumnFormat(0, "DD.MM.YYYY");
  o.SetColumnWidth(7, 1);  // none: nothing happens
  const FileOptions copy(o);
  EXPECT_STREQ(copy.columns.Count() == 2 ? const_cast<FileOptions&>(copy).ColumnFormat(0) : "", "DD.MM.YYYY");
  // A date format longer than its field is refused, not cut.
  EXPECT_EQ(o.Parse(("(DATE(\"" + std::string(75, 'Y') + "\"))").c_str()), 0);
  // Definitions read before an error stay.
  EXPECT_EQ(o.Parse("(CHAR(3), NUMBER(300))"), 0);
  // The two columns from the first Parse are gone, so this one is CHAR(3), kept although
  // NUMBER(300) failed after it.
  EXPECT_EQ(o.columns.Count(), 1);
}

TEST_F(TextOptions, OtherFileSourcesKeepTheirText) {
  // Under this dialect the text is not parsed but written back unchanged after one space; under
  // Oracle the object is disabled and writes nothing.
  conn_->dialect = kDialectDbase;
  FileOptions o(&env_, "EMP", "(anything, 'at' all)");
  EXPECT_EQ(written(o), " (anything, 'at' all)");
  conn_->dialect = kDialectOracle;
  FileOptions none(&env_, "EMP", "(x)");
  EXPECT_FALSE(none.enabled);
  EXPECT_EQ(written(none), "");
}

}  // namespace
