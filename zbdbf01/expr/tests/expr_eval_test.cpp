// The evaluator through the real compiler, against a tiny table whose second record has blank C,
// N, D, L and M fields: values in dBASE and ANSI compatibility, the bounds of every result,
// outer-join markers and undecided columns, parameters, aggregates, subqueries, and the order of
// sort keys.
#include <algorithm>
#include <random>
#include <span>
#include <string>

#include "zbdbf01/expr/tests/expr_test_support.h"
#include "zbdbf01/storage/dbf_messages.h"

namespace {

using exprtest::compileText;
using exprtest::ExprTest;
using exprtest::raisedId;
using exprtest::render;

constexpr bool kAnsi = true;
constexpr bool kDbase = false;

// One expression, the compatibility and PEOPLE record it is evaluated with, and the expected text:
// the value as render() writes it, "?" when it is undecided, or "E" and a message id.
struct Case {
  const char* text;
  bool ansi;
  int32_t record;
  const char* expected;
};

// Runs expression text through compiler and evaluator: value() calls compiled() and run(), and
// run() hands the raw result to render(). What a compile adds to statement_ stays there, so tests
// can set parameters, aggregate slots or subquery rows between compiling and running.
class ExprEval : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    // Each record has its own purpose: 1 holds ordinary values, 2 is blank, 3 has a memo longer
    // than the longest result, 4 has a name that reads as a date, and 5 has a number, a date and a
    // logical that cannot be read as such.
    writeTable("PEOPLE",
               {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0},
                {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTES", 'M', 10, 0}},
               {{"ABCD", "DENVER", "1234.50", "2", "20000101", "T", "first memo"},
                {},
                {"\xe9t\xe9", "ab  ", "-0.5", "5", "19991231", "F", std::string(600, 'm')},
                {"12/31/99", "X", "12.5", "3", "20240229", "Y", ""},
                {"", "", "", "1x", "2024AB01", "?", ""}});
    // X of record 2 equals QTY of PEOPLE record 1 and X of record 1 does not, which gives the
    // outer-join test a match and a mismatch.
    writeTable("U", {{"X", 'N', 5, 0}, {"UNAME", 'C', 10, 0}}, {{"3", "A"}, {"2", "B"}});
    people_ = open("PEOPLE");
    u_ = open("U");
    statement_.uses = {people_, u_};
  }

  // The type is kept with the code because the evaluator returns only bytes and a length; render()
  // needs it to tell a number from a date, both of which are doubles.
  struct Compiled {
    std::vector<uint8_t> code;
    char type;
  };
  Compiled compiled(const std::string& text, uint16_t flags = 0) {
    Compiled c;
    uint16_t length;
    c.code = compileText(exprtest::contextOf(statement_), text, flags, &c.type, &length);
    return c;
  }
  // Evaluates on record n of PEOPLE (0: the records the uses stand on); the value as render()
  // writes it.
  std::string run(const Compiled& c, bool ansi, int32_t record) {
    // Compatibility is set on the statement just before evaluation, so one compiled code can be
    // run both ways, as the parameter test does.
    statement_.flags = ansi ? kExprStmtAnsi : 0;
    // Record 0 must not read anything: the tests of outer joins put a marker in currentRecord, and
    // a read would replace it.
    if (record > 0) dbfReadRecord(people_, record);
    uint8_t out[kExprStringResult];
    const std::vector<ExprSkip> skips = planned_ ? exprShortCircuits(c.code) : std::vector<ExprSkip>{};
    const int16_t n = exprEvaluate(exprtest::contextOf(statement_), c.code.data(), out, 0, skips);
    // A logical result has a second byte that tells whether its outer-join comparisons were met. A
    // NULL or undecided result brings no such byte, so 1 is taken and out[1] is not read.
    satisfied_ = c.type == kTypeLogical && n > 0 ? out[1] : 1;
    return render(n, out, c.type);
  }
  // The value, or "E" and the message id when the compiler or the evaluator raises.
  std::string value(const std::string& text, bool ansi, int32_t record, uint16_t flags = 0) {
    std::string result;
    const uint16_t id = raisedId([&] { result = run(compiled(text, flags), ansi, record); });
    return id != 0 ? "E" + std::to_string(id) : result;
  }

  void expectValues(std::span<const Case> cases) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.text) + (c.ansi ? " (ANSI) #" : " (dBASE) #") + std::to_string(c.record));
      EXPECT_EQ(value(c.text, c.ansi, c.record), c.expected);
    }
  }

  DbfTableUse* people_ = nullptr;
  DbfTableUse* u_ = nullptr;
  // The outer-join byte of the last run: 0 after a logical result whose outer-join comparison
  // failed, 1 otherwise.
  uint8_t satisfied_ = 1;
  bool planned_ = false;  // evaluate with the code's short-circuit plan
};

