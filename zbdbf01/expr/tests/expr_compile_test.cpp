// The compiler through its entry, against tiny tables: the code, type and length of expressions,
// the message of every refusal, subqueries and correlated names through the statement hooks,
// aggregate slots and parameters, and the code walkers.
#include <string>

#include "zbdbf01/expr/tests/expr_test_support.h"

namespace {

using exprtest::compileText;
using exprtest::ExprTest;
using exprtest::raisedId;

// The instructions of a code by name, with their operands: "FIELD(0,3) NUMBER GT END".
std::string disassemble(const std::vector<uint8_t>& code) {
  std::string out;
  // Ends at the end of the bytes or when exprNextOp returns null for an instruction it cannot step
  // over, so damaged code gives a shorter text instead of a read past the buffer.
  for (const uint8_t* p = code.data(); p != nullptr && p < code.data() + code.size();
       p = exprNextOp(code, p)) {
    if (!out.empty()) out += ' ';
    out += kExprOps[*p].name;
    // Constants print by name only: NUMBER and STRING fall to the default case, so an expected
    // text shows that a constant is there but not its value.
    switch (kExprOps[*p].operands) {
      case ExprOperands::kField:
        out += "(" + std::to_string(exprWord(p + 1)) + "," + std::to_string(exprWord(p + 3)) + ")";
        break;
      case ExprOperands::kWord: out += "(" + std::to_string(exprWord(p + 1)) + ")"; break;
      case ExprOperands::kByte:
        // The operand of LOGICAL is its truth value, left out like the values of the other
        // constants. For the rest the byte is an argument count, as in SUBSTR(2).
        if (*p != EXOP_LOGICAL) out += "(" + std::to_string(p[1]) + ")";
        break;
      // The word is the number of list items and the byte after it the comparison's opcode, so QTY
      // = ANY (1, 5) prints ANY(2,EQ).
      case ExprOperands::kWordByte:
        out += "(" + std::to_string(exprWord(p + 1)) + "," + kExprOps[p[3]].name + ")";
        break;
      // An outer reference wraps another instruction: the levels outward, then that instruction's
      // opcode and its two words, printed as OUTERREF(1,FIELD(0,3)).
      case ExprOperands::kOuterRef:
        out += "(" + std::to_string(exprWord(p + 1)) + "," + kExprOps[p[3]].name + "(" +
               std::to_string(exprWord(p + 4)) + "," + std::to_string(exprWord(p + 6)) + "))";
        break;
      default: break;
    }
  }
  return out;
}

// Compiles texts against a statement whose only table use is PEOPLE, at position 0. Expected codes
// name fields by position and index, so FIELD(0,3) is QTY and FIELD(0,5) is OK; reordering the
// columns in SetUp would change nearly every expectation.
class ExprCompile : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    writeTable("PEOPLE", {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2},
                          {"QTY", 'N', 5, 0}, {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0},
                          {"NOTES", 'M', 10, 0}},
               {});
    writeTable("U", {{"X", 'N', 5, 0}, {"NAME", 'C', 10, 0}}, {});
    // Only PEOPLE joins the statement. U is merely opened, so its fields are out of reach except
    // through a subquery or in a test that adds it to the uses.
    statement_.uses.push_back(open("PEOPLE"));
    open("U");
  }

  // Returns the disassembly, with type and length on request. Slots, parameters and subqueries
  // gather in statement_, so a second call within a test continues the numbering of the first.
  std::string compile(const std::string& text, uint16_t flags = 0, char* type = nullptr,
                      uint16_t* length = nullptr) {
    char t;
    uint16_t n;
    const std::vector<uint8_t> code = compileText(exprtest::contextOf(statement_), text, flags, &t, &n);
    if (type != nullptr) *type = t;
    if (length != nullptr) *length = n;
    return disassemble(code);
  }

  // The id of the message raised, or 0 when the text compiles.
  uint16_t refusal(const std::string& text, uint16_t flags = 0) {
    return raisedId([&] { compile(text, flags); });
  }
};

