// Seek conditions of a cursor's columns: adding and clearing them, comparing a column's value
// with a condition's, testing a row against all of them, and the sort keys of ORDER BY.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/cursor/sql_seek.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_match.h"
#include "zmutl01/foundation/utl_number.h"

namespace {

// A longer ORDER BY key is cut to this many characters before columnNamed looks it up.
constexpr uint32_t kOrderKeyTextMax = 255;
// Type 8 values are compared byte by byte over exactly this length; fits sends shorter ones to
// compareVarying.
constexpr uint16_t kDateTimeTextLength = 26;

// Gives 0, 1 or 2 rather than a signed result because callers use it as an index: sqlSeekTest
// shifts a mask by it, and the bisection in sql_seek.cpp picks a table entry with it. It also lets
// 2 - r reverse an order.
int sign(int v) { return v < 0 ? kSeekCmpLess : v > 0 ? kSeekCmpGreater : kSeekCmpEqual; }

// Blank-padded: past the common length, the longer value's first character that is not a blank
// decides by whether it sorts above or below the blank.
int compareBlankPadded(const char* a, uint32_t la, const char* b, uint32_t lb) {
  const uint32_t n = std::min(la, lb);
  const int common = utlMemCompareCollate(a, b, static_cast<uint16_t>(n));
  if (common != 0) return sign(common);
  const char* rest = la > lb ? a + n : b + n;
  const uint32_t restLength = la > lb ? la - n : lb - n;
  for (uint32_t i = 0; i < restLength; ++i) {
    if (rest[i] == ' ') continue;
    const bool above = static_cast<uint8_t>(rest[i]) > static_cast<uint8_t>(' ');
    // The character belongs to the longer value, so the answer flips with the side it is on. "AB!"
    // against "AB" is greater and "AB" against "AB!" is less, while a tab, which sorts below the
    // blank, makes "AB\t" less than "AB".
    return (la > lb) == above ? kSeekCmpGreater : kSeekCmpLess;
  }
  return kSeekCmpEqual;
}

// When the common part is equal the shorter value is less, so trailing blanks count here: "AB" is
// below "AB ", which compareBlankPadded calls equal.
int compareVarying(const char* a, uint32_t la, const char* b, uint32_t lb) {
  const int common = utlMemCompareCollate(a, b, static_cast<uint16_t>(std::min(la, lb)));
  if (common != 0) return sign(common);
  return la < lb ? kSeekCmpLess : la > lb ? kSeekCmpGreater : kSeekCmpEqual;
}

// Packed decimals of the column value's length: the sign nibble first, then the digits, whose
// order two negative values reverse. A shorter condition value reads as zero bytes behind it.
int comparePacked(const char* a, uint32_t la, const char* b, uint32_t lb) {
  // The sign is read from the last byte, so an empty column value must leave before back() is
  // called.
  if (la == 0) return kSeekCmpEqual;
  std::string x(a, la);
  std::string y(la, '\0');
  std::memcpy(y.data(), b, std::min(la, lb));
  const uint8_t sa = static_cast<uint8_t>(x.back()) & 0x0F;
  const uint8_t sb = static_cast<uint8_t>(y.back()) & 0x0F;
  // With different sign nibbles the digits do not matter: the column's value is less if its own
  // nibble is 0x0D, the negative sign, and greater otherwise.
  if (sa != sb) return sa == 0x0D ? kSeekCmpLess : kSeekCmpGreater;
  x.back() = static_cast<char>(x.back() & 0xF0);
  y.back() = static_cast<char>(y.back() & 0xF0);
  const int r = sign(std::memcmp(x.data(), y.data(), la));
  // For two negatives the larger digits are the smaller number: -123 (12 3D) against -124 (12 4D)
  // compares as less, 0, and becomes 2, greater. Equal stays 1.
  return sa == 0x0D ? 2 - r : r;
}

// The values are copied out with memcpy because the buffers need not be aligned for T. A float NaN
// is neither below nor above the other value, so it comes out as equal.
template <class T>
int compareNumber(const char* a, const char* b) {
  T x{};
  T y{};
  std::memcpy(&x, a, sizeof x);
  std::memcpy(&y, b, sizeof y);
  return x < y ? kSeekCmpLess : y < x ? kSeekCmpGreater : kSeekCmpEqual;
}

// Whether a fixed-width value has the bytes its type needs.
bool fits(uint16_t type, uint32_t la, uint32_t lb) {
  // Called for types 4 to 8 only, so the last arm is type 8. The check keeps the fixed-size copies
  // and the memcmp in sqlCompareValues from reading past a short value.
  const uint32_t need = type == 4 ? 4 : type == 5 ? 2 : type == 6 ? 4 : type == 7 ? 8 : kDateTimeTextLength;
  return la >= need && lb >= need;
}

// The value tested for a condition: the column's buffer, at most its width.
int32_t bufferLength(const SqlColumn* col) {
  // A negative length marks NULL and must pass through unchanged. keyStep in sql_seek.cpp limits
  // the length in the same way, so the bisection and the row test see the same value.
  if (col->length < 0) return col->length;
  return std::min<int32_t>(col->length, col->width);
}

// The operator is passed apart from the condition because sqlSeekRowMatches tests a kSeekOneOf
// condition as kSeekEqual.
bool meets(const SqlColumn* col, const SqlSeekCondition& cond, uint16_t op) {
  const int32_t length = bufferLength(col);
  if (cond.exactCase != 0 || length < 0) return sqlSeekTest(op, col->data, length, cond, col->type);
  // Only a copy is upper-cased, so the row's buffer keeps its data. The condition's value was
  // upper-cased once in addCondition, which makes both sides comparable.
  std::string upper(col->data, static_cast<size_t>(length));
  win::AnsiUpperBuff(upper.data(), static_cast<win::UINT>(upper.size()));
  return sqlSeekTest(op, upper.c_str(), length, cond, col->type);
}

// Appends one condition to the column's array. The value's copy belongs to the cursor's pool until
// SQLCLEARCONDITION frees it; a NULL or empty value has no copy and keeps the null pointer. The
// column's pointer and count change only once the memory is there.
void addCondition(SqlCursor* c, SqlColumn* col, const SqlSeekCondition& cond, const char* value) {
  SqlSeekCondition added = cond;
  if (cond.valueLength > 0) {
    // The copy keeps the low 16 bits of the length; the condition's length is what was kept.
    const auto n = static_cast<uint16_t>(cond.valueLength & 0xFFFF);
    added.value = sqlPoolCopyN(c->pool, value, n, kSqlMsgNoMemory);
    added.valueLength = n;
    if (cond.exactCase == 0) win::AnsiUpperBuff(added.value, n);
  }
  const uint32_t size = (col->seekCount + 1u) * sizeof(SqlSeekCondition);
  void* array = col->seekConds;
  if (array == nullptr) array = MEMALLOC(c->pool, size);
  else if (MEMRESIZE(c->pool, &array, size) == 0) array = nullptr;
  if (array == nullptr) {
    // Nothing else refers to the copy yet, so it has to be freed before the raise leaves this
    // function.
    MEMFREE(c->pool, added.value);
    utlRaise(kSqlMsgNoMemory);
  }
  col->seekConds = array;
  // Growing the array may have moved it, so pointers taken earlier from sqlConditionsOf do not
  // outlast this call.
  sqlConditionsOf(col)[col->seekCount++] = added;
}

// Text that starts with a digit is a column position counted from 1: "2" gives index 1, and "0" or
// a number above the column count gives -1. Other text must equal a column's name exactly, case
// included, and the first such column wins.
int16_t columnNamed(const SqlCursor* c, const std::string& text) {
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    const uint32_t n = utlParseULongQuiet(text.c_str());
    return n >= 1 && n <= c->columnCount ? static_cast<int16_t>(n - 1) : int16_t{-1};
  }
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    const char* name = c->columns[i]->name;
    if (name != nullptr && text == name) return static_cast<int16_t>(i);
  }
  return -1;
}