// An empty string is delivered with length 0, which callers read as NULL.
TEST_F(ExprEval, ValuesOfRecordOneInBothCompatibilities) {
  // In dBASE, = asks whether the left text begins with the right one: NAME = 'AB' holds, 'AB' =
  // 'AB  ' does not. ANSI ignores trailing blanks but wants the rest equal. Powers group from the
  // left, so 2 ** 3 ** 2 is 8 ** 2 = 64, and the sign binds tighter, so -2 ** 2 is 4. Subtracting
  // texts moves the blanks of the left one to the end. STR rounds halves away from zero by the
  // decimal digits: 1.005 gives 1.01 although its double lies just below.
  const Case cases[] = {
      {"NAME = 'AB'", kDbase, 1, ".T."},          {"NAME = 'AB'", kAnsi, 1, ".F."},
      {"NAME = 'ABCDE'", kDbase, 1, ".F."},       {"NAME = 'ABCDE'", kAnsi, 1, ".F."},
      {"'AB  ' = 'AB'", kAnsi, 1, ".T."},         {"'AB' = 'AB  '", kDbase, 1, ".F."},
      {"NAME", kDbase, 1, "'ABCD      '"},        {"RTRIM(NAME) + '|'", kDbase, 1, "'ABCD|'"},
      {"LTRIM('  x ')", kDbase, 1, "'x '"},       {"AMOUNT", kDbase, 1, "1234.5"},
      {"QTY * 2", kAnsi, 1, "4"},                 {"CITY = 'DENVER' AND AMOUNT > 500", kAnsi, 1, ".T."},
      {"BORN", kDbase, 1, "D:2000-01-01"},        {"BORN + 1", kDbase, 1, "D:2000-01-02"},
      {"BORN - 1", kAnsi, 1, "D:1999-12-31"},     {"BORN - {12/31/99}", kDbase, 1, "1"},
      {"OK", kAnsi, 1, ".T."},                    {"NOT OK", kDbase, 1, ".F."},
      {"NOTES", kAnsi, 1, "'first memo'"},        {"PEOPLE.ROWID", kDbase, 1, "1"},
      {"NULL = NULL", kAnsi, 1, ".F."},           {"NOT (NULL = 1)", kAnsi, 1, ".T."},
      {"NULL AND .F.", kAnsi, 1, ".F."},          {"NULL OR .T.", kAnsi, 1, ".T."},
      {"NULL OR .F.", kAnsi, 1, "NULL"},          {"NULL + 1", kDbase, 1, "NULL"},
      {"5 / 0", kDbase, 1, "NULL"},               {"MOD(5, 0)", kDbase, 1, "NULL"},
      {"MOD(-7, 3)", kDbase, 1, "-1"},            {"2 ** 3 ** 2", kDbase, 1, "64"},
      {"-2 ** 2", kDbase, 1, "4"},                {"'ab  ' - 'cd'", kDbase, 1, "'abcd  '"},
      {"'ab' + NULL", kDbase, 1, "'ab'"},         {"SUBSTR('abcdef', 0, 2)", kDbase, 1, "NULL"},
      {"SUBSTR('abcdef', 3)", kDbase, 1, "'cdef'"}, {"SUBSTR('abcdef', 2, 3)", kDbase, 1, "'bcd'"},
      {"SUBSTR('abcdef', 2, 0 - 1)", kDbase, 1, "'bcdef'"},
      {"LEFT('abc', 1 - 2)", kDbase, 1, "'abc'"}, {"RIGHT('abc', 2 + 3)", kDbase, 1, "'abc'"},
      {"RIGHT('abc', 2)", kDbase, 1, "'bc'"},     {"LEFT('abc', 0)", kDbase, 1, "NULL"},
      {"STR(3.14159, 6, 2)", kDbase, 1, "'  3.14'"}, {"STR(123456, 4)", kDbase, 1, "'****'"},
      {"STR(0.5, 5, 2)", kDbase, 1, "'  .50'"},   {"STR(-2, 3)", kDbase, 1, "' -2'"},
      {"STR(QTY)", kDbase, 1, "'         2'"},   {"STR(0 - 0.001, 5, 2)", kDbase, 1, "'  .00'"},
      {"STR(1234.5, 7, 1)", kDbase, 1, "' 1234.5'"}, {"STR(0, 3)", kDbase, 1, "'  0'"},
      {"STR(2.25, 6, 1)", kDbase, 1, "'   2.3'"}, {"STR(0 - 2.25, 6, 1)", kDbase, 1, "'  -2.3'"},
      {"STR(1.005, 6, 2)", kDbase, 1, "'  1.01'"}, {"STR(9.95, 4, 1)", kDbase, 1, "'10.0'"},
      {"STR(2.5, 3)", kDbase, 1, "'  3'"},        {"STR(0 - 0.04, 5, 1)", kDbase, 1, "'   .0'"},
      {"-51.4 = -51.40", kDbase, 1, ".T."},
      {"UPPER('\xe9" "a')", kDbase, 1, "'\xe9" "A'"}, {"UPPER('\xe9" "a')", kAnsi, 1, "'\xc9" "A'"},
      {"LOWER('AbC')", kDbase, 1, "'abc'"},       {"QTY IN (1, 2, 3)", kDbase, 1, ".T."},
      {"QTY IN (4, 5)", kDbase, 1, ".F."},        {"QTY NOT IN (1)", kDbase, 1, ".T."},
      {"OK IN (1)", kDbase, 1, ".T."},            {"NAME IN ('X', 'ABCD  ')", kDbase, 1, ".T."},
      {"CTOD('13/45/99')", kDbase, 1, "D:null"},  {"CTOD('13/45/99')", kAnsi, 1, "NULL"},
      {"CTOD('31.12.1999', 1, '.')", kAnsi, 1, "D:1999-12-31"},
      {"DTOC(BORN)", kDbase, 1, "'01/01/00'"},    {"DTOC(BORN, 11, '.')", kDbase, 1, "'01.01.2000'"},
      {"DTOS(BORN)", kDbase, 1, "'20000101'"},
      {"YEAR(BORN) * 10000 + MONTH(BORN) * 100 + DAY(BORN)", kDbase, 1, "20000101"},
      {"VAL('12.5x')", kDbase, 1, "12.5"},        {"SPACE(3) + 'x'", kDbase, 1, "'   x'"},
      {"IIF(OK, 'yes', 'no')", kDbase, 1, "'yes'"}, {"IIF(NULL = 1, 1, 2)", kDbase, 1, "2"},
      {"NAME LIKE 'AB%'", kDbase, 1, ".T."},      {"NAME LIKE 'ab%'", kDbase, 1, ".F."},
      {"'abc' LIKE 'a_c'", kDbase, 1, ".T."},     {"QTY BETWEEN 1 AND 5", kAnsi, 1, ".T."},
      {"NAME BETWEEN 'AB' AND 'AC'", kDbase, 1, ".T."}, {"NAME BETWEEN 'AB' AND 'AC'", kAnsi, 1, ".T."},
      {"NAME BETWEEN 'ABCE' AND 'AC'", kAnsi, 1, ".F."}, {"NAME IS NULL", kAnsi, 1, ".F."},
      {"LEN(NAME)", kDbase, 1, "10"},
  };
  // Several of these inputs have no proper result and still raise nothing: division by zero is
  // NULL, a number too wide for STR becomes asterisks, a negative length in SUBSTR or LEFT takes
  // the rest of the text, and a bad CTOD date is the null date in dBASE but NULL in ANSI. A
  // comparison with NULL is false rather than NULL, which is why NOT (NULL = 1) is true.
  expectValues(cases);
}