// The lengths follow the arguments where these are constants: NAME + 'abcde' is 10 + 5 = 15,
// SUBSTR(NAME, 2) is 10 - 2 + 1 = 9, and IIF takes the longer branch, 4. A count known only at run
// time leaves the bound wide, as SPACE(QTY) does with 32768. The first AND after BETWEEN belongs
// to it; the next is the logical operator. Equal levels group from the left, so 2 ** 3 ** 2 is (2
// ** 3) ** 2.
TEST_F(ExprCompile, ExpressionsCompileToTheirCodeTypeAndLength) {
  struct Case {
    const char* text;
    uint16_t flags;
    const char* code;
    char type;
    uint16_t length;
  } cases[] = {
      {"- -5", 0, "NUMBER END", 'N', 8},
      {"NOT NOT OK", 0, "FIELD(0,5) END", 'L', 1},
      {"2 ** 3 ** 2", 0, "NUMBER NUMBER POWER NUMBER POWER END", 'N', 8},
      {"-AMOUNT ** 2", 0, "FIELD(0,2) NEG NUMBER POWER END", 'N', 8},
      {"+QTY", 0, "FIELD(0,3) END", 'N', 8},
      {"NOT OK AND OK", 0, "FIELD(0,5) NOT FIELD(0,5) AND END", 'L', 1},
      {"NOT QTY = 1", 0, "FIELD(0,3) NUMBER EQ NOT END", 'L', 1},
      {"1 + 2 * 3", 0, "NUMBER NUMBER NUMBER MUL ADD END", 'N', 8},
      {"NAME + 'abcde'", 0, "FIELD(0,0) STRING CONCAT END", 'C', 15},
      {"NAME - CITY", 0, "FIELD(0,0) FIELD(0,1) CONCATTRIM END", 'C', 20},
      {"SUBSTR(NAME, 2)", 0, "FIELD(0,0) NUMBER SUBSTR(2) END", 'C', 9},
      {"SUBSTR(NAME, 2, 3)", 0, "FIELD(0,0) NUMBER NUMBER SUBSTR(3) END", 'C', 3},
      {"LEFT(NAME, QTY)", 0, "FIELD(0,0) FIELD(0,3) LEFT END", 'C', 10},
      {"SPACE(7)", 0, "NUMBER SPACE END", 'C', 7},
      {"SPACE(QTY)", 0, "FIELD(0,3) SPACE END", 'C', 32768},
      {"DTOC(BORN, 11)", 0, "FIELD(0,4) NUMBER DTOC(2) END", 'C', 10},
      {"DTOC(BORN)", 0, "FIELD(0,4) DTOC(1) END", 'C', 8},
      {"DTOC(BORN, 1)", 0, "FIELD(0,4) NUMBER DTOC(2) END", 'C', 8},
      {"STR(AMOUNT)", 0, "FIELD(0,2) STR(1) END", 'C', 10},
      {"STR(AMOUNT, 6, 2)", 0, "FIELD(0,2) NUMBER NUMBER STR(3) END", 'C', 6},
      {"CTOD('1/2/99', 0, '/')", 0, "STRING NUMBER STRING CTOD(3) END", 'D', 8},
      {"BORN + 5", 0, "FIELD(0,4) NUMBER ADD END", 'D', 8},
      {"5 + BORN", 0, "NUMBER FIELD(0,4) ADD END", 'D', 8},
      {"BORN - BORN", 0, "FIELD(0,4) FIELD(0,4) SUB END", 'N', 8},
      {"DATE()", 0, "DATE END", 'D', 8},
      {"{12/31/99}", 0, "DATE END", 'D', 8},
      {"IIF(OK, 'ab', 'abcd')", 0, "FIELD(0,5) STRING STRING IIF END", 'C', 4},
      {"IIF(OK, NULL, 1)", 0, "FIELD(0,5) NULL NUMBER IIF END", 'N', 8},
      {"LEN(NOTES) + VAL('1') + MONTH(BORN)", 0,
       "FIELD(0,6) LEN STRING VAL ADD FIELD(0,4) MONTH ADD END", 'N', 8},
      {"NOTES", 0, "FIELD(0,6) END", 'C', 512},
      {"`NAME`", 0, "FIELD(0,0) END", 'C', 10},
      {"PEOPLE.QTY", 0, "FIELD(0,3) END", 'N', 8},
      {"ROWID", 0, "ROWID(0) END", 'N', 8},
      {"QTY BETWEEN 1 AND 5 AND AMOUNT = 2", 0,
       "FIELD(0,3) NUMBER NUMBER BETWEEN FIELD(0,2) NUMBER EQ AND END", 'L', 1},
      {"QTY NOT BETWEEN 1 AND 2 + 3", 0, "FIELD(0,3) NUMBER NUMBER NUMBER ADD BETWEEN NOT END",
       'L', 1},
      {"QTY IN (1, 2, 3)", 0, "FIELD(0,3) NUMBER NUMBER NUMBER IN(3) END", 'L', 1},
      {"QTY NOT IN (1)", 0, "FIELD(0,3) NUMBER IN(1) NOT END", 'L', 1},
      {"QTY = ANY (1, 5)", 0, "FIELD(0,3) NUMBER NUMBER ANY(2,EQ) END", 'L', 1},
      {"QTY > ALL (1, 5) OR OK", 0, "FIELD(0,3) NUMBER NUMBER ALL(2,GT) FIELD(0,5) OR END", 'L', 1},
      {"NAME IS NOT NULL", 0, "FIELD(0,0) ISNULL NOT END", 'L', 1},
      {"NAME NOT LIKE 'A%'", 0, "FIELD(0,0) STRING LIKE NOT END", 'L', 1},
      {"OK = 1", 0, "FIELD(0,5) NUMBER EQ END", 'L', 1},
      {"NULL", 0, "NULL END", 'A', 1},
      {".T. AND .n.", 0, "LOGICAL LOGICAL AND END", 'L', 1},
      {"QTY = ?", EXF_WHERE, "FIELD(0,3) PARAM(0) EQ END", 'L', 1},
      {"COUNT(*) + COUNT(*)", 0, "AGGREGATE(0) AGGREGATE(0) ADD END", 'N', 8},
      {"MAX(NAME)", 0, "AGGREGATE(0) END", 'C', 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Forgets the slots of the case before. Otherwise MAX(NAME) would follow COUNT(*) into slot 1,
    // and its expected AGGREGATE(0) would not hold.
    statement_.aggregateCount = 0;
    statement_.aggregates = nullptr;
    char type = 0;
    uint16_t length = 0;
    EXPECT_EQ(compile(c.text, c.flags, &type, &length), c.code);
    EXPECT_EQ(type, c.type);
    EXPECT_EQ(length, c.length);
  }
}

TEST_F(ExprCompile, TheKeyDialectReadsDottedOperatorsAndNullAsAName) {
  // A field really called NULL, at index 0: in this dialect the word has to resolve to it and not
  // to the null constant.
  writeTable("K", {{"NULL", 'C', 4, 0}, {"A", 'C', 6, 0}}, {});
  DbfTableUse* use = open("K");
  // This context has a key use, so the resolver searches that one table and returns before it
  // looks at qualifiers or ROWID.
  const ExprContext key = exprKeyContext(use);
  char type;
  uint16_t length;
  EXPECT_EQ(disassemble(compileText(key, "'B' $ A .AND. .NOT. NULL = 'x'", EXF_KEYDIALECT, &type, &length,
                                    kExprKeyDialect)),
            "STRING FIELD(0,1) CONTAINS FIELD(0,0) STRING EQ NOT AND END");
  EXPECT_EQ(disassemble(compileText(key, "A + NULL", EXF_KEYDIALECT, &type, &length, kExprKeyDialect)),
            "FIELD(0,1) FIELD(0,0) CONCAT END");
  // 6 characters of A and 4 of NULL.
  EXPECT_EQ(length, 10);
  // These are accepted or judged differently in SQL. AND without dots is no operator here, ROWID
  // is looked up as an ordinary field name, and in A.A the name ends at the first A, so what
  // follows is taken for an operator.
  struct Refusal {
    const char* text;
    uint16_t id;
  } refusals[] = {{"A AND A", kMsgInvalidOperator},  {"COUNT(A)", kMsgAggregateNotAllowed},
                  {"EXISTS(SELECT A FROM K)", kMsgUnknownFunction}, {"?", kMsgParameterInSelectList},
                  {"ROWID", kMsgFieldNotFound},       {"A.A", kMsgInvalidOperator}};
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(raisedId([&] { compileText(key, r.text, EXF_KEYDIALECT, &type, &length, kExprKeyDialect); }),
              r.id);
  }
}

