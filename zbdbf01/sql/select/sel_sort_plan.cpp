// The sort records of one materialisation (see sel_sort_plan.h).
#include "zbdbf01/sql/select/sel_sort_plan.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zbdbf01/sql/select/sel_eval.h"
#include "zbdbf01/sql/select/sel_messages.h"
#include "zbdbf01/sql/select/sel_position.h"
#include "zbdbf01/sql/select/sel_state.h"
#include "zbdbf01/storage/dbf_bytes.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_collate.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Builds fixed-width sort records by compiling the keys of a statement into one code program that
// writes a whole record per evaluation, beside a key block that says how to compare it. The
// constructor compiles the clause keys, completeLayout() appends the rest, and fill() then writes
// one record per row, whose tail setRecordNumbers() later reads back. code_, width_ and keys_
// advance together: each new part starts at width_ and moves it on. completeLayout() therefore has
// to run before carryRecords(), compileFor() or fill().
constexpr size_t kFieldCodeSize = 5;  // EXOP_FIELD, use, field

// Code beyond this leaves too little room for another key (a key item may need 512 bytes).
constexpr size_t kKeyCodeLimit = 1528;

uint16_t segmentWidth(char type, uint16_t length) {
  switch (type) {
    case 'N':
    case 'F':
    case 'D': return 8;
    case 'L': return 1;
    default: return std::min<uint16_t>(length, kMaxString);
  }
}

// Text needs the collating compare only under a national collation; in other cases keys are
// ordered by their bytes.
SelCompareFn textCompare(char type) {
  const bool text = type == 'C' || type == 'M' || type == 'A';
  return text && utlCollationIsNational() ? utlMemCompareCollate : utlMemCompare;
}

struct Direction {
  bool descending = false;
  bool more = false;  // a comma: another key follows
};

// The words after a key: DESC or ASC, then "," or the end; 3906 for anything else.
Direction readDirection(const char** text) {
  TokenBuffer token;
  tokNextToken(token, text, kTokModeSql);
  Direction d;
  if (utlStrCmpI(token, "DESC") == 0 || utlStrCmpI(token, "ASC") == 0) {
    // The token is known to be DESC or ASC here, so its first letter decides.
    d.descending = token[0] == 'D' || token[0] == 'd';
    tokNextToken(token, text, kTokModeSql);
  }
  if (token[0] != 0 && std::strcmp(token, ",") != 0) utlRaiseError(kMsgOrderBySyntax, token);
  d.more = token[0] != 0;
  return d;
}

}  // namespace

SelSortPlan::SelSortPlan(DbfStatement* statement, bool grouping)
    : statement_(statement),
      grouping_(grouping),
      union_((statement->flags & kStmtUnionResult) != 0 && !grouping) {
  const char* text = grouping ? statement->groupText : statement->orderText;
  compileClause(statement, text);
}

