// SQLSEEK: the first, last, next or previous row that meets the seek conditions. When the rows
// are sorted by keys the conditions bound, a bisection over row numbers finds where the matching
// rows can begin (or end, searching backward), and a scan from there tests the rows one by one.
// The cursor moves with the low-level row move, so aggregates and break levels are not walked.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/cursor/sql_seek.h"

namespace {

constexpr uint16_t kKeyModeOrdered = 2;
constexpr uint16_t kKeyModeDirected = 3;
constexpr uint16_t kKeyModeIfOrdered = 4;
constexpr uint32_t kLikePrefixMax = 255;

// What a probe teaches the bisection.
enum Step : uint8_t { kStepLoHere = 2, kStepHiHere = 3, kStepHiBelow = 4, kStepLoAbove = 5 };

// [descending][backward][operator 0-4][less, equal, greater]
constexpr uint8_t kSteps[2][2][5][3] = {
    {{{3, 4, 4}, {3, 3, 4}, {5, 5, 3}, {5, 3, 3}, {5, 3, 4}},
     {{2, 4, 4}, {2, 2, 4}, {5, 5, 2}, {5, 2, 2}, {5, 2, 4}}},
    {{{3, 5, 5}, {3, 3, 5}, {4, 4, 3}, {4, 3, 3}, {4, 3, 5}},
     {{2, 5, 5}, {2, 2, 5}, {4, 4, 2}, {4, 2, 2}, {4, 2, 5}}},
};

struct SeekKey {
  uint16_t column;
  SqlSeekCondition cond;  // a copy: the first LIKE key becomes a range on its prefix
  bool descending;
};

struct Search {
  SqlCursor* c;
  uint16_t origin;
  bool backward;
  bool includeCurrent;
  uint32_t start;  // E: the row current when the seek began
  std::vector<SeekKey> keys;
  std::string prefix;  // the LIKE key's fixed prefix
};

bool likeWithPrefix(const SqlSeekCondition& cond) {
  return cond.compareOp == kSeekLike && cond.value != nullptr && cond.value[0] != '%' && cond.value[0] != '_';
}

// The condition a sort key on this column takes, or null.
const SqlSeekCondition* keyCondition(const SqlColumn* col) {
  const SqlSeekCondition* taken = nullptr;
  bool like = false;
  for (uint16_t k = 0; k < col->seekCount; ++k) {
    const SqlSeekCondition& cond = sqlConditionsOf(col)[k];
    if (cond.exactCase == 0) continue;
    switch (cond.compareOp) {
      case kSeekEqual: return &cond;
      case kSeekLike:
        if (likeWithPrefix(cond)) taken = &cond, like = true;
        break;
      case kSeekLessEqual:
      case kSeekGreaterEqual:
        if (!like) taken = &cond;
        break;
      case kSeekLess:
      case kSeekGreater:
        if (taken == nullptr) taken = &cond;
        break;
      default: break;
    }
  }
  return taken;
}

void keysFromOrderBy(Search& s) {
  SqlOrderKeys order;
  sqlParseOrderBy(s.c, 0, &order);
  for (uint16_t j = 0; j < order.count && j < kSqlMaxSortKeys && order.columns[j] >= 0; ++j) {
    const auto column = static_cast<uint16_t>(order.columns[j]);
    const SqlSeekCondition* cond = keyCondition(s.c->columns[column]);
    if (cond == nullptr) break;
    s.keys.push_back({column, *cond, order.descending[j] != 0});
  }
  sqlFreeOrderKeys(s.c, &order);
}

// Keys by the conditions' key positions; bit 15 of directions is position 1 (1 descending).
void keysFromPositions(Search& s, uint16_t directions) {
  SeekKey at[kSqlMaxSortKeys];
  bool set[kSqlMaxSortKeys] = {};
  for (uint16_t i = 0; i < s.c->columnCount; ++i) {
    const SqlColumn* col = s.c->columns[i];
    for (uint16_t k = 0; k < col->seekCount; ++k) {
      const SqlSeekCondition& cond = sqlConditionsOf(col)[k];
      const uint16_t op = cond.compareOp;
      if (cond.exactCase == 0 || op == kSeekNotEqual || op > kSeekLike) continue;
      if (cond.keyPosition < 1 || cond.keyPosition > kSqlMaxSortKeys) continue;
      const uint16_t p = cond.keyPosition - 1;
      at[p] = {i, cond, (directions >> (15 - p) & 1) != 0};
      set[p] = true;
    }
  }
  for (uint16_t p = 0; p < kSqlMaxSortKeys && set[p]; ++p) s.keys.push_back(at[p]);
}

// The first LIKE key becomes a range on its prefix; a later LIKE key, a repeated column, and
// whatever follows a strict bound end the list.
void trimKeys(Search& s) {
  bool likeDone = false;
  for (size_t j = 0; j < s.keys.size(); ++j) {
    SeekKey& key = s.keys[j];
    const bool repeated = std::any_of(s.keys.begin(), s.keys.begin() + static_cast<std::ptrdiff_t>(j),
                                      [&](const SeekKey& k) { return k.column == key.column; });
    if (repeated || (key.cond.compareOp == kSeekLike && likeDone)) {
      s.keys.resize(j);
      return;
    }
    if (key.cond.compareOp == kSeekLike) {
      likeDone = true;
      const std::string pattern(key.cond.value != nullptr ? key.cond.value : "");
      const size_t wild = std::min<size_t>(pattern.find_first_of("%_"), kLikePrefixMax);
      s.prefix = pattern.substr(0, wild);
      if (s.prefix.empty()) {
        s.keys.resize(j);
        return;
      }
      key.cond.compareOp = s.prefix.size() == pattern.size() ? kSeekEqual : kSeekGreaterEqual;
      key.cond.value = s.prefix.data();
      key.cond.valueLength = static_cast<int32_t>(s.prefix.size());
    }
    if (key.cond.compareOp == kSeekLess || key.cond.compareOp == kSeekGreater) {
      s.keys.resize(j + 1);
      return;
    }
  }
}

// The step the current row's keys give: the deciding key is the first that is not equal, or the
// last key.
uint8_t keyStep(const Search& s) {
  size_t j = 0;
  int r = kSeekCmpEqual;
  for (; j < s.keys.size(); ++j) {
    const SeekKey& key = s.keys[j];
    const SqlColumn* col = s.c->columns[key.column];
    const int32_t length = col->length < 0 ? col->length : std::min<int32_t>(col->length, col->width);
    r = sqlCompareValues(col->type, col->data, length, key.cond.value, key.cond.valueLength);
    if (r != kSeekCmpEqual) break;
  }
  const SeekKey& key = s.keys[std::min(j, s.keys.size() - 1)];
  return kSteps[key.descending][s.backward][key.cond.compareOp][r];
}

// Moves to row n as a fetch would; true when the cursor stands there.
bool moveTo(SqlCursor* c, uint32_t n) {
  if (n == 0) return false;
  if (c->firstUnbound == kSqlNotBound) sqlBindColumns(c);
  if (c->nextRow == 1 && n != 1) sqlFetchRow(c, 1);
  sqlFetchRow(c, n);
  // A row behind a cursor that cannot read backwards is refused without a raise.
  if (sqlManager(c)->errorId == kSqlMsgNoBackwards) utlRaise(0);
  return c->currentRow == n;
}

// Rows 1 .. rowCount made known by reading to the end.
uint32_t lastRow(SqlCursor* c) {
  if (c->rowCount == kSqlRowUnknown) moveTo(c, kSqlRowUnknown);
  return c->rowCount;
}

void applyStep(uint8_t step, uint32_t row, int64_t& lo, int64_t& hi) {
  switch (step) {
    case kStepLoHere: lo = row; break;
    case kStepHiHere: hi = row; break;
    case kStepHiBelow: hi = static_cast<int64_t>(row) - 1; break;
    case kStepLoAbove: lo = static_cast<int64_t>(row) + 1; break;
    default: break;
  }
}

void chooseKeys(Search& s, uint32_t keyMode) {
  const auto mode = static_cast<uint16_t>(keyMode & 0xFFFF);
  const uint16_t directions = mode == kKeyModeDirected ? static_cast<uint16_t>(keyMode >> 16) : 0;
  const bool ordered = s.c->orderByText != nullptr;
  if (mode != kKeyModeOrdered && mode != kKeyModeDirected && !(mode == kKeyModeIfOrdered && ordered)) return;
  if (ordered) keysFromOrderBy(s);
  else keysFromPositions(s, directions);
  trimKeys(s);
}

// The bisection; lo and hi arrive as the bounds found so far and leave as the scan's start.
void bisect(Search& s, int64_t& lo, int64_t& hi) {
  SqlCursor* c = s.c;
  const bool originBack = s.origin == kSqlSeekCurrent && s.backward;
  if (!originBack && (!sqlLogOn(c) || hi > c->loggedRows)) hi = lastRow(c);
  const int64_t e = s.start;
  if (s.origin != kSqlSeekCurrent) lo = 1;
  else if (!s.backward) lo = s.includeCurrent ? e : e + 1;
  else {
    lo = 1;
    hi = s.includeCurrent ? e : e - 1;
  }
  int64_t last[2] = {-1, -1};
  for (int64_t mid = (lo + hi) / 2; hi >= lo && mid != last[0] && mid != last[1]; mid = (lo + hi) / 2) {
    if (!moveTo(c, static_cast<uint32_t>(mid))) break;
    applyStep(keyStep(s), static_cast<uint32_t>(mid), lo, hi);
    last[1] = last[0];
    last[0] = mid;
  }
}

// Tests rows from first on, one by one; true on a matching row.
bool scan(Search& s, int64_t first) {
  SqlCursor* c = s.c;
  int64_t end = s.backward ? 1 : -1;  // -1: the row count, read as the scan goes
  if (first < 1 || !moveTo(c, static_cast<uint32_t>(first))) return false;
  for (int64_t row = first;;) {
    if (sqlSeekRowMatches(c)) return true;
    if (!s.keys.empty()) {
      const uint8_t step = keyStep(s);
      if ((!s.backward && step == kStepHiBelow) || (s.backward && step == kStepLoAbove)) return false;
    }
    const int64_t limit = end >= 0 ? end : static_cast<int64_t>(c->rowCount);
    if (s.backward ? row <= limit : row >= limit) return false;
    row += s.backward ? -1 : 1;
    if (!moveTo(c, static_cast<uint32_t>(row))) return false;
  }
}

// Bounds before the bisection; false when the search must scan.
bool bounds(Search& s, int64_t& lo, int64_t& hi) {
  SqlCursor* c = s.c;
  const bool scrolls = sqlScrolls(c->conn);
  if (!sqlLogOn(c)) {
    hi = c->rowCount;
    return scrolls;
  }
  if (c->rowCount <= c->loggedRows) {
    hi = c->rowCount;
    return true;
  }
  if (c->loggedRows >= 1 && moveTo(c, c->loggedRows)) {
    const uint8_t step = keyStep(s);
    applyStep(step, c->loggedRows, lo, hi);
    if (step == kStepHiHere || step == kStepHiBelow) {
      hi = c->loggedRows;
      return true;
    }
  }
  if (scrolls || s.backward) {
    hi = !scrolls && s.origin == kSqlSeekCurrent ? s.start : c->rowCount;
    return true;
  }
  return false;
}

int64_t scanStart(Search& s, int64_t lo) {
  const int64_t e = s.start;
  if (s.origin == kSqlSeekFirst) return lo;
  if (s.origin == kSqlSeekLast) return lastRow(s.c);
  if (!s.backward) return std::max(lo, s.includeCurrent ? e : e + 1);
  return s.includeCurrent ? e : e - 1;
}

bool seek(Search& s, uint32_t keyMode) {
  if ((s.origin == kSqlSeekLast && !s.backward) || (s.origin == kSqlSeekFirst && s.backward)) return false;
  chooseKeys(s, keyMode);
  int64_t lo = 1;
  int64_t hi = 0;
  if (!s.keys.empty() && bounds(s, lo, hi)) {
    bisect(s, lo, hi);
    return scan(s, s.backward ? hi : lo);
  }
  return scan(s, scanStart(s, lo));
}

}  // namespace

ZB_EXPORT void SQLSEEK(SqlCursor* cursor, uint16_t origin, uint16_t direction, uint32_t keyMode,
                       uint16_t* status) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  Search s{cursor, origin, (direction & kSqlSeekBackward) != 0, (direction & kSqlSeekIncludeCurrent) != 0,
           cursor->currentRow, {}, {}};
  const bool found = sqlGuard(ctx, [&] {
    if (!seek(s, keyMode)) utlRaise(kSqlMsgNoSeekMatch);
  });
  if (status != nullptr) *status = found ? kSqlSeekFound : kSqlSeekNotFound;
  if (found || s.start == 0 || cursor->currentRow == s.start) return;
  // Back on the row the seek began on; a failure to get there is the error that counts.
  sqlGuard(ctx, [&] { moveTo(cursor, s.start); });
}