TEST_F(ExprCompile, RefusalsCarryTheirMessage) {
  // The expression itself is level 1, so 24 pairs of parentheses reach level 25, the deepest one
  // accepted. The first case below adds one more pair and has to fail.
  std::string deep = "QTY";
  for (int i = 0; i < 24; ++i) deep = "(" + deep + ")";
  EXPECT_EQ(refusal(deep), 0);  // level 25
  // The text is a std::string because the first case is built from deep. LEFT('abc', 5) and
  // SUBSTR(NAME, 11) fail at compile time, as 5 exceeds the constant's 3 characters and 11 the
  // field's width of 10. In ? = ? neither side can give the other a type. The unclosed quote
  // expects the bare id 2703, which is not among the engine's own messages.
  struct Case {
    std::string text;
    uint16_t flags;
    uint16_t id;
  } cases[] = {
      {"(" + deep + ")", 0, kMsgNestedTooDeeply},
      {"LEFT('abc', 5)", 0, kMsgOffsetOutOfRange},
      {"SUBSTR(NAME, 11)", 0, kMsgOffsetOutOfRange},
      {"QTY BETWEEN NULL AND 5", 0, kMsgIncompatibleTypes},
      {"BORN + BORN", 0, kMsgIncompatibleTypes},
      {"'a' + 5", 0, kMsgIncompatibleTypes},
      {"DATE(1)", 0, kMsgArgumentCount},
      {"LEN()", 0, kMsgArgumentCount},
      {"LEFT(NAME)", 0, kMsgArgumentCount},
      {"SUBSTR(NAME, 1, 2, 3)", 0, kMsgArgumentCount},
      {"SUBSTR(NAME, 1, )", 0, kMsgArgumentCount},
      {"UPPER(QTY)", 0, kMsgArgumentType},
      {"IIF(OK, 1, 'a')", 0, kMsgFunctionTypes},
      {"FOO(1)", 0, kMsgUnknownFunction},
      {"0", EXF_ORDERITEM, kMsgOrderColumn},
      {"3", EXF_ORDERITEM, kMsgOrderColumn},
      {"1", EXF_ORDERITEM | EXF_GROUPITEM, kMsgGroupConstant},
      {"? = ?", EXF_WHERE, kMsgFieldNotFound},
      {"NAME LIKE ?", EXF_WHERE, kMsgIncompatibleTypes},
      {"? IN (1)", EXF_WHERE, kMsgIncompatibleTypes},
      {"?", 0, kMsgParameterInSelectList},
      {"COUNT(COUNT(QTY))", 0, kMsgNestedAggregate},
      {"SUM(NAME)", 0, kMsgIncompatibleTypes},
      {"COUNT(*)", EXF_WHERE, kMsgAggregateNotAllowed},
      {"MAX(QTY)", EXF_GROUPITEM, kMsgAggregateNotAllowed},
      {"COUNT(QTY", 0, kMsgMissingRightParen},
      {"NOSUCH", 0, kMsgFieldNotFound},
      {"PEOPLE.X", 0, kMsgFieldNotFound},
      {"{13/1/99}", 0, kMsgIncorrectMonth},
      {"{2/30/99}", 0, kMsgIncorrectDay},
      {"{1-2-99}", 0, kMsgInvalidDate},
      {"QTY IN (1, 'a')", 0, kMsgIncompatibleTypes},
      {"QTY IN ()", 0, kMsgValueExpected},
      {"QTY IN (1, 2", 0, kMsgMissingRightParen},
      {"QTY IN 1", 0, kMsgMissingLeftParen},
      {"NAME || 'a'", 0, kMsgInvalidOperator},
      {"NAME 'a'", 0, kMsgInvalidOperator},
      {"QTY = 1)", 0, kMsgInvalidOperator},
      {"QTY = ", 0, kMsgValueExpected},
      {"QTY = ,", 0, kMsgValueExpected},
      {"(1 + 2", 0, kMsgMissingRightParen},
      {".X.", 0, kMsgLogicalConstant},
      {"QTY BETWEEN 1", 0, kMsgBetweenAnd},
      {"QTY BETWEEN 1, 2", 0, kMsgBetweenAnd},
      {"QTY NOT ANY (1)", 0, kMsgIncompatibleTypes},
      {"QTY = NOT ANY (1)", 0, kMsgIncompatibleTypes},
      {"QTY + ANY (1)", 0, kMsgIncompatibleTypes},
      {"CURRENT OF c", 0, kMsgIncompatibleTypes},
      {"CURRENT OF c AND OK", EXF_WHERE, kMsgIncompatibleTypes},
      {"'abc", 0, 2703},
      {"QTY IN (SELECT * FROM U)", 0, kMsgSubqueryColumns},
      {"QTY = (SELECT X, NAME FROM U)", 0, kMsgSubqueryColumns},
      {"QTY BETWEEN 1 AND (SELECT X FROM U)", 0, kMsgBetweenSubquery},
      {"QTY BETWEEN (SELECT X FROM U) AND 2", 0, kMsgIncompatibleTypes},
      {"QTY + (SELECT X FROM U)", 0, kMsgIncompatibleTypes},
      {"NAME = (SELECT X FROM U)", 0, kMsgIncompatibleTypes},
      {"QTY IN (SELECT X FROM U", 0, kMsgMissingRightParen},
      {"EXISTS()", 0, kMsgValueExpected},
      {"EXISTS(1)", 0, kMsgArgumentCount},
      {"(SELECT X FROM U) + 1", EXF_SUBQUERYVALUE, kMsgExtraCharacters},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal(c.text, c.flags), c.id);
  }
}

