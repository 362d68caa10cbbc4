// Sort keys built with EXOP_KEYSEG: over random records of every field type, blanks and NULL
// included, the byte order of the keys is the order of the values, in dBASE and ANSI
// compatibility and in key mode; and a short string fills its segment with zeros, or blanks in
// key mode.
#include <algorithm>
#include <random>
#include <string>

#include "zbdbf01/expr/tests/expr_test_support.h"

namespace {

using exprtest::compileText;
using exprtest::ExprTest;

// Compares the byte order of generated sort keys with an order worked out separately from the
// field values. The fixture fills table R with random records, keyCode turns items into one key
// expression, and evaluate runs code on a record in a chosen mode. The tests get the reference
// order from values, which evaluates the bare field on the same records, and valueOrder, which
// compares two of them. The code is compiled once through the statement, and the mode is applied
// only at evaluation. The table in use_ must also be the statement's first use, because one is
// read and the other is compiled against.
enum class Mode { kDbase, kAnsi, kKey };

class ExprKey : public ExprTest {
 protected:
  // Few enough to compare all pairs: 150 * 150 is 22500 for each field and mode.
  static constexpr int kRecords = 150;

  void SetUp() override {
    ExprTest::SetUp();
    std::mt19937 random(7);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < kRecords; ++i) {
      std::string s;
      // Zero to six characters from an alphabet of five, so equal strings, prefixes, and leading
      // or trailing blanks turn up often. Six is the width of S.
      for (int k = pick(7); k > 0; --k) s += " abAB"[pick(5)];
      // About one number in eight is blank. The longest text, such as "-10000.9", has 8 characters
      // and just fits the width of N.
      const std::string n = pick(8) == 0 ? "" : std::to_string(pick(20000) - 10000) + "." + std::to_string(pick(10));
      char date[40];
      // Days stop at 28 so that each month and year gives a valid date.
      std::snprintf(date, sizeof date, "%04d%02d%02d", 1900 + pick(200), 1 + pick(12), 1 + pick(28));
      rows.push_back({s, n, pick(8) == 0 ? "" : date, std::string(1, " TF"[pick(3)])});
    }
    writeTable("R", {{"S", 'C', 6, 0}, {"N", 'N', 8, 1}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0}}, rows);
    use_ = open("R");
    statement_.uses = {use_};
  }

  // The code of text with each comma-separated item made a key segment of the widths given.
  std::vector<uint8_t> keyCode(const std::vector<std::pair<std::string, uint16_t>>& items) {
    std::vector<uint8_t> code;
    // Running total: each KEYSEG carries the key's width up to and including its own segment.
    // Items of 6 and 8 bytes get 6 and 14.
    uint16_t width = 0;
    for (const auto& [text, w] : items) {
      char type;
      uint16_t length;
      std::vector<uint8_t> item = compileText(exprtest::contextOf(statement_), text, 0, &type, &length);
      // An end code left between the items would stop the evaluation before the next segment; a
      // single one is added after the last item.
      item.pop_back();  // EXOP_END
      width = static_cast<uint16_t>(width + w);
      // The width is stored low byte first: 14 becomes 0x0E, 0x00.
      item.insert(item.end(), {EXOP_KEYSEG, static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8)});
      code.insert(code.end(), item.begin(), item.end());
    }
    code.push_back(EXOP_END);
    return code;
  }

  // Reads the record before evaluating and sets the flags on each call, so nothing carries over
  // from the previous mode. A length of zero or less gives an empty string, which values takes as
  // NULL. The length is passed on explicitly because keys may contain zero bytes.
  std::string evaluate(const std::vector<uint8_t>& code, Mode mode, int record) {
    dbfReadRecord(use_, record);
    statement_.flags = mode == Mode::kAnsi ? kExprStmtAnsi : 0;
    const ExprContext context =
        mode == Mode::kKey ? exprKeyContext(use_) : exprtest::contextOf(statement_);
    uint8_t out[kExprStringResult];
    const int16_t n = exprEvaluate(context, code.data(), out, mode == Mode::kKey ? EXE_KEYMODE : 0);
    return n > 0 ? std::string(reinterpret_cast<char*>(out), n) : std::string();
  }

  // The field's value in every record (index 0 unused), and its type letter.
  struct Values {
    char type;
    std::vector<std::string> bytes;
    std::vector<bool> known;  // NULL, and outside key mode a string of blanks only, are not
  };
  Values values(const std::string& field, Mode mode) {
    Values v;
    uint16_t length;
    const std::vector<uint8_t> code = compileText(exprtest::contextOf(statement_), field, 0, &v.type, &length);
    v.bytes.resize(kRecords + 1);
    v.known.resize(kRecords + 1);
    for (int r = 1; r <= kRecords; ++r) {
      v.bytes[r] = evaluate(code, mode, r);
      // An empty result also counts as blank here, but the next line makes it unknown in key mode
      // too.
      const bool blank = v.type == kTypeChar && v.bytes[r].find_first_not_of(' ') == std::string::npos;
      v.known[r] = !v.bytes[r].empty() && !(blank && mode != Mode::kKey);
    }
    return v;
  }

  // -1, 0 or 1: the order of two records' values, NULL first.
  static int valueOrder(const Values& v, int a, int b) {
    // With one side unknown the difference puts it first: 0 - 1 is -1. Two unknown values are
    // equal.
    if (!v.known[a] || !v.known[b]) return v.known[a] - v.known[b];
    if (v.type == kTypeChar) return v.bytes[a] < v.bytes[b] ? -1 : v.bytes[a] > v.bytes[b];
    // A logical is a single byte and is compared as such. For the other types this is a
    // placeholder, overwritten below by the 8 bytes of the double.
    double da = v.bytes[a][0], db = v.bytes[b][0];
    if (v.type != kTypeLogical) {
      std::memcpy(&da, v.bytes[a].data(), 8);
      std::memcpy(&db, v.bytes[b].data(), 8);
    }
    return da < db ? -1 : da > db;
  }

  DbfTableUse* use_ = nullptr;
};

