// Cutting the clauses of a SELECT (see sel_clauses.h).
#include "zbdbf01/sql/select/sel_clauses.h"

#include <array>
#include <string_view>

#include "zbdbf01/expr/expr_messages.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// The values index seen_ in ClauseCutter, so kClauseCount must stay last.
enum Clause : uint8_t { kWhere, kGroup, kHaving, kOrder, kForUpdate, kUnion, kClauseCount };

struct ClauseWords {
  std::string_view first;
  std::array<std::string_view, 2> rest;  // the words that must follow, empty when none
  Clause clause;
};

constexpr ClauseWords kClauseWords[] = {
    {"WHERE", {}, kWhere},
    {"GROUP", {"BY"}, kGroup},
    {"HAVING", {}, kHaving},
    {"ORDER", {"BY"}, kOrder},
    {"FOR", {"UPDATE", "OF"}, kForUpdate},
    {"UNION", {}, kUnion},
};

const ClauseWords* clauseOf(std::string_view token) {
  for (const ClauseWords& words : kClauseWords) {
    if (words.first == token) return &words;
  }
  return nullptr;
}

// kUnion has no slot and must not be passed, as it would fall to forUpdate. begin() sees to that
// by never making it the current clause.
std::optional<std::string>& slotOf(SelClauses& clauses, Clause clause) {
  switch (clause) {
    case kWhere: return clauses.where;
    case kGroup: return clauses.group;
    case kHaving: return clauses.having;
    case kOrder: return clauses.order;
    default: return clauses.forUpdate;
  }
}

// Moves past a UNION member: to the ORDER that ends it at depth 0, or to the end.
void skipMember(SelText& text) {
  int depth = 0;
  for (;;) {
    const char* before = text.position();
    const std::string_view token = text.next();
    if (token.empty()) return;
    // An ORDER inside parentheses belongs to the member and is passed over, as are further UNIONs.
    // The one at depth 0 orders the whole union, so the position goes back in front of it for the
    // caller.
    if (depth == 0 && token == "ORDER") {
      text.moveTo(before);
      return;
    }
    if (token == "(") ++depth;
    if (token == ")") --depth;
  }
}

// Cuts the text in one pass. current_ is the open clause, start_ and end_ bound its text, and
// finish() stores it when the next clause or the end is reached.
class ClauseCutter {
 public:
  ClauseCutter(SelText& text, uint16_t partFlags) : text_(text), partFlags_(partFlags) {}

  SelClauses cut() {
    int depth = 0;
    for (;;) {
      const char* before = text_.position();
      const std::string token(text_.next());
      if (token.empty()) break;
      // Clause words inside parentheses belong to a nested SELECT and count as plain text of the
      // open clause.
      const ClauseWords* words = depth == 0 ? clauseOf(token) : nullptr;
      if (words != nullptr) {
        // A union member leaves the ORDER to the statement around it, so the text is put back in
        // front of the word.
        if ((partFlags_ & kPartUnionMember) && words->clause == kOrder) {
          text_.moveTo(before);
          break;
        }
        begin(*words);
        continue;
      }
      if (token == "(") ++depth;
      if (token == ")") --depth;
      // With no clause open, as before the first clause word or after a skipped union member, any
      // other token is an error.
      if (!current_) utlRaiseError(kMsgExtraCharacters, token.c_str());
      // Moved only past real tokens, so blanks at the end of a clause are left out.
      end_ = text_.position();
    }
    finish();
    return std::move(clauses_);
  }

 private:
  void begin(const ClauseWords& words) {
    // The previous clause must be stored before start_ and end_ are set for the new one.
    finish();
    for (std::string_view word : words.rest) {
      if (!word.empty() && !text_.accept(word)) {
        utlRaiseError(kMsgMissingClause, std::string(word).c_str());
      }
    }
    if (seen_[words.clause]) utlRaiseError(kMsgKeywordTwice, std::string(words.first).c_str());
    seen_[words.clause] = true;
    // Leaves before current_ is set, since a UNION stores a position and flags instead of text.
    if (words.clause == kUnion) return beginUnion();
    current_ = words.clause;
    // Both ends start equal, so a clause without tokens ends with end_ <= start_, which finish()
    // reports as empty.
    start_ = end_ = text_.position();
    while (utlIsBlank(*start_)) ++start_;
  }

  // Only notes where the next member begins and skips it. In "UNION ALL SELECT B FROM T ORDER BY
  // 1", unionAt stands after ALL, and cut() then goes on at ORDER and stores "1" as the order
  // clause.
  void beginUnion() {
    if (seen_[kOrder]) utlRaise(kMsgUnionOrderNotLast);
    clauses_.unionFlags = text_.accept("ALL") ? kPartUnionAll : kPartUnion;
    clauses_.unionAt = text_.position();
    if (text_.peek().empty()) utlRaise(kMsgEmptyClause);
    skipMember(text_);
  }

  void finish() {
    if (!current_) return;
    if (end_ <= start_) utlRaise(kMsgEmptyClause);
    slotOf(clauses_, *current_).emplace(start_, end_);
    current_.reset();
  }

  SelText& text_;
  uint16_t partFlags_;
  SelClauses clauses_;
  std::array<bool, kClauseCount> seen_ = {};
  std::optional<Clause> current_;
  const char* start_ = nullptr;
  const char* end_ = nullptr;
};

}  // namespace

SelClauses selCutClauses(SelText& text, uint16_t partFlags) {
  return ClauseCutter(text, partFlags).cut();
}