TEST_F(ExprCompile, NamesInTwoTablesNeedTheirQualifier) {
  // U becomes the second use, position 1, and both tables now have a NAME.
  statement_.uses.push_back(named_.at("U"));
  EXPECT_EQ(refusal("NAME"), kMsgAmbiguousName);
  // An unqualified ROWID is ambiguous as soon as the statement has a second use, since every table
  // has one.
  EXPECT_EQ(refusal("ROWID"), kMsgAmbiguousName);
  EXPECT_EQ(compile("U.NAME = PEOPLE.NAME"), "FIELD(1,1) FIELD(0,0) EQ END");
  EXPECT_EQ(compile("U.ROWID"), "ROWID(1) END");
  // The outer-join marker stands just before its comparison, after both operands.
  EXPECT_EQ(compile("PEOPLE.QTY *= U.X"), "FIELD(0,3) FIELD(1,0) OUTERLEFT EQ END");
  char type;
  uint16_t length;
  // Compiled again without the helper, because exprRefsTable walks the raw bytes and not the
  // printed text.
  const std::vector<uint8_t> left =
      compileText(exprtest::contextOf(statement_), "PEOPLE.QTY *= U.X", 0, &type, &length);
  EXPECT_EQ(exprRefsTable(left, 1), 1);  // U is the optional side of *=
  EXPECT_EQ(exprRefsTable(left, 0), 0);
  const std::vector<uint8_t> right =
      compileText(exprtest::contextOf(statement_), "OK AND PEOPLE.QTY =* U.X", 0, &type, &length);
  // With =* the optional side is the left one, so PEOPLE now gives 1 and U gives 0.
  EXPECT_EQ(exprRefsTable(right, 0), 1);
  EXPECT_EQ(exprRefsTable(right, 1), 0);
  // A subquery compared inside an operand takes the value before it, and nothing else.
  const std::vector<uint8_t> nested = compileText(
      exprtest::contextOf(statement_), "U.X =* IIF(PEOPLE.QTY = (SELECT X FROM U), 1, 2)", 0, &type, &length);
  EXPECT_EQ(exprRefsTable(nested, 1), 1);
  // PEOPLE does occur in the code, but inside the IIF, which is the right operand of =* and not
  // the optional side. The answer is 0 only if the walk finds correctly where that operand begins.
  EXPECT_EQ(exprRefsTable(nested, 0), 0);
}

