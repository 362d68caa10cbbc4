// Index ranges of a scan: choosing the tag, building the bounds, collecting (see sel_range.h).
#include "zbdbf01/sql/select/sel_range.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zbdbf01/expr/expr_code.h"
#include "zbdbf01/index/idx_expr_engine.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_lock.h"
#include "zbdbf01/index/idx_range.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_join_hash.h"
#include "zbdbf01/sql/select/sel_range_where.h"
#include "zbdbf01/sql/txn/txn_pending_keys.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/storage/dbf_use.h"
#include "zmutl01/foundation/utl_collate.h"

// The range's types have linkage, as the range itself has (it is declared in a header).
enum class RangeMode : uint8_t { kAll, kRowNumbers, kList, kHash };

// One part of a key in the order the bounds are built: what the WHERE says of it and, for a
// plain character field, its width (an equality on it is padded to the width).
struct RangePart {
  SelPartTerms terms;
  uint16_t width;
  bool caseFolded;  // the part applies UPPER or LOWER
};

struct IdxRange {
  RangeMode mode = RangeMode::kAll;
  std::vector<RangePart> parts;     // kRowNumbers: the row number; kList: the tag's key parts
  std::vector<uint32_t> records;    // kList: the record numbers, in key order
  size_t next = 0;
  uint32_t rowLimit = UINT32_MAX;   // kRowNumbers: the last record
  uint32_t readerLock = 0;          // the reader slot byte held while the list is read, 0 = none
  IdxFile* lockedFile = nullptr;    // ... of this file and tag
  uint16_t lockedTag = 0;
  std::unique_ptr<SelJoinHash> hash;  // kHash: the records list the probe's candidates
  bool scanAll = false;               // kHash: this probe reads every record
};