// Blank numbers, dates and logicals depend on the compatibility, while blank text is NULL in both
// and also equals ''. The null date absorbs arithmetic: BORN + 1 is still the null date, and the
// null date minus itself is 0. Only blank counts as NULL: the "?" in OK of record 5 is false even
// in ANSI. The memo of 600 characters is cut to 512.
TEST_F(ExprEval, BlankFieldsAreZeroFalseAndTheNullDateOrNull) {
  const Case cases[] = {
      {"QTY = 0", kDbase, 2, ".T."},              {"QTY = 0", kAnsi, 2, ".F."},
      {"QTY IS NULL", kDbase, 2, ".F."},          {"QTY IS NULL", kAnsi, 2, ".T."},
      {"QTY", kDbase, 2, "0"},                    {"QTY", kAnsi, 2, "NULL"},
      {"AMOUNT + 1", kAnsi, 2, "NULL"},           {"QTY IN (0, 1)", kDbase, 2, ".T."},
      {"QTY IN (0, 1)", kAnsi, 2, ".F."},         {"BORN IS NULL", kDbase, 2, ".F."},
      {"BORN IS NULL", kAnsi, 2, ".T."},          {"BORN", kDbase, 2, "D:null"},
      {"BORN", kAnsi, 2, "NULL"},                 {"BORN + 1", kDbase, 2, "D:null"},
      {"{0/0/0} - BORN", kDbase, 2, "0"},         {"DTOC(BORN)", kDbase, 2, "'  /  /  '"},
      {"DTOS(BORN)", kDbase, 2, "'        '"},    {"MONTH(BORN)", kDbase, 2, "0"},
      {"OK", kDbase, 2, ".F."},                   {"OK", kAnsi, 2, "NULL"},
      {"NAME IS NULL", kDbase, 2, ".T."},         {"NAME IS NULL", kAnsi, 2, ".T."},
      {"NAME = ''", kDbase, 2, ".T."},            {"NAME = ''", kAnsi, 2, ".T."},
      {"NOTES", kAnsi, 2, "NULL"},                  {"NOTES IS NULL", kDbase, 2, ".T."},
      {"AMOUNT", kDbase, 3, "-0.5"},              {"LEN(NOTES)", kDbase, 3, "512"},
      {"AMOUNT", kDbase, 4, "12.5"},              {"CTOD(NAME)", kDbase, 4, "D:1999-12-31"},
      {"OK", kDbase, 4, ".T."},                   {"BORN", kDbase, 5, "D:null"},
      {"OK", kAnsi, 5, ".F."},
  };
  expectValues(cases);
}