TEST_F(ExprCompile, WalkersStepOverWholeInstructionsOnly) {
  char type;
  uint16_t length;
  const std::vector<uint8_t> code =
      compileText(exprtest::contextOf(statement_), "NAME + CITY", 0, &type, &length);
  // A field list is made of fields joined by concatenation; the constant in NAME + 'x' further
  // down is enough to give 0.
  EXPECT_EQ(exprIsFieldList(code), 1);
  // Fields are asked for by index: 1 is CITY, which the code reads, and 2 is AMOUNT, which it does
  // not.
  EXPECT_EQ(exprRefsField(code, 1), 1);
  EXPECT_EQ(exprRefsField(code, 2), 0);
  EXPECT_EQ(exprCodeLength(code), code.size());
  // Tries each shorter length from 0 up to the one that lacks just the end byte. A cut inside an
  // operand and a cut between two instructions both count as no code, so a caller cannot take a
  // fragment for a whole expression.
  for (size_t cut = 0; cut < code.size(); ++cut) {
    EXPECT_EQ(exprCodeLength({code.data(), cut}), 0u) << cut;
  }
  const std::vector<uint8_t> other =
      compileText(exprtest::contextOf(statement_), "NAME + 'x'", 0, &type, &length);
  EXPECT_EQ(exprIsFieldList(other), 0);
  // The bytes end before the string constant is complete, so the walker has to answer null and not
  // read on beyond the array.
  const uint8_t cutString[] = {EXOP_STRING, 'a', 'b'};
  EXPECT_EQ(exprNextOp(cutString, cutString), nullptr);
}