uint16_t SelSortPlan::segment(DbfStatement* part, const char** text, uint16_t flags, char* type,
                              uint16_t* length) {
  if (code_.size() > kKeyCodeLimit) utlRaise(kMsgStringTooLong);
  const size_t codeStart = code_.size();
  exprCompile(selContext(part), text, code_, type, length, kExprSqlDialect, flags);
  // Segments follow one another in a single program, so an end byte left here would stop
  // evaluation after the first key.
  code_.truncate(code_.size() - 1);  // the end byte gives way to the key segment
  // The range is taken before EXOP_ROUND15 and EXOP_KEYSEG are appended, so clauseKeyCodes()
  // returns the bare key expression that the prepare-time checks can match against column code.
  lastKeyCode_ = {codeStart, code_.size()};
  // Where keys decide which values are one (DISTINCT, UNION, groups), a computed number is one
  // value with every number that prints alike: its key holds it at 15 significant digits. A field
  // keeps its own digits.
  const bool valuesMeet = grouping_ || union_ || (statement_->flags & kStmtDistinct);
  const bool field = code_.size() - codeStart == kFieldCodeSize && code_.data()[codeStart] == EXOP_FIELD;
  if (valuesMeet && (*type == 'N' || *type == 'F') && !field) code_.op(EXOP_ROUND15);
  const uint16_t start = width_;
  // The end is cumulative: an 'N' key followed by a 20-byte 'C' key gives ends 8 and 28. It is
  // held in 32 bits so that the limit check below sees the sum before it is narrowed.
  uint32_t end = width_ + segmentWidth(*type, *length);
  if (forced_) {
    // A later UNION part writes the first part's layout, whatever its own column lengths.
    if (segment_ >= segmentEnds_.size()) utlRaise(kMsgSortStackOverflow);
    // With first-part ends 8 and 28, a 10-byte text in a later part still ends at 28, which keeps
    // the records of all parts comparable.
    end = segmentEnds_[segment_++];
  } else {
    segmentEnds_.push_back(static_cast<uint16_t>(end));
  }
  if (end > kSelMaxRecordSize) utlRaise(kMsgSortStackOverflow);
  width_ = static_cast<uint16_t>(end);
  code_.op(EXOP_KEYSEG);
  code_.word(width_);
  return start;
}

void SelSortPlan::compileClause(DbfStatement* part, const char* text) {
  code_.clear();
  width_ = 0;
  keys_ = SelKeyBlock{};
  const bool firstTime = clauseFlags_.empty();
  const uint16_t ansi = (statement_->flags & kStmtAnsiSql) ? kSelKeyAnsiNull : 0;
  const uint16_t flags = grouping_ ? EXF_ORDERITEM | EXF_GROUPITEM : EXF_ORDERITEM;
  keyCodes_.clear();
  uint16_t k = 0;
  // A comma always has a key after it: "A," is compiled up to the missing key, which raises.
  for (bool more = text != nullptr && *text != 0; more; ++k) {
    if (k == kSelMaxClauseKeys) utlRaise(kMsgSortStackOverflow);
    char type = 0;
    uint16_t length = 0;
    // segment() moves text past the key expression, so readDirection() starts at the word after
    // it.
    const uint16_t start = segment(part, &text, flags, &type, &length);
    keyCodes_.push_back(lastKeyCode_);
    const Direction direction = readDirection(&text);
    // A recompile for another UNION part parses the same ORDER BY text, so k finds the flags
    // stored by the first pass.
    const uint16_t keyFlags =
        firstTime ? static_cast<uint16_t>((direction.descending ? kSelKeyDescending : 0) | ansi)
                  : clauseFlags_[k];
    if (firstTime) clauseFlags_.push_back(static_cast<uint8_t>(keyFlags));
    keys_.add(keyFlags, start, static_cast<uint16_t>(width_ - start), textCompare(type));
    more = direction.more;
  }
  clauseEnd_ = width_;
}

// Keys are kept as offsets into code_, not pointers, because the buffer goes on growing while
// later keys compile. Each copy gets its own end byte, since segment() removed the original.
std::vector<std::vector<uint8_t>> SelSortPlan::clauseKeyCodes() const {
  std::vector<std::vector<uint8_t>> codes;
  for (const auto& [start, end] : keyCodes_) {
    std::vector<uint8_t>& code = codes.emplace_back(code_.data() + start, code_.data() + end);
    code.push_back(EXOP_END);
  }
  return codes;
}

// Each column is compiled from its number written as text, "1", "2" and so on, the way a position
// in ORDER BY is. Returns the offset where the first column starts, so the caller can make one key
// of them all.
uint16_t SelSortPlan::compileColumns(DbfStatement* part) {
  const uint16_t start = width_;
  for (uint16_t c = 1; c <= part->columnCount; ++c) {
    const std::string number = std::to_string(c);
    const char* text = number.c_str();
    char type = 0;
    uint16_t length = 0;
    segment(part, &text, EXF_ORDERITEM, &type, &length);
  }
  return start;
}