namespace {

constexpr size_t kValueRoom = 2048;

// The value of a bound's code now: its bytes, none for NULL or an undecided value.
std::optional<std::string> evaluate(DbfStatement* statement, const SelKeyTerm& term) {
  uint8_t out[kValueRoom];
  const int16_t n = selEvaluate(statement, term.value.data(), out);
  if (n <= 0) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

double asNumber(const std::string& value) {
  double v = 0;
  std::memcpy(&v, value.data(), sizeof v);
  return v;
}

// --- choosing a tag ---------------------------------------------------------------------------

// The width of a key part's text where its form fixes it: a character field, DTOS of a date
// field, either under UPPER or LOWER; 0 when unknown.
uint16_t partWidth(const DbfTableUse* use, std::span<const uint8_t> part) {
  while (!part.empty() && (part.back() == EXOP_UPPER || part.back() == EXOP_LOWER)) part = part.first(part.size() - 1);
  const bool dtos = part.size() == 6 && part[5] == EXOP_DTOS;
  if ((part.size() != 5 && !dtos) || part[0] != EXOP_FIELD) return 0;
  const uint16_t field = exprWord(part.data() + 3);
  if (field >= use->table->fieldCount) return 0;
  const DbfField& f = use->table->fields[field];
  if (dtos) return f.type == 'D' ? 8 : 0;
  return f.type == 'C' ? f.width : 0;
}

// Instructions whose result is NULL whenever an operand is NULL.
bool keepsNull(uint8_t op) {
  switch (op) {
    case EXOP_DATE: case EXOP_NUMBER: case EXOP_STRING: case EXOP_LOGICAL: case EXOP_FIELD:
    case EXOP_NEG: case EXOP_MOD: case EXOP_POWER: case EXOP_ADD: case EXOP_SUB: case EXOP_MUL:
    case EXOP_DIV: case EXOP_RTRIM: case EXOP_LTRIM: case EXOP_UPPER: case EXOP_LOWER: case EXOP_SUBSTR:
    case EXOP_LEFT: case EXOP_RIGHT: case EXOP_LEN: case EXOP_MONTH: case EXOP_DAY: case EXOP_YEAR:
    case EXOP_DTOC: case EXOP_CTOD: case EXOP_STR: case EXOP_DTOS: case EXOP_VAL:
      return true;
    default:
      return false;
  }
}

bool casesFolded(std::span<const uint8_t> part) {
  for (const uint8_t* p = part.data(); p != nullptr && p < part.data() + part.size(); p = exprNextOp(part, p)) {
    if (*p == EXOP_UPPER || *p == EXOP_LOWER) return true;
  }
  return false;
}

// Keys are built with blank fields as blanks, zeros and null dates, while an ANSI condition reads
// blank dates, numbers and logicals as NULL. Where the part passes a NULL on, such a row's value
// is NULL and no comparison keeps it; where it does not (a concatenation reads NULL as empty), the
// row's value differs from its key and a range on the part could drop it.
bool boundsEveryRow(const DbfStatement* statement, const DbfTableUse* use, std::span<const uint8_t> part) {
  if (!(statement->flags & kStmtAnsiSql)) return true;
  bool nullable = false, absorbing = false;
  for (const uint8_t* p = part.data(); p != nullptr && p < part.data() + part.size(); p = exprNextOp(part, p)) {
    if (*p == EXOP_FIELD) {
      const uint16_t field = exprWord(p + 3);
      nullable = nullable || field >= use->table->fieldCount || use->table->fields[field].type != 'C';
    }
    absorbing = absorbing || !keepsNull(*p);
  }
  return !(nullable && absorbing);
}

// The key's code with its fields naming the use at its place in the FROM list.
std::vector<uint8_t> keyCodeFor(const IdxTag& tag, uint16_t position) {
  const std::span<const uint8_t> code = idxKeyCodeBytes(tag.keyCode);
  std::vector<uint8_t> copy(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(exprCodeLength(code)));
  const std::span<const uint8_t> view(copy);
  for (const uint8_t* p = view.data(); p != nullptr && *p != EXOP_END; p = exprNextOp(view, p)) {
    if (*p == EXOP_FIELD) {
      copy[static_cast<size_t>(p - view.data()) + 1] = static_cast<uint8_t>(position);
      copy[static_cast<size_t>(p - view.data()) + 2] = static_cast<uint8_t>(position >> 8);
    }
  }
  return copy;
}

// The parts of a tag's key the WHERE bounds: the whole key, or the leading parts of a key of
// concatenated pieces (an ANSI equality on a whole field lets the next piece narrow further).
std::vector<RangePart> tagPlan(const DbfStatement* statement, const DbfTableUse* use,
                               const SelWhereTerms& where, const IdxTag& tag) {
  const std::vector<uint8_t> code = keyCodeFor(tag, selUsePosition(statement, use));
  if (code.empty()) return {};
  const std::span<const uint8_t> whole(code.data(), code.size() - 1);
  if (boundsEveryRow(statement, use, whole)) {
    if (SelPartTerms t = where.find(whole); t.any()) return {{t, partWidth(use, whole), casesFolded(whole)}};
  }
  const std::vector<std::span<const uint8_t>> pieces = selConcatParts(code);
  std::vector<RangePart> plan;
  const bool ansi = (statement->flags & kStmtAnsiSql) != 0;
  for (size_t i = 0; pieces.size() > 1 && i < pieces.size(); ++i) {
    SelPartTerms t = where.find(pieces[i]);
    if (!t.any() || !boundsEveryRow(statement, use, pieces[i])) break;
    const uint16_t width = partWidth(use, pieces[i]);
    // A bound longer than its piece would run into the next one: only a known width cuts it.
    if (width == 0 && i + 1 < pieces.size()) break;
    const bool exact = ansi && width > 0 && t.lower && t.lower->op == EXOP_EQ;
    plan.push_back({std::move(t), width, casesFolded(pieces[i])});
    if (!exact) break;
  }
  return plan;
}

// How much a plan bounds: one for a start, one for an end.
int planScore(const std::vector<RangePart>& plan) {
  if (plan.empty()) return 0;
  if (plan.size() > 1) return 2;
  return (plan[0].terms.lower ? 1 : 0) + (plan[0].terms.upper ? 1 : 0);
}

bool tagUsable(const IdxFile* f, const IdxTag& tag) {
  if (tag.keyCode == nullptr || (tag.tagFlags & kTagUnique)) return false;
  if (&idxKeyEngine() != idxExprKeyEngine()) return false;  // a foreign engine's code
  if (std::strchr("CNFD", tag.keyType) == nullptr) return false;
  // NTX numbers and dates are stored as text, and DESCEND( ) keys negated: bounds would need
  // their forms, so only plain character keys are used.
  return idxKind(f) != idx::Kind::kNtx || (tag.keyType == 'C' && !(tag.tagFlags & kTagDescending));
}

void chooseTag(const DbfStatement* statement, DbfTableUse* use, const SelWhereTerms& where, IdxRange& range) {
  IdxFile* bestFile = nullptr;
  uint16_t bestTag = 0;
  int bestScore = 0;
  for (IdxFile* f = use->table->indexes; f != nullptr && bestScore < 2; f = f->next) {
    if (!(f->useMask & use->useBit)) continue;
    for (uint16_t t = 0; t < f->tagCount && bestScore < 2; ++t) {
      if (use->index != nullptr && (f != use->index || t != use->indexTag)) continue;
      if (!tagUsable(f, f->tags[t])) continue;
      std::vector<RangePart> plan = tagPlan(statement, use, where, f->tags[t]);
      if (planScore(plan) <= bestScore) continue;
      bestScore = planScore(plan);
      bestFile = f;
      bestTag = t;
      range.parts = std::move(plan);
    }
  }
  if (bestFile != nullptr && use->index == nullptr) {
    idxSetControlling(use, bestFile, bestTag);
    use->indexChosen = 1;
  }
  if (use->index != nullptr) range.mode = RangeMode::kList;
}

void analyse(const DbfStatement* statement, DbfTableUse* use, IdxRange& range) {
  const SelWhereTerms where(statement, use);
  if (use->index == nullptr) {
    const uint16_t position = selUsePosition(statement, use);
    const uint8_t rowNumber[] = {EXOP_ROWID, static_cast<uint8_t>(position), static_cast<uint8_t>(position >> 8)};
    if (SelPartTerms t = where.find(rowNumber); t.any()) {
      range.mode = RangeMode::kRowNumbers;
      range.parts.push_back({std::move(t), 0, false});
      return;
    }
  }
  chooseTag(statement, use, where, range);
  if (range.mode == RangeMode::kAll && range.parts.empty()) {
    range.hash = SelJoinHash::plan(statement, use);
    if (range.hash != nullptr) range.mode = RangeMode::kHash;
  }
}

// --- bounds -----------------------------------------------------------------------------------

// Whether a bound on a part holds for its keys. A key's UPPER and LOWER change only the letters
// a-z where a condition's may change accented letters too (under ANSI compatibility): the two
// forms of a text order alike against a text of plain ASCII in byte order, and no further.
bool boundHolds(const RangePart& part, const std::string& text) {
  if (!part.caseFolded) return true;
  if (utlCollationIsNational()) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The text a character bound gives: the value, or a LIKE pattern up to its first wildcard; none
// where it cannot bound the part's keys.
std::optional<std::string> textBound(DbfStatement* statement, const RangePart& part,
                                     const std::optional<SelKeyTerm>& term) {
  if (!term) return std::nullopt;
  std::optional<std::string> v = evaluate(statement, *term);
  if (v && term->op == EXOP_LIKE) v->resize(std::min(v->size(), v->find_first_of("%_")));
  if (v && (v->empty() || !boundHolds(part, *v))) return std::nullopt;
  return v;
}

// A whole key for a bound: the text in stored form, the rest filled with the given byte.
std::vector<uint8_t> textKey(DbfTableUse* use, const std::string& text, const IdxTag& tag, uint8_t fill) {
  std::vector<uint8_t> key(std::max<size_t>(tag.keyLength, text.size()) + 1);
  std::memcpy(key.data(), text.data(), text.size());
  const auto n = static_cast<uint16_t>(std::min<size_t>(text.size(), tag.keyLength));
  idxBuildKey(use, key.data(), n, 'C', tag.keyLength);
  std::fill(key.begin() + n, key.begin() + tag.keyLength, fill);
  key.resize(tag.keyLength);
  return key;
}

struct BuiltBounds {
  std::optional<std::vector<uint8_t>> low, high;  // in ascending terms
};

BuiltBounds characterBounds(DbfStatement* statement, DbfTableUse* use, const IdxRange& range, const IdxTag& tag) {
  std::string prefix;
  std::optional<std::string> low, high;
  for (size_t i = 0; i < range.parts.size(); ++i) {
    const RangePart& part = range.parts[i];
    if (i + 1 < range.parts.size()) {  // an ANSI equality on a whole field: padded, then the next
      std::optional<std::string> v = textBound(statement, part, part.terms.lower);
      if (!v) break;
      v->resize(part.width, ' ');
      prefix += *v;
      continue;
    }
    // Cut to the part's width: a shorter bound takes in every key the longer one would.
    const auto cut = [&part](std::string v) { return part.width > 0 && v.size() > part.width ? v.substr(0, part.width) : v; };
    if (auto v = textBound(statement, part, part.terms.lower)) low = prefix + cut(*v);
    if (auto v = textBound(statement, part, part.terms.upper)) high = prefix + cut(*v);
  }
  if (!low && !prefix.empty()) low = prefix;
  if (!high && !prefix.empty()) high = prefix;
  // A lower bound orders before every key beginning with its text, an upper one after them all.
  BuiltBounds b;
  if (low) b.low = textKey(use, *low, tag, 0x00);
  if (high) b.high = textKey(use, *high, tag, idx::highestTextByte());
  return b;
}

// A number or date bound; a key that is a double is moved outwards by 16 units in the last
// place: keys stored from decimal text by other readings of it (in groups of digits) may lie that
// far from the nearest double the condition compares.
std::optional<std::vector<uint8_t>> valueKey(DbfStatement* statement, DbfTableUse* use,
                                             const std::optional<SelKeyTerm>& term, const IdxTag& tag,
                                             bool upper) {
  if (!term || term->op == EXOP_LIKE) return std::nullopt;
  const std::optional<std::string> v = evaluate(statement, *term);
  if (!v || v->size() != sizeof(double) || std::isnan(asNumber(*v))) return std::nullopt;
  double bound = asNumber(*v);
  const bool doubleForm = tag.keyType != 'N';  // MDX numbers keep 15 decimal digits instead
  for (int i = 0; doubleForm && i < 16 && std::isfinite(bound); ++i) {
    bound = std::nextafter(bound, upper ? HUGE_VAL : -HUGE_VAL);
  }
  std::vector<uint8_t> key(std::max<size_t>(tag.keyLength, idx::kMdxNumberLength));
  std::memcpy(key.data(), &bound, sizeof bound);
  idxBuildKey(use, key.data(), sizeof(double), tag.keyType, tag.keyLength);
  key.resize(tag.keyLength);
  return key;
}

void collect(DbfStatement* statement, DbfTableUse* use, IdxRange& range) {
  const IdxTag& tag = idxControllingTag(use);
  BuiltBounds b;
  if (!range.parts.empty() && tag.keyType == 'C') {
    b = characterBounds(statement, use, range, tag);
  } else if (!range.parts.empty()) {
    b.low = valueKey(statement, use, range.parts[0].terms.lower, tag, false);
    b.high = valueKey(statement, use, range.parts[0].terms.upper, tag, true);
  }
  const bool descending = (tag.tagFlags & kTagDescending) != 0;
  std::optional<std::vector<uint8_t>>& first = descending ? b.high : b.low;
  std::optional<std::vector<uint8_t>>& last = descending ? b.low : b.high;
  IdxRangeBounds bounds;
  if (first) bounds.start = *first;
  if (last) bounds.stop = *last;
  range.records.clear();
  range.next = 0;
  if (use->table->pending == nullptr) {
    idxCollectRange(use, bounds, range.records);
    return;
  }
  // Inside a transaction the tags hold the old keys of the rows it changed: its pending index
  // gives their new ones. Where it cannot, every record is a candidate, in file order.
  if (dbfLogCollectRange(use, bounds, range.records)) return;
  range.records.clear();
  const uint32_t count = dbfReadCount(use);
  for (uint32_t r = 1; r <= count; ++r) range.records.push_back(r);
}

// A row-number range: the scan starts after the record before the lower bound and ends at the
// upper one.
void rowNumbers(DbfStatement* statement, DbfTableUse* use, IdxRange& range) {
  const SelPartTerms& t = range.parts[0].terms;
  range.rowLimit = UINT32_MAX;
  if (t.lower) {
    if (const auto v = evaluate(statement, *t.lower); v && v->size() == sizeof(double)) {
      const double n = std::ceil(asNumber(*v));
      use->scanPos = n <= 1 ? 0 : (n > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(n) - 1);
    }
  }
  if (t.upper) {
    if (const auto v = evaluate(statement, *t.upper); v && v->size() == sizeof(double)) {
      const double m = std::floor(asNumber(*v));
      range.rowLimit = m < 0 ? 0 : (m >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(m));
    }
  }
}

// Under RECORD locking a reader slot keeps other writers out of the tag from the collecting until
// the scan has read the records; taking it re-reads the root another writer may have moved.
uint16_t lockReader(const DbfStatement* statement, DbfTableUse* use, IdxRange& range) {
  if (!(use->stateFlags & kStateRecordLocking) || range.readerLock != 0) return 0;
  range.readerLock = idxLockReader(use);
  if (range.readerLock == 0) return 0;
  range.lockedFile = use->index;
  range.lockedTag = use->indexTag;
  return use == statement->tableUses ? kRangeLocked : kRangeLocked | kRangeLockedInner;
}

void unlockReader(IdxRange& range) {
  if (range.readerLock == 0) return;
  const uint32_t slot = range.readerLock;
  range.readerLock = 0;
  idxReleaseReader(range.lockedFile, range.lockedTag, slot);
}

}  // namespace

uint16_t selRangeSetup(DbfStatement* statement, DbfTableUse* use) {
  use->scanPos = 0;
  if (use->range == nullptr) {
    auto range = std::make_unique<IdxRange>();
    analyse(statement, use, *range);
    use->range = range.release();
  }
  uint16_t locks = 0;
  try {
    IdxRange& range = *use->range;
    if (range.mode == RangeMode::kRowNumbers) rowNumbers(statement, use, range);
    if (range.mode == RangeMode::kList) {
      locks = lockReader(statement, use, range);
      collect(statement, use, range);
    }
    if (range.mode == RangeMode::kHash) {
      range.scanAll = !range.hash->probe(statement, use, range.records);
      range.next = 0;
    }
  } catch (...) {
    selRangeUnlock(statement);
    selRangeFree(use);
    throw;
  }
  return locks;
}

bool selRangeNext(DbfTableUse* use, uint32_t* record) {
  IdxRange& range = *use->range;
  if (range.mode == RangeMode::kList || (range.mode == RangeMode::kHash && !range.scanAll)) {
    if (range.next >= range.records.size()) return false;
    *record = range.records[range.next++];
    ++use->scanPos;
    return true;
  }
  if (use->scanPos == UINT32_MAX) return false;
  *record = ++use->scanPos;
  const uint32_t limit = range.mode == RangeMode::kRowNumbers ? range.rowLimit : UINT32_MAX;
  return *record <= limit && (use->recordLimit == 0 || *record <= use->recordLimit);
}

void selRangeRestart(DbfStatement* statement) {
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    if (use->range != nullptr && use->range->hash != nullptr) use->range->hash->restart();
  }
}

bool selRangeInFileOrder(const DbfTableUse* use) {
  return use->range == nullptr || use->range->mode == RangeMode::kAll || use->range->mode == RangeMode::kRowNumbers;
}

uint32_t selRangeRowLimit(const DbfTableUse* use) {
  return use->range != nullptr && use->range->mode == RangeMode::kRowNumbers ? use->range->rowLimit : UINT32_MAX;
}

bool selRangeRead(DbfTableUse* use, uint32_t record) {
  const IdxRange* range = use->range;
  return range != nullptr && range->mode == RangeMode::kHash && range->hash->visit(use, record);
}

uint32_t selRangeUnmatchedRun(DbfStatement* statement, DbfTableUse* use, const uint8_t* records, uint32_t first,
                              uint32_t count) {
  const DbfTableUse* next = use->next;
  if (next == nullptr || next->range == nullptr || next->range->mode != RangeMode::kHash) return 0;
  return next->range->hash->unmatchedRun(statement, next, use, records, first, count);
}

void selRangeUnlock(DbfStatement* statement) {
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    if (use->range != nullptr) unlockReader(*use->range);
  }
}

void selRangeFree(DbfTableUse* use) {
  if (use->range == nullptr) return;
  std::unique_ptr<IdxRange> range(use->range);
  use->range = nullptr;
  unlockReader(*range);
}