TEST_F(ExprEval, EveryResultAndPushIsBounded) {
  std::string longList = "QTY IN (1";
  // The list ends up with 301 numbers, more than the evaluator has room for at once.
  for (int i = 0; i < 300; ++i) longList += ", 1";
  // 512 characters is the longest text. SPACE(QTY * 1000) shows that the limit holds for lengths
  // known only at evaluation, here 2000, and NOTES + 'x' on record 3 exceeds it by one. NOTES IN
  // (NOTES, NOTES, NOTES) stays within it for each value but needs room for four texts of 512
  // together.
  struct Bound {
    std::string text;
    int32_t record;
    uint16_t id;
  } cases[] = {
      {"SPACE(513)", 1, kMsgStringTooLong},      {"SPACE(0 - 1)", 1, kMsgStringTooLong},
      {"SPACE(QTY * 1000)", 1, kMsgStringTooLong}, {"STR(1, 600)", 1, kMsgStringTooLong},
      {"STR(1, 5, 5)", 1, kMsgInvalidScale},     {"STR(1, 0)", 1, kMsgInvalidScale},
      {"NOTES + 'x'", 3, kMsgStringTooLong},     {"'x' + SPACE(512)", 1, kMsgStringTooLong},
      {"'" + std::string(513, 'q') + "'", 1, kMsgStringTooLong},
      {"QTY", 5, kMsgDecimalFormat},             {"10 ** 400", 1, kMsgFloatingPoint},
      {"(0 - 1) ** 0.5", 1, kMsgFloatingPoint},  {longList + ")", 1, kMsgEvaluatorOverflow},
      {"NOTES IN (NOTES, NOTES, NOTES)", 3, kMsgEvaluatorOverflow},
  };
  for (const Bound& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    EXPECT_EQ(value(c.text, kDbase, c.record), "E" + std::to_string(c.id));
  }
  // Exactly 512, made of 1 + 511, is still accepted, so the limit is tested from both sides.
  EXPECT_EQ(value("LEN('x' + SPACE(511))", kDbase, 1), "512");
  EXPECT_EQ(value("NOTES IN (NOTES, NOTES, NOTES)", kDbase, 1), ".T.");  // short memos take little room
}

TEST_F(ExprEval, OuterJoinMarkersAndUndecidedColumns) {
  dbfReadRecord(people_, 1);  // QTY 2
  // The marker stands for the row an outer join supplies when U has no match: its columns are
  // NULL, *= counts as met, and an ordinary comparison with them is false.
  u_->currentRecord = kRecordBlankOuterRow;
  EXPECT_EQ(value("PEOPLE.QTY *= U.X", kAnsi, 0), ".T.");
  EXPECT_EQ(satisfied_, 1);
  EXPECT_EQ(value("U.X IS NULL", kAnsi, 0), ".T.");
  EXPECT_EQ(value("U.X = 1", kAnsi, 0), ".F.");
  dbfReadRecord(u_, 1);  // X 3
  EXPECT_EQ(value("PEOPLE.QTY *= U.X", kAnsi, 0), ".F.");
  // The mismatch is reported in the second byte as well, so the caller can tell a failed join
  // comparison from a condition that is false for another reason.
  EXPECT_EQ(satisfied_, 0);
  dbfReadRecord(u_, 2);  // X 2
  EXPECT_EQ(value("PEOPLE.QTY *= U.X AND OK", kAnsi, 0), ".T.");
  EXPECT_EQ(satisfied_, 1);
  // With =* the sides change places, so now PEOPLE is the table whose row may be missing.
  people_->currentRecord = kRecordBlankOuterRow;
  EXPECT_EQ(value("PEOPLE.QTY =* U.X", kAnsi, 0), ".T.");
  // Before its first record U has no row at all, so its columns are undecided rather than NULL.
  // PEOPLE has to be read again because it still carries the marker from the step before.
  u_->currentRecord = kRecordBeforeFirst;
  dbfReadRecord(people_, 1);
  // An undecided operand makes the result undecided unless the other operand settles it: .F.
  // settles AND, .T. settles OR. IN differs by side: an undecided value on the left leaves it
  // undecided, one in the list merely does not match.
  const Case undecided[] = {
      {"U.X = 1", kAnsi, 0, "?"},        {"U.X = 1 AND .F.", kAnsi, 0, ".F."},
      {"U.X = 1 OR .T.", kAnsi, 0, ".T."}, {"U.X IS NULL", kAnsi, 0, "?"},
      {"U.X + 1", kAnsi, 0, "?"},        {"U.UNAME + 'a'", kAnsi, 0, "?"},
      {"QTY IN (U.X)", kAnsi, 0, ".F."}, {"U.X IN (1)", kAnsi, 0, "?"},
      {"IIF(U.X = 1, 1, 2)", kAnsi, 0, "?"}, {"U.ROWID", kAnsi, 0, "?"},
  };
  expectValues(undecided);
  EXPECT_EQ(value("PEOPLE.QTY *= U.X", kAnsi, 0), "?");
  EXPECT_EQ(satisfied_, 1);  // no logical delivered: the caller sees undecided
}