// The tail: after the keys, so that keys and tail are one span of bytes. In a grouping pass the
// aggregate arguments follow it, and the code leaves it zero (a NULL segment) for fill().
void SelSortPlan::placeTail(bool inCode) {
  const bool groupedResult = (statement_->flags & kStmtGrouped) && !grouping_;
  // With three tables in use a plain result has a 12-byte tail, while a grouped result or a UNION
  // needs 4 bytes.
  tailUses_ = groupedResult ? 1 : statement_->tableCount;
  tailOffset_ = width_;
  const uint16_t tailLength = union_ ? 4 : static_cast<uint16_t>(4 * tailUses_);
  if (width_ + tailLength > kSelMaxRecordSize) utlRaise(kMsgSortStackOverflow);
  width_ = static_cast<uint16_t>(width_ + tailLength);
  if (inCode) {
    code_.op(EXOP_NULL);
    code_.op(EXOP_KEYSEG);
    code_.word(width_);
  }
  // Rows with equal keys are ordered by the tail in the direction of the first key. The tail is
  // added last, and setDistinctKey() relies on finding it there.
  const uint16_t direction =
      keys_.keyCount > 0 ? keys_.keys[0].flags & kSelKeyDescending : uint16_t{0};
  keys_.add(direction, tailOffset_, tailLength, utlMemCompare);
}

void SelSortPlan::completeLayout() {
  if (grouping_) {
    placeTail(true);
    for (uint16_t k = 0; k < statement_->aggregateCount; ++k) {
      const DbfAggregate& aggregate = statement_->aggregates[k];
      aggregateOffsets_.push_back(width_);
      // The argument's code, made a key segment of the aggregate's value size.
      code_.bytes({aggregate.code, static_cast<size_t>(aggregate.codeLength - 1)});
      width_ = static_cast<uint16_t>(width_ + aggregate.length);
      if (width_ > kSelMaxRecordSize) utlRaise(kMsgSortStackOverflow);
      code_.op(EXOP_KEYSEG);
      code_.word(width_);
    }
    code_.op(EXOP_END);
  } else {
    if (union_ || (statement_->flags & kStmtDistinct)) {
      const uint16_t start = compileColumns(statement_);
      keys_.add(0, start, static_cast<uint16_t>(width_ - start), utlMemCompare);
      if (union_) {
        // The part number follows the column key, so equal rows of different parts lie together in
        // part order. The code does not write these two bytes; fill() does.
        partOffset_ = width_;
        width_ = static_cast<uint16_t>(width_ + 2);
        keys_.add(0, partOffset_, 2, utlMemCompare);
      }
    }
    code_.op(EXOP_END);
    placeTail(false);
    plain_ = selPlainSegments(code_.code());
  }
  keys_.recordSize = width_;
  if (grouping_) {
    // The first DISTINCT aggregate's argument orders each group's records; further ones get
    // passes of their own.
    for (uint16_t k = 0; k < statement_->aggregateCount; ++k) {
      if (statement_->aggregates[k].kind & kAggDistinct) {
        setDistinctKey(k);
        break;
      }
    }
  }
  keys_.seal();
}

// Needs the finished layout, because the records are placed at the current width_, right behind
// the tail. On false nothing has changed and recordsOffset_ stays 0, which fill() takes as no
// records to carry.
bool SelSortPlan::carryRecords() {
  uint32_t bytes = 0;
  for (const DbfTableUse* use = statement_->tableUses; use != nullptr; use = use->next) {
    bytes += use->table->recordLength;
  }
  if (grouping_ || union_ || width_ + bytes > kSelMaxRecordSize) return false;
  recordsOffset_ = width_;
  width_ = static_cast<uint16_t>(width_ + bytes);
  keys_.recordSize = width_;
  return true;
}