TEST_F(ExprCompile, OrderItemsNameColumnsAndGiveBackTheirDirection) {
  // QTY + 1 as bytes: FIELD with use 0 and field 3 as little-endian words, NUMBER with the eight
  // bytes of the double 1.0, then ADD and END, 16 bytes in all.
  std::vector<uint8_t> computed = {EXOP_FIELD, 0, 0, 3, 0, EXOP_NUMBER, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, EXOP_ADD, EXOP_END};
  // Select columns as an order item finds them: the first has no code and names field 2, AMOUNT,
  // directly; the second brings the computed code.
  statement_.columns = {ExprColumnInfo{nullptr, 0, 0, 2, 10, 'N'},
                        ExprColumnInfo{computed.data(), static_cast<uint16_t>(computed.size()), 0, 0, 8, 'N'}};
  // Calls exprCompile directly to see where it leaves the position. The string has to outlive the
  // call, since position points into it.
  const std::string text = "2 DESC, 1";
  const char* position = text.c_str();
  ExprCodeBuffer code;
  char type;
  uint16_t length;
  exprCompile(exprtest::contextOf(statement_), &position, code, &type, &length, kExprSqlDialect,
              EXF_ORDERITEM);
  EXPECT_EQ(disassemble({code.data(), code.data() + code.size()}), "FIELD(0,3) NUMBER ADD END");
  // The compiler stops in front of the direction and the comma, which are left for the caller to
  // read.
  EXPECT_STREQ(position, " DESC, 1");
  EXPECT_EQ(compile("1", EXF_ORDERITEM, &type, &length), "FIELD(0,2) END");
  EXPECT_EQ(length, 10);
  // Only a number standing alone is a column position; inside a larger expression it stays a
  // constant.
  EXPECT_EQ(compile("1 + 1", EXF_ORDERITEM), "NUMBER NUMBER ADD END");
  // A computed column longer than a string result is refused, never cut.
  std::vector<uint8_t> big;
  // Each copy leaves out the end byte, so 60 copies of 15 bytes and one final END make 901 bytes,
  // well over 512.
  for (int i = 0; i < 60; ++i) big.insert(big.end(), computed.begin(), computed.end() - 1);
  big.push_back(EXOP_END);
  statement_.columns[1] = ExprColumnInfo{big.data(), static_cast<uint16_t>(big.size()), 0, 0, 8, 'N'};
  EXPECT_EQ(refusal("2", EXF_ORDERITEM), kMsgStringTooLong);
  // An aggregate's argument gives its ")" back to the aggregate.
  EXPECT_EQ(compile("SUM(AMOUNT * 2)"), "AGGREGATE(0) END");
  // Shows that the argument was compiled into the slot's own code, complete with END and without
  // the closing parenthesis.
  EXPECT_EQ(disassemble({statement_.aggregates[0].code,
                         statement_.aggregates[0].code + statement_.aggregates[0].codeLength}),
            "FIELD(0,2) NUMBER MUL END");
}