// Makes room for one element past count. The caller's pointer is replaced only on success, so
// after a raise it still holds the earlier pointer.
template <class T>
void growArray(SqlCursor* c, T*& array, uint16_t count) {
  const uint32_t size = (count + 1u) * sizeof(T);
  void* p = array;
  if (p == nullptr) p = MEMALLOC(c->pool, size);
  else if (MEMRESIZE(c->pool, &p, size) == 0) p = nullptr;
  if (p == nullptr) utlRaise(kSqlMsgNoMemory);
  array = static_cast<T*>(p);
}

// The arrays run in parallel, and count goes up only after the new slot is filled in each. If
// growing one fails, the text copy is not yet in the arrays and is freed by itself, then the keys
// gathered so far are freed and the error is raised again.
void appendKey(SqlCursor* c, uint16_t keepTexts, SqlOrderKeys* keys, const std::string& text,
               uint16_t descending, bool named = true) {
  char* kept = keepTexts != 0 ? sqlPoolCopy(c->pool, text.c_str(), kSqlMsgNoMemory) : nullptr;
  if (utlCatch([&] {
        if (keepTexts != 0) growArray(c, keys->texts, keys->count);
        growArray(c, keys->columns, keys->count);
        growArray(c, keys->descending, keys->count);
      })) {
    MEMFREE(c->pool, kept);
    sqlFreeOrderKeys(c, keys);
    utlReRaise();
  }
  if (keepTexts != 0) keys->texts[keys->count] = kept;
  // An index of -1 ends the key list in keysFromOrderBy, since rows cannot be bisected on a key
  // that is no column.
  keys->columns[keys->count] = named ? columnNamed(c, text) : int16_t{-1};
  keys->descending[keys->count] = descending;
  ++keys->count;
}

}  // namespace

