// Expressions of thousands of terms: the code grows with what is compiled and is refused past its
// 16-bit length, pending operators beyond their stack are refused, and long chains evaluate
// within the value stack and area (run under the sanitizer build as well).
#include <string>

#include "zbdbf01/expr/tests/expr_test_support.h"
#include "zbdbf01/storage/dbf_messages.h"

namespace {

using exprtest::compileText;
using exprtest::ExprTest;
using exprtest::raisedId;
using exprtest::render;

// Builds very long or deeply nested expression texts and checks either their value or the message
// id that refuses them. The repeat helper makes the text, and value compiles and evaluates it in
// one step, giving the rendered result or "E" and the id. All texts run on the one record read in
// SetUp, where A is "x" and Q is 1.
class ExprStress : public ExprTest {
 protected:
  void SetUp() override {
    ExprTest::SetUp();
    writeTable("T", {{"A", 'C', 1, 0}, {"Q", 'N', 3, 0}}, {{"x", "1"}});
    use_ = open("T");
    statement_.uses = {use_};
    dbfReadRecord(use_, 1);
  }

  // The count includes the first term, so 5000 terms of "1" have 4999 plus signs.
  static std::string repeat(const std::string& first, const std::string& next, int count) {
    std::string text = first;
    for (int i = 1; i < count; ++i) text += next;
    return text;
  }

  std::string value(const std::string& text, const ExprDialect& dialect = kExprSqlDialect) {
    std::string result;
    const uint16_t id = raisedId([&] {
      // The dialect is recognised by its address, so the key context and flag apply only when
      // kExprKeyDialect itself is passed, not a copy.
      const ExprContext context =
          &dialect == &kExprKeyDialect ? exprKeyContext(use_) : exprtest::contextOf(statement_);
      char type;
      uint16_t length;
      const std::vector<uint8_t> code = compileText(context, text, &dialect == &kExprKeyDialect ? EXF_KEYDIALECT : 0,
                                                    &type, &length, dialect);
      uint8_t out[kExprStringResult];
      result = render(exprEvaluate(context, code.data(), out, 0), out, type);
    });
    return id != 0 ? "E" + std::to_string(id) : result;
  }

  DbfTableUse* use_ = nullptr;
};

TEST_F(ExprStress, ThousandsOfTermsCompileAndEvaluate) {
  EXPECT_EQ(value(repeat("1", " + 1", 5000)), "5000");
  EXPECT_EQ(value(repeat("Q", " * Q", 7000)), "1");
  // Only the last comparison is true, so a result lost anywhere along the chain would show.
  EXPECT_EQ(value(repeat("Q = 2", " OR Q = 2", 2000) + " OR Q = 1"), ".T.");
  EXPECT_EQ(value(repeat("(Q = 1)", " AND (Q = 1)", 3000)), ".T.");
  EXPECT_EQ(value(repeat("NOT ", "NOT ", 4000) + "Q = 1"), ".T.");  // pairs cancel
  EXPECT_EQ(value("Q IN (" + repeat("2", ", 2", 250) + ", 1)"), ".T.");
  EXPECT_EQ(value(repeat("A", " + A", 512)), "'" + std::string(512, 'x') + "'");
  EXPECT_EQ(value(repeat("A", "+A", 3000), kExprKeyDialect), "E" + std::to_string(kMsgStringTooLong));
  // 100 characters plus 999 single ones make 1099, past the string limit.
  EXPECT_EQ(value(repeat("'" + std::string(100, 'y') + "'", " + 'z'", 1000)),
            "E" + std::to_string(kMsgStringTooLong));
}

TEST_F(ExprStress, CodeAndPendingStacksAreBounded) {
  EXPECT_EQ(value(repeat("1", " + 1", 8000)), "E" + std::to_string(kMsgOutOfMemory));
  const std::string text70 = "'" + std::string(70, 'y') + "'";
  // The literals alone hold 1000 * 70 = 70000 characters, more than a 16-bit length can express.
  EXPECT_EQ(value(repeat(text70, " + " + text70, 1000) + " = A"), "E" + std::to_string(kMsgOutOfMemory));
  // Seven pairs leave 14 prefix operators waiting for Q. Minus and NOT alternate so that no two
  // NOTs stand side by side and cancel.
  EXPECT_EQ(value(repeat("- NOT ", "- NOT ", 7) + "Q"), "E" + std::to_string(kMsgNestedTooDeeply));
  std::string nested = "Q";
  for (int i = 0; i < 2000; ++i) nested = "(" + nested + ")";
  EXPECT_EQ(value(nested), "E" + std::to_string(kMsgNestedTooDeeply));
}

}  // namespace