TEST_F(ExprCompile, AggregatesShareSlotsOfTheSameKindAndArgument) {
  // Six calls need four slots: the second COUNT(*) returns to slot 0 and the second SUM(QTY) to
  // slot 1, while SUM(DISTINCT QTY) differs in kind and gets slot 2.
  EXPECT_EQ(compile("COUNT(*) + SUM(QTY) + COUNT(*) + SUM(DISTINCT QTY) + SUM(QTY) + MIN(DISTINCT QTY)"),
            "AGGREGATE(0) AGGREGATE(1) ADD AGGREGATE(0) ADD AGGREGATE(2) ADD AGGREGATE(1) ADD "
            "AGGREGATE(3) ADD END");
  // An ASSERT, because the lines below index the slots up to 3.
  ASSERT_EQ(statement_.aggregateCount, 4);
  EXPECT_EQ(statement_.aggregates[0].kind, kAggCount);
  EXPECT_EQ(statement_.aggregates[0].length, 1);
  EXPECT_EQ(statement_.aggregates[2].kind, kAggSum | kAggDistinct);
  // DISTINCT is dropped for MIN, as repeated values cannot change a minimum.
  EXPECT_EQ(statement_.aggregates[3].kind, kAggMin);
  // The slots lie one after another in the aggregate area: COUNT takes the first 5 bytes, so
  // SUM(QTY) starts at 5, and the three remaining slots add 12 bytes each, 41 in total.
  EXPECT_EQ(statement_.aggregates[1].rowOffset, 5u);
  EXPECT_EQ(statement_.aggregateAreaSize, 5u + 12 + 12 + 12);
  EXPECT_EQ(statement_.flags & kExprStmtDistinctAggregate, kExprStmtDistinctAggregate);
}

TEST_F(ExprCompile, ParametersTakeTheTypeOfWhatTheyMeet) {
  // A parameter may stand on either side: ? < BORN gets its type from an operand that is compiled
  // after it.
  EXPECT_EQ(compile("NAME = ? AND QTY IN (1, ?) AND ? < BORN", EXF_WHERE),
            "FIELD(0,0) PARAM(0) EQ FIELD(0,3) NUMBER PARAM(1) IN(2) AND PARAM(2) FIELD(0,4) LT AND END");
  ASSERT_EQ(statement_.paramCount, 3);
  EXPECT_EQ(statement_.params[0].type, 'C');
  // For text the field's width comes along with the type, here the 10 of NAME.
  EXPECT_EQ(statement_.params[0].length, 10);
  EXPECT_EQ(statement_.params[1].type, 'N');
  EXPECT_EQ(statement_.params[2].type, 'D');
  // One parameter and 24 more make 25, enough to grow the array more than once.
  std::string many = "QTY IN (?";
  for (int i = 0; i < 24; ++i) many += ", ?";
  compile(many + ")", EXF_WHERE);  // the array grows by ten entries at a time
  // The 3 parameters from above are still counted: 3 + 25 = 28, so the last has index 27. Its type
  // is checked to show that entries survive the growth.
  EXPECT_EQ(statement_.paramCount, 28);
  EXPECT_EQ(statement_.params[27].type, 'N');
}