int sqlCompareValues(uint16_t type, const char* a, int32_t la, const char* b, int32_t lb) {
  // NULL sorts below every value and equals another NULL. The operators follow this order: a NULL
  // column meets "less than 5", and meets "equal" when the condition is NULL too.
  if (la < 0 || lb < 0) {
    if (la < 0 && lb < 0) return kSeekCmpEqual;
    return la < 0 ? kSeekCmpLess : kSeekCmpGreater;
  }
  if (a == nullptr) a = "";
  if (b == nullptr) b = "";
  const auto ua = static_cast<uint32_t>(la);
  const auto ub = static_cast<uint32_t>(lb);
  switch (type) {
    case 1: return compareBlankPadded(a, ua, b, ub);
    case 3: return comparePacked(a, ua, b, ub);
    case 4: case 5: case 6: case 7: case 8:
      // A value too short for its type is compared as plain bytes instead.
      if (!fits(type, ua, ub)) return compareVarying(a, ua, b, ub);
      if (type == 4) return compareNumber<int32_t>(a, b);
      if (type == 5) return compareNumber<int16_t>(a, b);
      if (type == 6) return compareNumber<float>(a, b);
      if (type == 8) return sign(std::memcmp(a, b, kDateTimeTextLength));
      {
        double x = 0;
        double y = 0;
        std::memcpy(&x, a, sizeof x);
        std::memcpy(&y, b, sizeof y);
        return sign(utlCompareDouble(&x, &y));
      }
    default: return compareVarying(a, ua, b, ub);
  }
}

bool sqlSeekTest(uint16_t op, const char* value, int32_t length, const SqlSeekCondition& cond,
                 uint16_t type) {
  if (op == kSeekLike || op == kSeekNotLike) {
    // NULL is matched as an empty string, and NOT LIKE is the plain reverse of LIKE for it as
    // well. The column's type plays no part in a pattern match.
    const std::string text = length > 0 ? std::string(value, static_cast<size_t>(length)) : std::string();
    const bool match = utlWildcardMatch(text.c_str(), cond.value != nullptr ? cond.value : "", '%', '_') != 0;
    return op == kSeekLike ? match : !match;
  }
  // Bit r of each mask: the operator holds for comparison result r (less, equal, greater).
  static constexpr uint8_t kHolds[] = {0b001, 0b011, 0b100, 0b110, 0b010, 0b101};
  if (op >= sizeof kHolds) return false;
  const int r = sqlCompareValues(type, value, length, cond.value, cond.valueLength);
  // For kSeekGreaterEqual the mask is 0b110: result 2 (greater) shifts it to 1 and holds, result 0
  // (less) leaves the low bit 0 and fails.
  return (kHolds[op] >> r & 1) != 0;
}

// Conditions are joined by AND, except that the kSeekOneOf conditions of one column are
// alternatives. With "one of 3, 5" and "less than 5" on a column, 3 matches and 5 does not. A
// cursor without conditions matches on any row.
bool sqlSeekRowMatches(SqlCursor* c) {
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    const SqlColumn* col = c->columns[i];
    bool anyOf = false;
    bool oneOfMet = false;
    for (uint16_t k = 0; k < col->seekCount; ++k) {
      const SqlSeekCondition& cond = sqlConditionsOf(col)[k];
      if (cond.compareOp == kSeekOneOf) {
        anyOf = true;
        if (!oneOfMet) oneOfMet = meets(col, cond, kSeekEqual);
        continue;
      }
      if (!meets(col, cond, cond.compareOp)) return false;
    }
    // Decided after the loop, because a later alternative may still be met.
    if (anyOf && !oneOfMet) return false;
  }
  return true;
}