// Code that does not fit its context (an index key naming a parameter, operands missing, a field
// past the table) is refused, never run past its data.
TEST_F(ExprEval, CodeThatDoesNotFitItsContextIsRefused) {
  dbfReadRecord(people_, 1);
  // The codes are written by hand because the compiler would not produce them for a key. Some ask
  // for a parameter, an aggregate or a subquery, which a key context lacks; field 99 lies past the
  // seven columns of PEOPLE; EXOP_ADD finds one number where it needs two, and EXOP_IN finds fewer
  // values than its operand 5 calls for.
  const std::vector<uint8_t> codes[] = {
      {EXOP_PARAM, 0, 0, EXOP_END},         {EXOP_AGGREGATE, 0, 0, EXOP_END},
      {EXOP_EXISTS, 0, 0, EXOP_END},        {EXOP_FIELD, 0, 0, 99, 0, EXOP_END},
      {EXOP_NUMBER, 0, 0, 0, 0, 0, 0, 0, 0, EXOP_ADD, EXOP_END},
      {EXOP_NULL, EXOP_KEYSEG, 0xFF, 0xFF, EXOP_END}, {EXOP_NULL, EXOP_IN, 5, 0, EXOP_END},
      {EXOP_NULL, EXOP_SUBQUERY, 0, 0, EXOP_IN, 0, 0, EXOP_END}};
  for (size_t i = 0; i < std::size(codes); ++i) {
    SCOPED_TRACE(i);
    uint8_t out[kExprStringResult];
    EXPECT_EQ(raisedId([&] { exprEvaluate(exprKeyContext(people_), codes[i].data(), out, EXE_KEYMODE); }),
              kMsgEvaluatorOverflow);
  }
  // A statement context may also lack a runtime function. The operations are copied and one
  // pointer is cleared, so EXISTS has to notice the null pointer before calling through it.
  const ExprStatementOps noRuntime = [] {
    ExprStatementOps ops = exprtest::fakeOps();
    ops.subqueryExists = nullptr;
    return ops;
  }();
  const uint8_t exists[] = {EXOP_EXISTS, 0, 0, EXOP_END};
  uint8_t out[kExprStringResult];
  EXPECT_EQ(raisedId([&] {
              exprEvaluate(exprStatementContext(&noRuntime, statement_.handle()), exists, out, 0);
            }),
            kMsgEvaluatorOverflow);
}

// An IBM PC table keeps OEM text on disk and in the record buffer: its text fields and field names
// are read as ANSI.
TEST_F(ExprEval, TextOfAnIbmPcTableIsReadAsAnsi) {
  writeTable("O", {{"\x82T", 'C', 4, 0}}, {{"caf\x82"}});
  DbfTableUse* oem = open("O");
  // The table is marked before the text is compiled, because its column name is converted too:
  // byte 82 on disk is the letter that ANSI writes as E9. UPPER then gives C9, which shows that it
  // works on the converted text.
  oem->selectFlags = kUseOem;
  statement_.uses = {oem};
  dbfReadRecord(oem, 1);
  EXPECT_EQ(value("`\xe9T` = 'caf\xe9'", kAnsi, 0), ".T.");
  EXPECT_EQ(value("UPPER(`\xe9T`)", kAnsi, 0), "'CAF\xc9'");
}