void SelSortPlan::compileFor(DbfStatement* part) {
  // compileClause() clears keys_ and width_, so the first part's key block is saved here and put
  // back once the new code is built.
  const SelKeyBlock layout = keys_;
  forced_ = true;
  segment_ = 0;
  compileClause(part, statement_->orderText);
  compileColumns(part);
  code_.op(EXOP_END);
  plain_ = selPlainSegments(code_.code());
  keys_ = layout;
  // Too many columns already raise in segment(); a part with too few stops short of the part
  // number and is caught here.
  if (width_ != partOffset_) utlRaise(kMsgSortStackOverflow);
  width_ = keys_.recordSize;
}

// The first call puts the argument in the tail's slot and adds the tail again behind it: with two
// GROUP BY keys the argument becomes key 2 and the tail key 3. Later calls overwrite key 2 alone,
// so each pass can order the groups by another aggregate.
void SelSortPlan::setDistinctKey(uint16_t k) {
  const DbfAggregate& aggregate = statement_->aggregates[k];
  const SelKey key{0, aggregateOffsets_[k], aggregate.length, textCompare(aggregate.type)};
  const SelKey tail = keys_.keys[keys_.keyCount - 1];
  if (distinctKey_ < 0) {
    distinctKey_ = keys_.keyCount - 1;
    keys_.keys[distinctKey_] = key;
    keys_.add(tail.flags, tail.offset, tail.length, tail.compare);
  } else {
    keys_.keys[distinctKey_] = key;
  }
  keys_.seal();
}

void SelSortPlan::fill(DbfStatement* part, uint8_t* record, uint32_t partNumber,
                       uint32_t row) const {
  const uint16_t size = keys_.recordSize;
  if (!plain_.empty() && plain_.back().end <= size && selFillPlainKeys(part, plain_, record)) {
    std::memset(record + plain_.back().end, 0, size - plain_.back().end);
  } else {
    uint8_t out[2048];
    // A size of 1 means the code is just the end byte, as without any keys, and there is nothing
    // to evaluate.
    const int16_t length = code_.size() > 1 ? selEvaluate(part, code_.data(), out) : 0;
    const uint16_t filled = length > 0 ? std::min<uint16_t>(static_cast<uint16_t>(length), size) : 0;
    std::memcpy(record, out, filled);
    // Bytes the code did not write are zeroed, so no leftovers from an earlier record can affect a
    // comparison.
    std::memset(record + filled, 0, size - filled);
  }
  if (union_) {
    // High byte first, so that a bytewise compare orders by number: part 258 is stored as 1, 2.
    record[partOffset_] = static_cast<uint8_t>(partNumber >> 8);
    record[partOffset_ + 1] = static_cast<uint8_t>(partNumber);
    dbf::writeBe32({record + tailOffset_, 4}, 0, row);
    return;
  }
  uint8_t* tail = record + tailOffset_;
  DbfTableUse* use = part->tableUses;
  for (uint16_t k = 0; k < tailUses_ && use != nullptr; ++k, use = use->next, tail += 4) {
    dbf::writeBe32({tail, 4}, 0, static_cast<uint32_t>(use->currentRecord));
  }
  uint8_t* carried = record + recordsOffset_;
  // Walks the same list of table uses that carryRecords() summed, so the copies exactly fill the
  // space reserved there.
  for (use = part->tableUses; recordsOffset_ != 0 && use != nullptr; use = use->next) {
    std::memcpy(carried, use->recordBuffer, use->table->recordLength);
    carried += use->table->recordLength;
  }
}

void SelSortPlan::setRecordNumbers(DbfStatement* statement, const uint8_t* record) const {
  const uint8_t* tail = record + tailOffset_;
  DbfTableUse* use = statement->tableUses;
  for (uint16_t k = 0; k < tailUses_ && use != nullptr; ++k, use = use->next, tail += 4) {
    use->currentRecord = static_cast<int32_t>(dbf::readBe32({tail, 4}, 0));
    // Only the record number changes here; the buffer still holds what was read before, so it is
    // marked stale.
    use->stateFlags |= kStateBufferStale;
  }
}
