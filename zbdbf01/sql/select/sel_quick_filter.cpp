// Comparisons of fields with constants decided on the record's bytes (see sel_quick_filter.h).
#include "zbdbf01/sql/select/sel_quick_filter.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/expr/expr_eval.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_range_where.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

struct QuickTest {
  DbfTableUse* use;
  uint8_t op;         // the field on the left
  char type;          // 'C' or 'N'
  uint16_t offset;
  uint8_t width;
  uint8_t decimals;
  std::string text;   // 'C': the constant
  double number = 0;  // 'N': the constant
  bool byteOrder = false;  // 'C': texts compare in byte order (no national collation)
  uint8_t holds = 0;       // bit c + 1: the comparison holds when the sides compare as c (-1, 0, 1)
};

struct QuickPlan {
  std::vector<QuickTest> tests;
  bool whole = false;  // the tests are the whole WHERE: a row they all pass passes
};

std::unique_ptr<QuickPlan> quickMakePlan(DbfStatement* statement) {
  auto plan = std::make_unique<QuickPlan>();
  const bool ansi = (statement->flags & kStmtAnsiSql) != 0;
  bool whole = false;
  const std::vector<SelFieldConstant> constants = selWhereFieldConstants(statement, &whole);
  for (const SelFieldConstant& c : constants) {
    DbfTableUse* use = dbfUseAt(statement, c.use);
    if (use == nullptr || c.field >= use->table->fieldCount) continue;
    const DbfField& f = use->table->fields[c.field];
    QuickTest t{use, c.op, 0, f.offset, f.width, f.decimals, {}, 0, !utlCollationIsNational()};
    if (f.type == 'C' && c.constant[0] == EXOP_STRING && ansi && !(use->selectFlags & kUseOem)) {
      t.type = 'C';
      t.text = reinterpret_cast<const char*>(c.constant + 1);
    } else if ((f.type == 'N' || f.type == 'F') && c.constant[0] == EXOP_NUMBER) {
      t.type = 'N';
      std::memcpy(&t.number, c.constant + 1, sizeof t.number);
    } else {
      continue;
    }
    for (int c = -1; c <= 1; ++c) {
      if (exprComparisonHolds(t.op, c)) t.holds = static_cast<uint8_t>(t.holds | (1u << (c + 1)));
    }
    plan->tests.push_back(std::move(t));
  }
  plan->whole = whole && !plan->tests.empty() && plan->tests.size() == constants.size();
  // Texts first: they decide with one comparison.
  std::stable_partition(plan->tests.begin(), plan->tests.end(), [](const QuickTest& t) { return t.type == 'C'; });
  return plan;
}

// A text field against its constant. In byte order the first byte where the field differs from
// the constant, within both, decides at once (unless it is the zero byte that ends the field):
// that is where most rows differ. A field that holds the whole constant is equal when the rest,
// up to its zero byte, is blank, else the greater. The rest goes the whole way: the field up to
// its zero byte, blank padding.
int16_t compareTextField(const QuickTest& t, const char* bytes) {
  if (t.byteOrder) {
    const size_t n = std::min<size_t>(t.width, t.text.size());
    size_t i = 0;
    for (; i < n; ++i) {
      if (bytes[i] == t.text[i]) continue;
      if (bytes[i] == 0) break;
      return static_cast<uint8_t>(bytes[i]) < static_cast<uint8_t>(t.text[i]) ? -1 : 1;
    }
    if (i == t.text.size()) {
      for (; i < t.width && bytes[i] != 0; ++i) {
        if (!utlIsBlank(bytes[i])) return 1;
      }
      return 0;
    }
  }
  const void* nul = std::memchr(bytes, 0, t.width);
  const size_t length = nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : t.width;
  return utlCompareBlankPadded({bytes, length}, t.text);
}

// 1: holds, 0: fails, -1: not decided here; on the field's bytes of a record.
int quickDecideBytes(const QuickTest& t, const char* bytes, bool ansi) {
  if (t.type == 'C') return (t.holds >> (compareTextField(t, bytes) + 1)) & 1;
  double value = 0;
  const int read = exprQuickNumberField(bytes, t.width, t.decimals, &value);
  if (read < 0) return -1;
  if (read == 0 && ansi) return 0;  // NULL: no comparison holds
  const double d = value - t.number;
  return (t.holds >> ((d > 0) - (d < 0) + 1)) & 1;
}

// The same on the record the test's use holds now.
int quickDecide(const QuickTest& t, bool ansi) {
  const DbfTableUse* use = t.use;
  if (use->currentRecord <= 0 || (use->stateFlags & kStateBufferStale)) return -1;
  return quickDecideBytes(t, reinterpret_cast<const char*>(use->recordBuffer) + t.offset, ansi);
}

// Made when the library loads, so that it outlives the exit handler that ends the statements.
std::unordered_map<const DbfStatement*, std::unique_ptr<QuickPlan>> gQuickPlans;

std::unordered_map<const DbfStatement*, std::unique_ptr<QuickPlan>>& quickPlans() { return gQuickPlans; }

// The plan of the statement last asked for: a scan asks for the same one row after row.
const DbfStatement* gQuickLast = nullptr;
QuickPlan* gQuickLastPlan = nullptr;

const QuickPlan& planOf(DbfStatement* statement) {
  if (statement != gQuickLast) {
    std::unique_ptr<QuickPlan>& plan = quickPlans()[statement];
    if (plan == nullptr) plan = quickMakePlan(statement);
    gQuickLast = statement;
    gQuickLastPlan = plan.get();
  }
  return *gQuickLastPlan;
}

}  // namespace

uint32_t selQuickRejectedRun(DbfStatement* statement, const DbfTableUse* use, const uint8_t* records,
                             uint32_t count) {
  const bool ansi = (statement->flags & kStmtAnsiSql) != 0;
  const std::vector<QuickTest>& tests = planOf(statement).tests;
  const uint16_t length = use->table->recordLength;
  uint32_t n = 0;
  for (; n < count; ++n) {
    const char* record = reinterpret_cast<const char*>(records) + size_t{n} * length;
    const bool rejected = std::any_of(tests.begin(), tests.end(), [&](const QuickTest& t) {
      return t.use == use && quickDecideBytes(t, record + t.offset, ansi) == 0;
    });
    if (!rejected) break;
  }
  return n;
}

SelQuickResult selQuickFilter(DbfStatement* statement) {
  planOf(statement);
  const bool ansi = (statement->flags & kStmtAnsiSql) != 0;
  bool allHold = gQuickLastPlan->whole;
  for (const QuickTest& t : gQuickLastPlan->tests) {
    const int decided = quickDecide(t, ansi);
    if (decided == 0) return SelQuickResult::kReject;
    allHold = allHold && decided == 1;
  }
  return allHold ? SelQuickResult::kPass : SelQuickResult::kUndecided;
}

void selDropQuickFilter(const DbfStatement* statement) {
  if (statement == gQuickLast) {
    gQuickLast = nullptr;
    gQuickLastPlan = nullptr;
  }
  auto& plans = quickPlans();
  if (!plans.empty()) plans.erase(statement);
}