// A column read for the statement layer (a subquery's field column) as EXOP_FIELD reads it.
TEST_F(ExprEval, FieldValuesForTheStatementLayer) {
  uint8_t out[kExprStringResult];
  char type = 0;
  dbfReadRecord(people_, 2);
  // Fields are counted from 0, so 3 is QTY. With the third argument true a blank number is NULL,
  // as in ANSI; with false it is the 8 bytes of a double.
  EXPECT_EQ(exprFieldValue(people_, 3, true, out, &type), kExprNull);
  EXPECT_EQ(exprFieldValue(people_, 3, false, out, &type), 8);
  EXPECT_EQ(type, kTypeNumber);
  dbfReadRecord(people_, 1);
  int16_t n = exprFieldValue(people_, 1, true, out, &type);
  EXPECT_EQ(render(n, out, type), "'DENVER    '");
  n = exprFieldValue(people_, 4, true, out, &type);
  EXPECT_EQ(render(n, out, type), "D:2000-01-01");
  // The outer-join marker overrides the record buffer, which still holds record 1 with its city.
  people_->currentRecord = kRecordBlankOuterRow;
  EXPECT_EQ(exprFieldValue(people_, 1, true, out, &type), kExprNull);
}

TEST_F(ExprEval, ParametersReadTheirBoundValues) {
  const Compiled c = compiled("NAME = ? AND QTY = ? AND BORN = ?", EXF_WHERE);
  const char name[] = "ABCD";
  // A date is bound as its julian day in a double, the form BORN itself evaluates to; 2451545 is 1
  // January 2000, the date in record 1.
  const double qty = 2, born = 2451545;
  const struct {
    const void* value;
    uint16_t length;
  } bound[] = {{name, 4}, {&qty, 8}, {&born, 8}};
  // Slots follow the question marks from left to right. They hold pointers, so name, qty and born
  // have to live until the code has run.
  for (int i = 0; i < 3; ++i) {
    statement_.params[i].value = static_cast<const uint8_t*>(bound[i].value);
    statement_.params[i].valueLength = bound[i].length;
  }
  EXPECT_EQ(run(c, kAnsi, 1), ".T.");
  // QTY of record 2 is blank, so dBASE compares 0 with 0 and ANSI compares NULL with NULL, which
  // is false.
  const Compiled unbound = compiled("? = QTY", EXF_WHERE);  // no value: 0, or NULL in ANSI
  EXPECT_EQ(run(unbound, kDbase, 2), ".T.");
  EXPECT_EQ(run(unbound, kAnsi, 2), ".F.");
}

TEST_F(ExprEval, AggregatesReadTheirSlots) {
  // Slots are handed out in the order of the text: 0 for SUM, 1 for COUNT. An empty SUM is NULL
  // and makes the whole sum NULL; once filled the result is 7.5 + 2.
  const Compiled sum = compiled("SUM(QTY) + COUNT(*)");
  EXPECT_EQ(run(sum, kDbase, 1), "NULL");  // nothing accumulated yet
  const double total = 7.5;
  std::memcpy(statement_.aggregates[0].value, &total, 8);
  statement_.aggregates[0].count = 2;
  statement_.aggregates[1].count = 2;
  EXPECT_EQ(run(sum, kDbase, 1), "9.5");
  const Compiled max = compiled("MAX(NAME)");
  // Slot 2, since the slots of the earlier code remain in the statement and the new aggregate
  // comes after them.
  std::memcpy(statement_.aggregates[2].value, "ZED", 3);
  statement_.aggregates[2].count = 1;
  EXPECT_EQ(run(max, kDbase, 1), "'ZED'");
}

TEST_F(ExprEval, SubqueriesAreReachedThroughTheStatementLayer) {
  struct Row {
    const char* text;
    uint16_t flags;
    std::vector<double> rows;
    bool ansi;
    int32_t record;
    const char* expected;
  } cases[] = {
      {"QTY IN (SELECT X FROM U)", 0, {1, 2}, kDbase, 1, ".T."},
      {"QTY IN (SELECT X FROM U)", 0, {3}, kDbase, 1, ".F."},
      {"QTY IN (SELECT X FROM U)", 0, {0}, kAnsi, 2, ".F."},
      {"QTY NOT IN (SELECT X FROM U)", 0, {3}, kDbase, 1, ".T."},
      {"QTY = (SELECT X FROM U)", 0, {2}, kDbase, 1, ".T."},
      {"QTY > ALL (SELECT X FROM U) AND OK", 0, {1}, kDbase, 1, ".T."},
      {"QTY < ANY (SELECT X FROM U)", 0, {1, 2}, kDbase, 1, ".F."},
      {"EXISTS (SELECT X FROM U)", 0, {}, kDbase, 1, ".F."},
      {"NOT EXISTS (SELECT X FROM U)", 0, {}, kDbase, 1, ".T."},
      {"(SELECT X FROM U)", EXF_SUBQUERYVALUE | EXF_WHERE, {7}, kDbase, 1, "7"},
      {"(SELECT X FROM U)", EXF_SUBQUERYVALUE | EXF_WHERE, {}, kDbase, 1, "NULL"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.text);
    const Compiled code = compiled(c.text, c.flags);
    // Compiling adds a subquery to the statement, so the rows can be set only afterwards and
    // belong to the last entry.
    statement_.subqueries.back()->rows = c.rows;
    EXPECT_EQ(run(code, c.ansi, c.record), c.expected);
  }
  // A plain comparison accepts one row at most and raises on two, whereas IN and ANY above take
  // both.
  const Compiled single = compiled("QTY = (SELECT X FROM U)");
  statement_.subqueries.back()->rows = {1, 2};
  EXPECT_EQ(raisedId([&] { run(single, kDbase, 1); }), kMsgSubqueryRows);
}

