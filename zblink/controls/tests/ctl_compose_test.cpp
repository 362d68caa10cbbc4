// SELECT composition: the statement's shape for every combination of its parts, pWhere tails, and
// field values as literals that can never change the statement's shape.
#include <gtest/gtest.h>

#include <string>

#include "zblink/controls/ctl_compose.h"
#include "zblink/controls/ctl_messages.h"

namespace ctl_compose_test {
namespace {

// A null part is left out of the statement, except that null columns become "*". A condition in
// where gets its own WHERE or is joined to the qbe text with AND, while a tail follows without
// either word.
TEST(CtlCompose, StatementShapes) {
  // The trailing blank is kept, and FROM brings its own, so the expected texts have two blanks
  // before FROM; the row with null columns has one.
  const char* cols = "NAME,CITY ";
  const struct {
    bool distinct;
    const char* columns;
    const char* tables;
    const char* qbe;
    const char* where;
    const char* expected;
  } cases[] = {
      {false, cols, "EMP", nullptr, nullptr, "SELECT NAME,CITY  FROM EMP"},
      {true, cols, "EMP", nullptr, nullptr, "SELECT DISTINCT NAME,CITY  FROM EMP"},
      {false, cols, "EMP", "NAME LIKE 'S%'", nullptr, "SELECT NAME,CITY  FROM EMP WHERE NAME LIKE 'S%'"},
      {false, cols, "EMP", nullptr, "ID > 1", "SELECT NAME,CITY  FROM EMP WHERE ID > 1"},
      {false, cols, "EMP", "(Q)", "ID > 1", "SELECT NAME,CITY  FROM EMP WHERE (Q) AND  ID > 1"},
      {false, cols, "EMP", nullptr, "ORDER BY NAME", "SELECT NAME,CITY  FROM EMP ORDER BY NAME"},
      {false, cols, "EMP", nullptr, " GROUP BY CITY", "SELECT NAME,CITY  FROM EMP  GROUP BY CITY"},
      {false, cols, "EMP", "(Q)", "order by NAME", "SELECT NAME,CITY  FROM EMP WHERE (Q)order by NAME"},
      {true, cols, "EMP", "(Q)", "UNION SELECT A FROM B", "SELECT DISTINCT NAME,CITY  FROM EMP WHERE (Q)UNION SELECT A FROM B"},
      // Only "GROUP BY" and "ORDER BY" make a tail; a column named ORDERS does not.
      {false, cols, "EMP", nullptr, "ORDERS > 2", "SELECT NAME,CITY  FROM EMP WHERE ORDERS > 2"},
      {false, cols, "EMP", nullptr, "GROUP = 1", "SELECT NAME,CITY  FROM EMP WHERE GROUP = 1"},
      {false, cols, nullptr, nullptr, nullptr, "SELECT NAME,CITY "},
      {false, nullptr, "EMP", nullptr, nullptr, "SELECT * FROM EMP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    VbcSelectParts parts;
    parts.distinct = c.distinct;
    parts.columns = c.columns;
    parts.tables = c.tables;
    parts.qbe = c.qbe;
    parts.where = c.where;
    EXPECT_EQ(vbcJoinSelectParts(parts), c.expected);
  }
}

// Quotes inside a text value are doubled, so x' OR '1'='1 stays one literal with four doubled
// quotes. Numeric types must match as a whole: 1 OR 1=1 is refused rather than cut to 1.
TEST(CtlCompose, LiteralsAreQuotedAndChecked) {
  const struct {
    uint16_t type;
    const char* value;
    // Zero means the value is accepted; otherwise this is the message id the refusal must return.
    uint16_t id;
    const char* expected;
  } cases[] = {
      {1, "Smith", 0, "  'Smith'"},
      {1, "O'Brien", 0, "  'O''Brien'"},
      {1, "x' OR '1'='1", 0, "  'x'' OR ''1''=''1'"},
      {2, "", 0, "  ''"},
      {4, "42", 0, "  42"},
      {7, " -1.5e+3", 0, "  -1.5e+3"},
      {4, "1 OR 1=1", 31150, ""},
      {4, "", 31150, ""},
      {5, "1.2.3", 31150, ""},
      {5, "1e", 31150, ""},
      {110, "1", 0, "  True"},
      {110, "false", 0, "  False"},
      {110, "maybe", 31150, ""},
      {111, "12/24/2026", 0, "  [d'2026-12-24 00:00:00.000000']"},
      {111, "not a date", 0, "?"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " type " + std::to_string(c.type));
    std::string out;
    // Only type 111 needs a format: mm/dd/yyyy reads 12/24/2026 as month 12, day 24, and the
    // literal puts the year first.
    const uint16_t id = vbcSqlLiteral(c.type, c.value, c.type == 111 ? "mm/dd/yyyy" : "", &out);
    // The "?" row accepts any non-zero id, but the output must still be empty; continue skips the
    // exact comparison below.
    if (std::string(c.expected) == "?") {
      EXPECT_NE(id, 0);
      EXPECT_EQ(out, "");
      continue;
    }
    EXPECT_EQ(id, c.id);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(CtlCompose, WhereTails) {
  // Letter case, leading blanks and the number of blanks between the two words make no difference.
  for (const char* tail : {"UNION SELECT 1", "  group   by X", "ORDER BY A", "Order By"}) EXPECT_TRUE(vbcWhereIsTail(tail)) << tail;
  // Keywords count only as whole words at the start, so UNIONS, GROUPBY, ORDER without BY and a
  // quoted 'ORDER BY' remain conditions.
  for (const char* cond : {"", "A = 1", "ORDER = 1", "'ORDER BY' = X", "GROUPBY X", "UNIONS = 2"})
    EXPECT_FALSE(vbcWhereIsTail(cond)) << cond;
}

}  // namespace
}  // namespace ctl_compose_test
