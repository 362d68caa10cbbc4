// A seeded fuzz of the compiler and the evaluator: mutated expression texts either compile and
// evaluate on every record (blank ones included), or are refused with a message id; none crashes
// or reads out of bounds (run under the sanitizer build as well). The seed is printed on failure.
#include <random>
#include <string>

#include "zbdbf01/expr/tests/expr_test_support.h"

namespace {

using exprtest::compileText;
using exprtest::ExprTest;
using exprtest::raisedId;

// Drives the compiler and evaluator with damaged expression texts and checks that both stay within
// their limits. Each round picks a seed text, mutates it, and compiles it against the fixture's
// statement, which names PEOPLE first and U second. A text that compiles has its code length
// checked and is then evaluated on a filled and a blank PEOPLE record. One generator supplies
// every choice in turn, so a failing round is reached again only by replaying all rounds before
// it. The statement lives through the whole run, so subqueries compiled in earlier rounds stay in
// its list.
constexpr const char* kSeeds[] = {
    "NAME = 'AB' AND AMOUNT > 500000 OR NOT OK",
    "SUBSTR(NAME, 2, 3) + RTRIM(CITY) - LTRIM(' x') + UPPER(LOWER(NAME))",
    "QTY BETWEEN 1 AND 5 AND BORN + 30 > {12/31/99} AND DTOC(BORN, 11, '.') = '01.01.2000'",
    "QTY IN (1, 2, 3) AND QTY > ALL (1, 0) AND QTY = ANY (SELECT X FROM U WHERE X = QTY)",
    "STR(AMOUNT * 2 ** 3 / (QTY - 2), 12, 3) + SPACE(QTY) + DTOS(CTOD('1/2/99'))",
    "IIF(OK, LEN(NOTES), VAL('12.5')) + MOD(QTY, 3) + YEAR(BORN) + MONTH(DATE())",
    "NAME LIKE 'A%' AND NOTES IS NOT NULL AND EXISTS (SELECT X FROM U) AND ? = QTY",
    "COUNT(*) + SUM(DISTINCT AMOUNT) + MAX(NAME) = 1",
    "PEOPLE.QTY *= U.X AND U.ROWID > 0 AND `NAME` <> CITY",
};

// One character is drawn at a time, so the keywords do not go in whole; they only make their
// letters more likely.
constexpr char kAlphabet[] = "()'\",.?{}*=<>!#+-/^$ 0123456789ANDORNOTINALLANYSELECTFROMQTYNAME";

// Applies one to four edits. The position is below the text's length, so an insertion lands before
// an existing character; once the text is empty only case 1 changes it. Erasing and copying clip
// at the end: erasing 3 characters at position 1 of "OK" leaves "O".
std::string mutate(std::string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits; ++i) {
    const size_t at = text.empty() ? 0 : random() % text.size();
    switch (random() % 4) {
      case 0: if (!text.empty()) text.erase(at, 1 + random() % 3); break;
      case 1: text.insert(at, 1, kAlphabet[random() % (sizeof kAlphabet - 1)]); break;
      // The new byte runs from 1 to 255. Zero is left out because the text is compiled as a C
      // string and would end there.
      case 2: if (!text.empty()) text[at] = static_cast<char>(1 + random() % 255); break;
      default: if (!text.empty()) text.insert(at, text.substr(at, random() % 12)); break;
    }
  }
  return text;
}

class ExprFuzz : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    writeTable("PEOPLE",
               {{"NAME", 'C', 10, 0}, {"CITY", 'C', 10, 0}, {"AMOUNT", 'N', 10, 2}, {"QTY", 'N', 5, 0},
                {"BORN", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTES", 'M', 10, 0}},
               {{"ABCD", "DENVER", "1234.50", "2", "20000101", "T", "memo"}, {}});
    writeTable("U", {{"X", 'N', 5, 0}}, {{"3"}});
    statement_.uses = {open("PEOPLE"), open("U")};
    // U is read once, so X stays 3 while the rounds move PEOPLE between its two records.
    dbfReadRecord(statement_.uses[1], 1);
  }
};

TEST_F(ExprFuzz, MutatedTextsCompileAndRunOrAreRefused) {
  const uint32_t seed = 20240612;
  std::mt19937 random(seed);
  int compiled = 0;
  for (int round = 0; round < 6000; ++round) {
    const std::string text = mutate(kSeeds[random() % std::size(kSeeds)], random);
    std::vector<uint8_t> code;
    char type;
    uint16_t length;
    const uint16_t flags = random() % 2 ? EXF_WHERE : 0;
    const uint16_t refused = raisedId([&] {
      code = compileText(exprtest::contextOf(statement_), text, flags, &type, &length);
    });
    if (refused != 0) continue;
    ++compiled;
    ASSERT_EQ(exprCodeLength(code), code.size()) << "seed " << seed << " round " << round << ": " << text;
    // The fake statement does not run subqueries, so their result is set here. A single row avoids
    // the too-many-rows error, and 2 matches QTY in the first record.
    for (auto& subquery : statement_.subqueries) subquery->rows = {2};
    for (int32_t record = 1; record <= 2; ++record) {
      dbfReadRecord(statement_.uses[0], record);
      // The filled record is evaluated without the ANSI flag and the blank one with it.
      statement_.flags = record == 2 ? kExprStmtAnsi : 0;
      uint8_t out[kExprStringResult];
      int16_t n = 0;
      const uint16_t id = raisedId([&] { n = exprEvaluate(exprtest::contextOf(statement_), code.data(), out, 0); });
      ASSERT_TRUE(id != 0 || n <= kMaxString) << "seed " << seed << " round " << round << ": " << text;
    }
  }
  EXPECT_GT(compiled, 100);  // the mutations leave enough texts that compile
}

}  // namespace