// The short-circuit plan changes no value: a decisive left operand (false for AND, true for OR)
// gives the operator's result at once, NULL and undecided ones never do. The right operand is then
// not run, so what it would raise (record 5's QTY "1x": 1244; a subquery of two rows: 3996) is not
// raised either: "planned" is the value with the plan, "full" without it.
TEST_F(ExprEval, ShortCircuitKeepsEveryValue) {
  // The two expected values differ only where the right operand would raise. The chain of three
  // equal conditions joined to a second NOT tests skips inside negation: with QTY 2 the first
  // bracket is false and its NOT true, the second bracket is true and its NOT false, so the whole
  // is .F.
  struct Row {
    const char* text;
    bool ansi;
    int32_t record;
    std::vector<double> rows;  // the subquery's rows, when the text has one
    const char* planned;
    const char* full;
  } cases[] = {
      {"QTY = 3 AND AMOUNT > 0", kDbase, 1, {}, ".F.", ".F."},
      {"QTY = 2 AND AMOUNT > 0", kDbase, 1, {}, ".T.", ".T."},
      {"QTY = 2 OR AMOUNT > 0", kAnsi, 1, {}, ".T.", ".T."},
      {"1 = 0 AND QTY = 1", kDbase, 5, {}, ".F.", "E1244"},
      {"1 = 1 OR QTY = 1", kAnsi, 5, {}, ".T.", "E1244"},
      {"1 = 1 AND QTY = 1", kDbase, 5, {}, "E1244", "E1244"},
      {"NULL AND QTY = 1", kAnsi, 5, {}, "E1244", "E1244"},
      {"NULL OR QTY = 1", kDbase, 5, {}, "E1244", "E1244"},
      {"NULL AND .F.", kAnsi, 1, {}, ".F.", ".F."},
      {"NULL AND .T.", kAnsi, 1, {}, "NULL", "NULL"},
      {".F. AND NULL", kAnsi, 1, {}, ".F.", ".F."},
      {".T. OR NULL", kDbase, 1, {}, ".T.", ".T."},
      {"NULL OR .F.", kAnsi, 1, {}, "NULL", "NULL"},
      {"OK AND QTY = 0", kDbase, 2, {}, ".F.", ".F."},   // blank logical: false
      {"OK AND QTY = 0", kAnsi, 2, {}, ".F.", ".F."},    // NULL, then a NULL comparison
      {"OK OR QTY = 0", kDbase, 2, {}, ".T.", ".T."},    // blank numeric: 0
      {"OK OR QTY = 0", kAnsi, 2, {}, "NULL", "NULL"},
      {"OK OR QTY IS NULL", kAnsi, 2, {}, ".T.", ".T."},
      {"CITY = 'DEN' AND QTY = 2", kDbase, 1, {}, ".T.", ".T."},  // prefix comparison
      {"CITY = 'DEN' AND QTY = 2", kAnsi, 1, {}, ".F.", ".F."},
      {"(CITY = 'X' OR QTY = 2) AND (NAME = 'Q' OR OK)", kDbase, 1, {}, ".T.", ".T."},
      {"(CITY = 'X' AND QTY = 2) OR (NAME = 'Q' AND OK)", kDbase, 1, {}, ".F.", ".F."},
      {"CITY = 'X' AND QTY = 2 OR NOT OK", kDbase, 3, {}, ".T.", ".T."},
      {"NOT (CITY = 'DENVER' AND QTY > 1) OR NAME = 'ABCD'", kDbase, 1, {}, ".T.", ".T."},
      {"NOT (QTY = 1 AND QTY = 1 AND QTY = 1) AND NOT (QTY = 2 OR QTY = 2)", kAnsi, 1, {}, ".F.", ".F."},
      {"QTY = 1 AND QTY IN (SELECT X FROM U)", kDbase, 1, {2}, ".F.", ".F."},
      {"QTY = 2 AND QTY IN (SELECT X FROM U)", kDbase, 1, {1, 2}, ".T.", ".T."},
      {"QTY = 1 OR EXISTS (SELECT X FROM U)", kDbase, 1, {}, ".F.", ".F."},
      {"QTY = 1 OR NOT EXISTS (SELECT X FROM U)", kDbase, 1, {}, ".T.", ".T."},
      {"QTY = 2 OR QTY = (SELECT X FROM U)", kDbase, 1, {1, 2}, ".T.", "E3996"},
      {"QTY = 3 AND QTY = (SELECT X FROM U)", kAnsi, 1, {1, 2}, ".F.", "E3996"},
      {"QTY = 2 AND QTY > ALL (SELECT X FROM U)", kAnsi, 1, {1}, ".T.", ".T."},
      {"QTY = 3 AND QTY > ALL (SELECT X FROM U)", kAnsi, 1, {1}, ".F.", ".F."},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.ansi ? " (ANSI) #" : " (dBASE) #") + std::to_string(c.record));
    for (const bool planned : {true, false}) {
      planned_ = planned;
      std::string result;
      const uint16_t id = raisedId([&] {
        const Compiled code = compiled(c.text, EXF_WHERE);
        // Most texts have no subquery, and back() on an empty list is undefined, so the rows are
        // touched only when the case gives some.
        if (!c.rows.empty()) statement_.subqueries.back()->rows = c.rows;
        result = run(code, c.ansi, c.record);
      });
      EXPECT_EQ(id != 0 ? "E" + std::to_string(id) : result, planned ? c.planned : c.full);
    }
  }
}