TEST_F(ExprKey, KeyOrderIsValueOrderForEveryType) {
  const std::pair<std::string, uint16_t> fields[] = {{"S", 6}, {"N", 8}, {"D", 8}, {"L", 1}};
  for (Mode mode : {Mode::kDbase, Mode::kAnsi, Mode::kKey}) {
    for (const auto& [field, width] : fields) {
      SCOPED_TRACE(field + " mode " + std::to_string(static_cast<int>(mode)));
      const std::vector<uint8_t> code = keyCode({{field, width}});
      const Values v = values(field, mode);
      std::vector<std::string> keys(kRecords + 1);
      for (int r = 1; r <= kRecords; ++r) {
        keys[r] = evaluate(code, mode, r);
        // The full width is required for NULL as well; a shorter key would shift the segments
        // after it.
        ASSERT_EQ(keys[r].size(), width);
      }
      for (int a = 1; a <= kRecords; ++a) {
        for (int b = 1; b <= kRecords; ++b) {
          const int byKey = keys[a] < keys[b] ? -1 : keys[a] > keys[b];
          // Zero must match too, so equal values need identical keys and different values
          // different ones.
          ASSERT_EQ(byKey, valueOrder(v, a, b)) << "records " << a << " and " << b;
        }
      }
    }
  }
}

TEST_F(ExprKey, SegmentsJoinInOrderAndShortStringsArePadded) {
  const std::vector<uint8_t> code = keyCode({{"S", 6}, {"N", 8}});
  std::vector<std::pair<std::string, int>> keyed;
  for (int r = 1; r <= kRecords; ++r) keyed.emplace_back(evaluate(code, Mode::kDbase, r), r);
  std::sort(keyed.begin(), keyed.end());
  const Values s = values("S", Mode::kDbase), n = values("N", Mode::kDbase);
  // The keys are sorted, so checking neighbours is enough: S may not descend, and where S is equal
  // N may not descend.
  for (size_t i = 1; i < keyed.size(); ++i) {
    const int a = keyed[i - 1].second, b = keyed[i].second;
    const int first = valueOrder(s, a, b);
    ASSERT_TRUE(first < 0 || (first == 0 && valueOrder(n, a, b) <= 0)) << a << " " << b;
  }
  writeTable("P", {{"S", 'C', 10, 0}}, {{"ab"}});
  statement_.uses = {open("P")};
  // Both places must change: keyCode compiles against the statement, while evaluate reads records
  // through use_.
  use_ = statement_.uses[0];
  // RTRIM leaves 2 bytes for a segment of 10, so 8 bytes of padding are needed; the untrimmed S
  // below already fills its segment.
  const std::vector<uint8_t> trimmed = keyCode({{"RTRIM(S)", 10}});
  // The length is given because a plain literal would end at its first zero.
  EXPECT_EQ(evaluate(trimmed, Mode::kDbase, 1), std::string("ab\0\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(evaluate(trimmed, Mode::kKey, 1), "ab        ");
  EXPECT_EQ(evaluate(keyCode({{"S", 10}}), Mode::kDbase, 1), "ab        ");
}

}  // namespace