TEST_F(ExprCompile, SubqueriesAreCompiledByTheStatementLayerAndNamedByNumber) {
  // IN(0) has no listed items: the values come from the subquery pushed just before, whereas IN
  // (1, 2, 3) compiles to IN(3).
  EXPECT_EQ(compile("QTY IN (SELECT X FROM U)"), "FIELD(0,3) SUBQUERY(0) IN(0) END");
  EXPECT_EQ(statement_.flags & kExprStmtSubquery, kExprStmtSubquery);
  // Numbering runs on through the statement, so these are subqueries 1 and 2. The plain comparison
  // uses the ordinary EQ on the subquery's value, without a list instruction.
  EXPECT_EQ(compile("QTY > ALL (SELECT X FROM U) AND QTY = (SELECT X FROM U)"),
            "FIELD(0,3) SUBQUERY(1) ALL(0,GT) FIELD(0,3) SUBQUERY(2) EQ AND END");
  EXPECT_EQ(compile("(SELECT X FROM U)", EXF_SUBQUERYVALUE | EXF_WHERE), "SUBQUERY(3) SUBQUERYVALUE END");
  // A correlated name: found in the enclosing statement, which is marked.
  statement_.clauseFlags = 0;
  EXPECT_EQ(compile("EXISTS (SELECT X FROM U WHERE X = QTY AND NAME = ?)", EXF_WHERE), "EXISTS(4) END");
  // Names are searched from the inside outward. QTY is missing from U and is found one level out
  // in PEOPLE; NAME exists in both tables, but U's own field is met first, so it is neither an
  // outer reference nor ambiguous.
  EXPECT_EQ(disassemble(statement_.subqueries[4]->where),
            "FIELD(0,0) OUTERREF(1,FIELD(0,3)) EQ FIELD(0,1) PARAM(0) EQ AND END");
  // The resolver sets this bit in the statement where it found the name, not in the subquery. The
  // flags were cleared before, so the bit can only come from this compilation.
  EXPECT_EQ(statement_.clauseFlags & kExprClauseCorrelated, kExprClauseCorrelated);
  EXPECT_EQ(statement_.paramCount, 1);  // numbered by the subquery, taken over
  // A failed compilation frees what it compiled and leaves code that ends where it began.
  ExprCodeBuffer code;
  // Gives the buffer earlier content, which a failed compilation must leave alone.
  code.op(EXOP_LOGICAL);
  code.byte(1);
  // The unknown function comes last, so the subquery is already compiled and owned by the time the
  // error is raised.
  const std::string text = "QTY IN (SELECT X FROM U) AND FOO(1)";
  const char* position = text.c_str();
  char type;
  uint16_t length;
  EXPECT_EQ(raisedId([&] {
              exprCompile(exprtest::contextOf(statement_), &position, code, &type, &length,
                          kExprSqlDialect, 0);
            }),
            kMsgUnknownFunction);
  // The instruction from before the call is still there and ended by END; nothing of the failed
  // expression remains.
  EXPECT_EQ(disassemble({code.data(), code.data() + code.size()}), "LOGICAL END");
  EXPECT_TRUE(statement_.freed.back());
  EXPECT_EQ(std::string(text), "QTY IN (SELECT X FROM U) AND FOO(1)");  // the caller's text is kept
}

TEST_F(ExprCompile, SubqueriesNestedWithoutEndAreRefused) {
  std::string text = "X = 1";
  // Every round wraps the text in one more subquery, which adds a single parenthesis of its own.
  for (int i = 0; i < 30; ++i) text = "X IN (SELECT X FROM U WHERE " + text + ")";
  // 31 subqueries inside one another. The refusal shows that the depth is carried from a statement
  // into its subqueries; counted afresh in each one, it would stay small and the recursion would
  // have no bound.
  EXPECT_EQ(refusal("QTY IN (SELECT X FROM U WHERE " + text + ")", EXF_WHERE), kMsgNestedTooDeeply);
}

}  // namespace