// Tokens are joined without blanks until a comma outside parentheses closes the key. "T.ID DESC,
// 3" gives "T.ID" descending and then "3" ascending, which is column index 2. The old contents of
// keys are overwritten, not freed, so it must not own arrays on entry.
void sqlParseOrderBy(SqlCursor* c, uint16_t keepTexts, SqlOrderKeys* keys) {
  *keys = SqlOrderKeys{};
  if (c->orderByText == nullptr) return;
  const char* position = c->orderByText;
  std::string text;
  uint16_t descending = 0;
  int depth = 0;
  for (;;) {
    TokenBuffer token;
    const uint16_t rc =
        tokNextToken(token, &position, kTokModeSqlName | kTokKeepCaseFlag | kTokReturnErrorsFlag);
    // A token the tokenizer cannot pass ends the text: the key it stands in names no column.
    if (rc != 0) return appendKey(c, keepTexts, keys, text, descending, false);
    const bool end = token[0] == '\0';
    if (end || (token[0] == ',' && token[1] == '\0' && depth == 0)) {
      if (!text.empty()) appendKey(c, keepTexts, keys, text, descending);
      if (end) return;
      text.clear();
      descending = 0;
      depth = 0;
      continue;
    }
    if (std::strcmp(token, "DESC") == 0 || std::strcmp(token, "ASC") == 0) {
      descending = token[0] == 'D' ? 1 : 0;
      continue;
    }
    // The depth keeps the comma in "F(A,B)" inside the key instead of splitting it in two.
    if (token[0] == '(' && token[1] == '\0') ++depth;
    if (token[0] == ')' && token[1] == '\0') --depth;
    // What does not fit in the key's text is dropped.
    const size_t room = kOrderKeyTextMax - std::min<size_t>(text.size(), kOrderKeyTextMax);
    // With 250 characters held, a token of 10 adds its first 5. Parentheses were counted before
    // this, so the end of an overlong key is still found.
    text.append(token, std::min(std::strlen(token), room));
  }
}

// Also runs from appendKey's failure path, where texts may have one slot more than count; that
// slot is not filled yet and is left alone.
void sqlFreeOrderKeys(SqlCursor* c, SqlOrderKeys* keys) {
  if (keys->texts != nullptr) {
    for (uint16_t i = 0; i < keys->count; ++i) MEMFREE(c->pool, keys->texts[i]);
  }
  MEMFREE(c->pool, keys->texts);
  MEMFREE(c->pool, keys->columns);
  MEMFREE(c->pool, keys->descending);
  *keys = SqlOrderKeys{};
}

// Each call adds a condition and replaces none. Raises stop at sqlGuard, as this function is
// noexcept.
ZB_EXPORT void SQLSETCONDITION(SqlCursor* cursor, uint16_t column, uint16_t op, const char* value,
                               int32_t length, uint16_t keyPosition, uint16_t exactCase) noexcept {
  if (cursor == nullptr) return;
  CmgContext* ctx = sqlManager(cursor);
  CMGCLEARERROR(ctx);
  sqlGuard(ctx, [&] {
    if (column >= cursor->columnCount) utlRaise(kSqlMsgFieldTooLarge);
    SqlColumn* col = cursor->columns[column];
    if (exactCase == 0 && length > 0 && col->type != 1 && col->type != 2) utlRaise(kSqlMsgCaseOnNonChar);
    // No value bytes stand for NULL whatever the length says.
    const SqlSeekCondition cond{op, nullptr, value == nullptr ? -1 : length, keyPosition, exactCase};
    addCondition(cursor, col, cond, value);
  });
}

ZB_EXPORT void SQLCLEARCONDITION(SqlCursor* cursor) noexcept {
  if (cursor == nullptr) return;
  CMGCLEARERROR(sqlManager(cursor));
  for (uint16_t i = 0; i < cursor->columnCount; ++i) {
    SqlColumn* col = cursor->columns[i];
    // The values go first because their pointers live in the array freed next.
    for (uint16_t k = 0; k < col->seekCount; ++k) MEMFREE(cursor->pool, sqlConditionsOf(col)[k].value);
    MEMFREE(cursor->pool, col->seekConds);
    col->seekConds = nullptr;
    col->seekCount = 0;
  }
}