// HAVING conditions over aggregates take the plan like any other code.
TEST_F(ExprEval, ShortCircuitOverAggregates) {
  // AND binds before OR. With empty slots COUNT is 0 and fails, and MAX is NULL and equals
  // nothing, so both sides of OR are false.
  const Compiled code = compiled("COUNT(*) > 1 AND SUM(QTY) > 5 OR MAX(NAME) = 'Z'");
  for (const bool planned : {true, false}) {
    planned_ = planned;
    EXPECT_EQ(run(code, kDbase, 1), ".F.");  // nothing accumulated: 0, then NULLs
  }
  const double total = 7.5;
  // Each slot is filled according to its type, numbers as a double and text as characters. The
  // left side of OR then holds with 2 > 1 and 7.5 > 5, so the plan passes over MAX, which would be
  // false with 'A'.
  for (uint16_t i = 0; i < statement_.aggregateCount; ++i) {
    DbfAggregate& slot = statement_.aggregates[i];
    slot.count = 2;
    if (slot.type == kTypeNumber) std::memcpy(slot.value, &total, 8);
    if (slot.type == kTypeChar) std::memcpy(slot.value, "A", 1);
  }
  for (const bool planned : {true, false}) {
    planned_ = planned;
    EXPECT_EQ(run(code, kDbase, 1), ".T.");
  }
}

// The plan: one skip per AND and OR, from the start of its right operand to just past it; none for
// code whose outer-join comparisons must all be seen, nor for code that is cut short.
TEST_F(ExprEval, ShortCircuitPlanOfACode) {
  const Compiled code = compiled("QTY = 1 AND (NAME = 'A' OR OK)", EXF_WHERE);
  const std::vector<ExprSkip> skips = exprShortCircuits(code.code);
  ASSERT_EQ(skips.size(), 2u);
  const Compiled left = compiled("QTY = 1", EXF_WHERE);
  const Compiled inner = compiled("NAME = 'A'", EXF_WHERE);
  // A compiled code ends with one EXOP_END byte, so the length of the left part less 1 is where
  // the right operand begins in the joined code.
  EXPECT_EQ(skips[0].at, left.code.size() - 1);
  // The resume position is that of the final EXOP_END: the AND itself is passed over, because the
  // left value already on the stack is its result.
  EXPECT_EQ(skips[0].resume, code.code.size() - 1);
  EXPECT_EQ(code.code[skips[0].resume - 1], EXOP_AND);
  EXPECT_EQ(skips[1].at, left.code.size() - 1 + inner.code.size() - 1);
  EXPECT_EQ(code.code[skips[1].resume - 1], EXOP_OR);
  // Skipping an operand could pass over an outer-join comparison and lose its part in the second
  // result byte, so such code gets no plan and is evaluated in full.
  EXPECT_TRUE(exprShortCircuits(compiled("QTY *= X AND OK", EXF_WHERE).code).empty());
  // Without its last byte the code has no EXOP_END, and the plan is empty although the operators
  // before it are intact.
  EXPECT_TRUE(exprShortCircuits(std::span(code.code).first(code.code.size() - 1)).empty());
}

}  // namespace
