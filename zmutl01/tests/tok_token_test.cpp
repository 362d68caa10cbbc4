// The SQL tokenizer: every mode and flag as a table of texts and the tokens they give, the length
// limits, errors returned and raised, and seeded random bytes in every mode.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/include/zb_mem.h"

namespace {

// Added to the flags so that a failing call returns its message number; without it the same
// failure is raised and has to be caught with utlCatch.
constexpr uint16_t kErrors = kTokReturnErrorsFlag;

// The long form's copy, taken out of the buffer and freed.
std::string takeLong(const char* buffer) {
  // The copy belongs to whoever takes it, so it goes into a std::string before MEMFREE gives the
  // block back to the null pool.
  char* copy = tokLongText(buffer);
  EXPECT_NE(copy, nullptr);
  // EXPECT_NE records a failure but lets the function go on, so a null copy still needs this way
  // out; the buffer's own text then shows up in the failed comparison.
  if (!copy) return buffer;
  std::string s = copy;
  MEMFREE(nullptr, copy);
  return s;
}

// All tokens of a text, joined by "|"; an error ends the list with "!<id>".
std::string tokens(const char* text, uint16_t flags) {
  std::string out;
  const char* p = text;
  // The bound ends the loop if the tokenizer stops advancing; the "..." then added matches no
  // expected text in the table.
  for (int n = 0; n < 100; ++n) {
    TokenBuffer t;
    const uint16_t rc = tokNextToken(t, &p, static_cast<uint16_t>(flags | kErrors));
    // Tokens read before the failure stay in the list and no bar is put before the mark: "x '"
    // gives "X!2703". A "!" followed by a bar, as in "!|A", is an ordinary token.
    if (rc != 0) return out + "!" + std::to_string(rc);
    // An empty token with result 0 is the end of the text, which is why a text of blanks gives an
    // empty list.
    if (t[0] == '\0') return out;
    if (!out.empty()) out += "|";
    // With the long flag a buffer may still hold a plain short token. A one-character token such
    // as "(" has the same first two bytes as the long form, so tokLongText has to tell them apart.
    // takeLong frees the copy, so it runs once per token.
    out += (flags & kTokLongFlag) && tokLongText(t) ? takeLong(t) : std::string(t);
  }
  return out + "...";
}

// The name only labels a failing row; want is the joined list that tokens() builds.
struct Case {
  const char* name;
  uint16_t flags;
  const char* text;
  const char* want;
};

// A point already used is not taken twice: "12.5.3" reads 12.5, and the second point starts .3. In
// dotted mode "1.AND.2" leaves the point to the operator. The bytes D7 and F7 lie among the
// Latin-1 letters but form tokens of their own. Their literals are split because a hex escape
// swallows hex digits that follow it, so an unsplit "\xd7b" would be one escape.
const Case kCases[] = {
    {"words, commas, upper case", 0, "select a,b from t", "SELECT|A|,|B|FROM|T"},
    {"blanks of every kind", 0, " \t\r\n\v\fx \t", "X"},
    {"only blanks", 0, "   ", ""},
    {"doubled quote stands for one", 0, "'it''s'", "'it's'"},
    {"other quotes keep single quotes", 0, "\"it''s\"", "\"it''s\""},
    {"back quote", 0, "`a b`", "`a b`"},
    {"quoted text keeps its case", 0, "'MiXed'", "'MiXed'"},
    {"unmatched quote", 0, "'abc", "!2703"},
    {"only an opening quote", 0, "x '", "X!2703"},
    {"outer-join operators", 0, "a*=b =* c", "A|*=|B|=*|C"},
    {"outer-join marker", 0, "x(+)=y", "X|(+)|=|Y"},
    {"two-character operators", 0, "a<>b<=c>=d!=e||f**g!<h!>i", "A|<>|B|<=|C|>=|D|!=|E||||F|**|G|!<|H|!>|I"},
    {"exclamation mark alone", 0, "!a", "!|A"},
    {"parenthesis without marker", 0, "(+ )", "(|+|)"},
    {"marker alone", 0, "? x", "?|X"},
    {"named marker", 0, "?cust_no", "?CUST_NO"},
    {"marker then number", 0, "?1", "?|1"},
    {"marker then underscore", 0, "?_a", "?|_A"},
    {"brace escape", 0, "{d '1999-12-31'} x", "{d '1999-12-31'}|X"},
    {"unclosed brace", 0, "{d '1999'", "!2703"},
    {"numbers with one point", 0, "12.5.3", "12.5|.3"},
    {"number from its point", 0, ".5", ".5"},
    {"no exponent part", 0, "1E5", "1|E5"},
    {"number then word", 0, "12ab", "12|AB"},
    {"single characters", 0, "a;b+c-d/e%", "A|;|B|+|C|-|D|/|E|%"},
    {"keep case", kTokKeepCaseFlag, "Select Name", "Select|Name"},
    {"Latin-1 letters continue words", 0, "caf\xe9s \xe0x", "CAF\xc9S|\xc0X"},
    {"multiplication and division signs", 0, "a\xd7" "b\xf7" "c", "A|\xd7|B|\xf7|C"},
    {"dotted mode", kTokModeDotted, "X.AND.Y", "X|.AND.|Y"},
    {"dotted mode gives the point back", kTokModeDotted, "1.AND.2", "1|.AND.|2"},
    {"dotted mode keeps fractions", kTokModeDotted, "1.5.or.x", "1.5|.OR.|X"},
    {"dotted word without its end", kTokModeDotted, ". x", ".|X"},
    {"dBASE mode operators in words", kTokModeDbase, "cost\\-tax", "COST\\-TAX"},
    {"dBASE mode number signs", kTokModeDbase, "#temp$1", "#TEMP$1"},
    {"dBASE mode backslash alone", kTokModeDbase, "a\\b", "A|\\|B"},
    {"mode 6 as mode 2", kTokModeDbase2, "#t\\*u", "#T\\*U"},
    {"number sign in mode 0", 0, "#temp", "#|TEMP"},
    {"file names", kTokModeFileName, "c:\\data\\my file.dbf", "C:\\DATA\\MY|FILE.DBF"},
    {"file-name delimiters", kTokModeFileName, "(a,b)", "(|A|,|B|)"},
    {"file names end at semicolons", kTokModeFileName, "x.dbf;y", "X.DBF|;Y"},
    {"quotes lose their meaning in file names", kTokModeFileName, "'a b", "'A|B"},
    {"host variables", kTokModeHostVar, ":host.var=12ab", ":HOST.VAR|=|12AB"},
    {"host variables with colons", kTokModeHostVar, "a:b.c d", "A:B.C|D"},
    {"rest of the text", kTokModeRest, "  where a = 'x'  ", "WHERE A = 'X'  "},
    {"rest mode still reads numbers", kTokModeRest, "1 a b", "1|A B"},
    {"long-form flag with short tokens", kTokLongFlag, "a ( bc", "A|(|BC"},
};

TEST(TokNextToken, ModesAndFlags) {
  for (const Case& c : kCases) {
    // The trace names the row, and EXPECT_EQ lets the remaining rows run after a mismatch.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(tokens(c.text, c.flags), c.want);
  }
}

TEST(TokNextToken, PositionStopsJustBehindTheToken) {
  const char* text = "  abc  def";
  const char* p = text;
  TokenBuffer t;
  ASSERT_EQ(tokNextToken(t, &p, 0), 0);
  // Two blanks and three letters make 5. The blanks behind the token are left for the next call,
  // which skips them and ends at 5 + 2 + 3 = 10.
  EXPECT_EQ(p, text + 5);
  ASSERT_EQ(tokNextToken(t, &p, 0), 0);
  EXPECT_EQ(p, text + 10);
  // At the end of the text the call succeeds with an empty token and does not move, so a caller
  // has to test the token and not the result.
  ASSERT_EQ(tokNextToken(t, &p, 0), 0);
  EXPECT_STREQ(t, "");
  EXPECT_EQ(p, text + 10);
}

TEST(TokNextToken, LongWords) {
  const std::string word(80, 'w');
  const std::string text = word + " next";
  TokenBuffer t;
  const char* p = text.c_str();
  // Without a length flag: the partial token, and the position unchanged.
  ASSERT_EQ(tokNextToken(t, &p, kErrors), kTokMsgTooBig);
  EXPECT_EQ(p, text.c_str());
  // The partial token is still in lower case: this failure leaves the characters as read, while
  // the successful calls below return them in upper case.
  EXPECT_EQ(std::string(t), std::string(79, 'w'));
  // Cut: the first 78 and the last.
  const std::string mixed = std::string(78, 'a') + "bcdefZ";
  p = mixed.c_str();
  ASSERT_EQ(tokNextToken(t, &p, kErrors | kTokCutFlag), 0);
  // The word has 84 characters. The first 78 are kept and the last one read, Z, takes place 79;
  // "bcdef" is lost.
  EXPECT_EQ(std::string(t), std::string(78, 'A') + "Z");
  // The position passes the whole word and not just the kept part; otherwise the lost characters
  // would come back as the next token.
  EXPECT_EQ(p, mixed.c_str() + mixed.size());
  // Long form: first character as read, terminator, pointer to the whole upper-cased token.
  const std::string lower = "x" + std::string(99, 'y');
  p = lower.c_str();
  ASSERT_EQ(tokNextToken(t, &p, kErrors | kTokLongFlag), 0);
  EXPECT_EQ(t[0], 'x');
  EXPECT_EQ(t[1], '\0');
  EXPECT_EQ(takeLong(t), "X" + std::string(99, 'Y'));
  // Exactly 79 characters fit without any flag.
  const std::string fits(79, 'q');
  p = fits.c_str();
  ASSERT_EQ(tokNextToken(t, &p, kErrors), 0);
  EXPECT_EQ(std::string(t), std::string(79, 'Q'));
}

TEST(TokNextToken, LongQuotedStrings) {
  const std::string text = "'" + std::string(100, 'a') + "''b'";
  TokenBuffer t;
  const char* p = text.c_str();
  ASSERT_EQ(tokNextToken(t, &p, kErrors | kTokCutFlag), 0);
  // The opening quote and 77 letters fill the first 78 places, and the closing quote takes the
  // 79th. The doubled quote and the b fall into the part that is cut.
  EXPECT_EQ(std::string(t), "'" + std::string(77, 'a') + "'") << "a cut quoted string ends with its quote";
  p = text.c_str();
  ASSERT_EQ(tokNextToken(t, &p, kErrors | kTokLongFlag), 0);
  // The copy holds 104 characters for 105 in the text, because the doubled quote becomes one here
  // as well.
  EXPECT_EQ(takeLong(t), "'" + std::string(100, 'a') + "'b'");
  // An unmatched long quote leaves no copy behind (a leak check would see one) and the first 79.
  const std::string open = "'" + std::string(200, 'a');
  p = open.c_str();
  const size_t blocks = win::GlobalBlockCountForTesting();
  ASSERT_EQ(tokNextToken(t, &p, kErrors | kTokLongFlag), kTokMsgUnmatchedQuote);
  EXPECT_EQ(win::GlobalBlockCountForTesting(), blocks);
  EXPECT_EQ(std::string(t), open.substr(0, 79));
  EXPECT_EQ(p, open.c_str());
}

TEST(TokNextToken, OutOfMemoryForTheLongCopy) {
  const std::string text(120, 'm');
  TokenBuffer t;
  const char* p = text.c_str();
  // A countdown of 0 makes the next global allocation fail. It is set back to -1 before the
  // checks, so that neither they nor later tests run with failing memory.
  win::SetGlobalFailureCountdownForTesting(0);
  const uint16_t rc = tokNextToken(t, &p, kErrors | kTokLongFlag);
  win::SetGlobalFailureCountdownForTesting(-1);
  EXPECT_EQ(rc, kTokMsgNoMemory);
  // Unlike the two other errors, a failed allocation leaves an empty token instead of the first 79
  // characters.
  EXPECT_STREQ(t, "");
  EXPECT_EQ(p, text.c_str());
}

TEST(TokNextToken, RaisesWithoutTheErrorFlag) {
  TokenBuffer t;
  const char* text = "x 'abc";
  const char* p = text;
  ASSERT_EQ(tokNextToken(t, &p, 0), 0);
  // The first call has already consumed the x, so this position lies inside the text and shows
  // that a raise, too, restores the place where the call began.
  const char* before = p;
  const bool raised = utlCatch([&] { tokNextToken(t, &p, 0); });
  ASSERT_TRUE(raised);
  EXPECT_EQ(utlPendingErrorId(), kTokMsgUnmatchedQuote);
  ASSERT_NE(utlPendingErrorText(), nullptr);
  // The raised error carries the partial token as its detail, the same text that the returned form
  // leaves in the buffer.
  EXPECT_STREQ(utlPendingErrorText(), "'abc");
  EXPECT_EQ(p, before);

  const std::string word(85, 'k');
  p = word.c_str();
  ASSERT_TRUE(utlCatch([&] { tokNextToken(t, &p, 0); }));
  EXPECT_EQ(utlPendingErrorId(), kTokMsgTooBig);
  EXPECT_EQ(std::string(utlPendingErrorText()), std::string(79, 'k'));

  const std::string big(100, 'n');
  p = big.c_str();
  win::SetGlobalFailureCountdownForTesting(0);
  // The outcome is kept in a variable because ASSERT_TRUE leaves the test on failure, which would
  // skip the reset of the countdown.
  const bool noMemory = utlCatch([&] { tokNextToken(t, &p, kTokLongFlag); });
  win::SetGlobalFailureCountdownForTesting(-1);
  ASSERT_TRUE(noMemory);
  EXPECT_EQ(utlPendingErrorId(), kTokMsgNoMemory);
  EXPECT_EQ(utlPendingErrorText(), nullptr);
  // The pending error outlives the test, so it is cleared to keep its number from reaching the
  // next one.
  utlClearPendingError();
}

// Arbitrary bytes in every mode and flag combination: each call either fails without moving or
// returns a terminated token of at most 79 characters and moves forward.
TEST(TokNextToken, ArbitraryBytesNeverMisbehave) {
  // A fixed seed gives the same cases on each run with the same standard library, so a reported
  // case number can be run again.
  std::mt19937 rng(1106);
  static constexpr uint16_t kFlagSets[] = {0, kTokKeepCaseFlag, kTokCutFlag, kTokLongFlag, kTokLongFlag | kTokCutFlag};
  for (int i = 0; i < 4000; ++i) {
    std::string text(std::uniform_int_distribution<int>(0, 300)(rng), '\0');
    // Even cases draw from a small SQL alphabet, which hits quotes, braces and operators far more
    // often than the random bytes of the odd cases.
    const bool sqlish = i % 2 == 0;
    for (char& c : text) {
      static constexpr char kSql[] = "ab_9.'\"`{}?#$\\:()+*=<>!|,;/ \t";
      // The subtraction leaves out the array's terminator, and 1 + rng() % 255 stays within 1 to
      // 255. A zero byte would end the text early.
      c = sqlish ? kSql[rng() % (sizeof kSql - 1)] : static_cast<char>(1 + rng() % 255);
    }
    const uint16_t mode = static_cast<uint16_t>(rng() % 7);
    const uint16_t flags = static_cast<uint16_t>(mode | kFlagSets[rng() % 5] | kErrors);
    SCOPED_TRACE(testing::Message() << "case " << i << " flags " << flags);
    const char* p = text.c_str();
    // A text has at most 300 characters and each token must consume at least one, so a correct run
    // ends well before 400.
    for (int n = 0; n <= 400; ++n) {
      ASSERT_LT(n, 400) << "no progress";
      TokenBuffer t;
      // Filling the buffer with a nonzero byte means that a terminator found below was written by
      // this call.
      std::memset(t, 0x7F, sizeof t);
      const char* before = p;
      const uint16_t rc = tokNextToken(t, &p, flags);
      ASSERT_TRUE(std::memchr(t, '\0', kTokenBufferSize) != nullptr);
      if (rc != 0) {
        ASSERT_TRUE(rc == kTokMsgTooBig || rc == kTokMsgUnmatchedQuote);
        ASSERT_EQ(p, before);
        // After an error the position is unchanged, so another call would only fail in the same
        // way again.
        break;
      }
      if (t[0] == '\0') break;
      ASSERT_GT(p, before);
      if (flags & kTokLongFlag) {
        if (char* whole = tokLongText(t)) {
          // The long form is used only for tokens above the limit; shorter ones stay in the
          // buffer, and tokLongText gives null for them.
          ASSERT_GT(std::strlen(whole), static_cast<size_t>(kTokenMaxLength));
          MEMFREE(nullptr, whole);
        }
      }
    }
  }
}

}  // namespace
