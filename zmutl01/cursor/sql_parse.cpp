// Splitting SQL text into select items and clause texts without executing it. Comments are
// removed in place; a select list with aliases is rewritten in place so that aliases never reach
// the driver; every "?" marker of the clauses is registered with the offset at which it stands,
// so that substitution later replaces exactly these markers.
#include <cstring>
#include <string>

#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

bool isQuoteOf(const CmgConnection* conn, char c) {
  return c != '\0' && (c == conn->literalQuote || c == conn->identifierQuote || c == conn->nameQuote);
}

bool sameWord(const char* a, const char* b) { return utlStrCmpI(a, b) == 0; }

// Comments out, in place. 0 or 4503.
uint16_t stripComments(const CmgConnection* conn, char* text) {
  const bool nests = (static_cast<unsigned char>(conn->propertyChar) & 0x04) != 0;
  char* out = text;
  const char* p = text;
  while (*p != '\0') {
    if (isQuoteOf(conn, *p)) {
      const char q = *p;
      *out++ = *p++;
      while (*p != '\0' && *p != q) *out++ = *p++;
      if (*p != '\0') *out++ = *p++;
    } else if (*p == '\r') {
      ++p;
    } else if (*p == ';') {
      break;
    } else if (p[0] == '-' && p[1] == '-') {
      while (*p != '\0' && *p != '\n') ++p;
    } else if (p[0] == '/' && p[1] == '*') {
      int depth = 1;
      p += 2;
      while (depth > 0) {
        if (*p == '\0') {
          *out = '\0';
          return kSqlMsgOpenComment;
        }
        if (p[0] == '*' && p[1] == '/') {
          --depth;
          p += 2;
        } else if (nests && p[0] == '/' && p[1] == '*') {
          ++depth;
          p += 2;
        } else {
          ++p;
        }
      }
      *out++ = ' ';
    } else {
      *out++ = *p++;
    }
  }
  *out = '\0';
  return 0;
}

// A token with where it stands in the text.
struct Tok {
  TokenBuffer text{};
  uint32_t start = 0;
  uint32_t end = 0;
  bool empty() const { return text[0] == '\0'; }
  bool is(const char* word) const { return sameWord(text, word); }
};

enum class ClauseSlot { kNone, kWhere, kGroupBy, kHaving, kRest, kOrderBy, kCompute, kOptions };

class ClauseParser {
 public:
  ClauseParser(CmgConnection* conn, MemPool pool, SqlClauses** place, char* text)
      : conn_(conn), pool_(pool), place_(place), text_(text) {}

  uint16_t run();

 private:
  uint16_t flags(bool keepCase) const {
    return static_cast<uint16_t>(kTokModeSqlName | kTokReturnErrorsFlag | kTokCutFlag |
                                 (keepCase ? kTokKeepCaseFlag : 0));
  }
  uint16_t next(Tok& t, uint16_t mode = kTokModeSqlName);
  uint16_t peek(Tok& t);
  uint16_t fail(uint16_t id, const char* detail);
  uint16_t addItem(uint32_t start, uint32_t end, uint16_t itemFlags);
  uint16_t appendAlias(const Tok& alias);
  uint16_t selectList(Tok& stopper);
  uint16_t oneItem(Tok& stopper, bool& endOfList);
  uint16_t rewrite(Tok& stopper);
  uint16_t firstPart(Tok& t);
  uint16_t nameParts(Tok& t, uint32_t& last);
  uint16_t skipGroup(Tok& t, uint32_t& last);
  uint16_t fromList(Tok& t);
  uint16_t clauses(Tok& t, bool plain);
  uint16_t closeClause(uint32_t end);
  uint16_t openClause(ClauseSlot slot, uint32_t startAt);
  uint16_t selectKeyword(Tok& t, bool plain, bool& handled);
  char* copyRange(uint32_t start, uint32_t end);
  char* copyText(uint32_t start, uint32_t end);
  char** slotField(ClauseSlot slot);
  bool endsItem(const Tok& t) const;

  CmgConnection* conn_;
  MemPool pool_;
  SqlClauses** place_;
  char* text_;
  const char* pos_ = nullptr;
  SqlClauses* rec_ = nullptr;
  bool keepCase_ = false;
  bool anyAlias_ = false;
  std::string aliases_;
  ClauseSlot slot_ = ClauseSlot::kNone;
  uint32_t slotStart_ = 0;
  uint32_t lastEnd_ = 0;
  bool restBegun_ = false;
};

uint16_t ClauseParser::next(Tok& t, uint16_t mode) {
  while (utlIsBlank(*pos_)) ++pos_;
  t.start = static_cast<uint32_t>(pos_ - text_);
  const uint16_t f = static_cast<uint16_t>((flags(keepCase_) & ~kTokModeMask) | mode);
  const uint16_t rc = tokNextToken(t.text, &pos_, f);
  t.end = static_cast<uint32_t>(pos_ - text_);
  return rc;
}

uint16_t ClauseParser::peek(Tok& t) {
  const char* keep = pos_;
  const uint16_t rc = next(t);
  pos_ = keep;
  return rc;
}

uint16_t ClauseParser::fail(uint16_t id, const char* detail) {
  if (rec_ != nullptr) {
    rec_->restText = detail != nullptr ? MEMALLOCSTR(pool_, detail) : nullptr;
  }
  return id;
}

uint16_t ClauseParser::addItem(uint32_t start, uint32_t end, uint16_t itemFlags) {
  while (end > start && utlIsBlank(text_[end - 1])) --end;
  // Items are placed by 16-bit offsets and lengths.
  if (end <= start || end > 0xFFFF) return fail(kSqlMsgBadSelectList, text_);
  const uint16_t n = rec_->itemCount;
  if (n > 0) {
    if (memResize(pool_, rec_, sqlClausesSize(static_cast<uint16_t>(n + 1))) == 0) {
      *place_ = nullptr;
      return kSqlMsgNoMemory;
    }
    *place_ = rec_;
  }
  rec_->items[n] = {static_cast<uint16_t>(start), static_cast<uint16_t>(end - start), itemFlags};
  rec_->itemCount = static_cast<uint16_t>(n + 1);
  return 0;
}

uint16_t ClauseParser::appendAlias(const Tok& alias) {
  aliases_.append(text_ + alias.start, alias.end - alias.start);
  aliases_.push_back('\0');
  anyAlias_ = true;
  return 0;
}

bool ClauseParser::endsItem(const Tok& t) const {
  static const char* const kEnders[] = {"FROM", "WHERE", "GROUP", "HAVING", "ORDER",
                                        "FOR",  "COMPUTE", "OPTIONS", "INTO"};
  for (const char* w : kEnders)
    if (t.is(w)) return true;
  return false;
}


bool isNameStart(const CmgConnection* conn, unsigned char c) {
  const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                      (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  return letter || c == '$' || c == '#' || c == '_' || (c != 0 && c == static_cast<unsigned char>(conn->nameQuote));
}

bool isCharOf(char c, char wanted) { return c != '\0' && c == wanted; }

// What the tokens of one select item tell about it: its flags, its parenthesis depth, whether the
// last token was an operand or a dot, and the alias found so far.
struct ItemScan {
  enum class Alias { kNone, kTrailing, kLeading };
  uint16_t flags = 0;
  int depth = 0;
  int own = 0;  // tokens of the item proper (after a leading alias)
  bool operand = false;
  bool afterDot = false;
  Alias alias = Alias::kNone;
  Tok candidate;

  // An operand that may be a trailing alias: a name, or a quoted text after an operand.
  void aliasCandidate(const Tok& t, bool expressionOtherwise) {
    if (operand && alias != Alias::kLeading) {
      alias = Alias::kTrailing;
      candidate = t;
    } else if (expressionOtherwise) {
      flags |= kSqlItemExpression;
    }
    operand = true;
  }

  void see(const CmgConnection* conn, const Tok& t) {
    const auto c = static_cast<unsigned char>(t.text[0]);
    const bool wasDot = afterDot;
    afterDot = false;
    if (t.is("(")) {
      ++depth;
    } else if (t.is(")")) {
      depth = depth > 0 ? depth - 1 : 0;
      if (depth == 0) {
        flags |= kSqlItemExpression;
        operand = true;
      }
    } else if (depth > 0) {
      // Inside parentheses nothing more is looked at.
    } else if (t.is(".")) {
      flags |= kSqlItemQualified;
      afterDot = true;
      operand = false;
    } else if (t.is("*") && (own == 0 || wasDot)) {
      flags |= kSqlItemWildcard;
      operand = true;
    } else if (isCharOf(t.text[0], conn->literalQuote) || isCharOf(t.text[0], conn->identifierQuote)) {
      aliasCandidate(t, true);
    } else if ((c >= '0' && c <= '9') || (c == '.' && t.text[1] >= '0' && t.text[1] <= '9') || t.is("NULL") ||
               isCharOf(t.text[0], conn->escapeOpen) || isCharOf(t.text[0], conn->qualifierSeparator)) {
      flags |= kSqlItemExpression;
      operand = true;
    } else if (isNameStart(conn, c) && !t.is("AND") && !t.is("OR") && !t.is("NOT") && !t.is("LIKE")) {
      aliasCandidate(t, false);
    } else {
      flags |= kSqlItemExpression;
      if (alias == Alias::kTrailing) alias = Alias::kNone;
      operand = false;
    }
  }
};

// One select item; stopper receives the token that ended it ("," or a clause word or empty).
uint16_t ClauseParser::oneItem(Tok& stopper, bool& endOfList) {
  while (utlIsBlank(*pos_)) ++pos_;
  uint32_t start = static_cast<uint32_t>(pos_ - text_);
  uint32_t end = start;
  ItemScan scan;
  Tok first, t;
  for (int index = 0;; ++index, ++scan.own) {
    if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
    if (t.empty() || (scan.depth == 0 && (t.is(",") || endsItem(t)))) break;
    if (index == 0) first = t;
    end = t.end;
    // Only a name or a quoted text can be an alias: "(= a)" is an expression.
    auto canAlias = [&] {
      return isNameStart(conn_, static_cast<unsigned char>(first.text[0])) ||
             isCharOf(first.text[0], conn_->literalQuote) || isCharOf(first.text[0], conn_->identifierQuote);
    };
    if (index == 1 && t.is("=") && canAlias()) {
      // The alias first: "alias = expression".
      scan.alias = ItemScan::Alias::kLeading;
      scan.candidate = first;
      scan.operand = false;
      scan.own = -1;
      while (utlIsBlank(*pos_)) ++pos_;
      // The item proper starts here and has no text yet ("x = FROM t" has none at all).
      start = static_cast<uint32_t>(pos_ - text_);
      end = start;
    } else if (scan.depth == 0 && conn_->dialect == kDialectDb2 && t.is("CURRENT")) {
      // DB2's CURRENT DATE and the like: one operand of two words.
      Tok more;
      if (uint16_t rc = next(more); rc != 0) return fail(rc, more.text);
      end = more.end;
      scan.flags |= kSqlItemExpression;
      scan.operand = true;
    } else {
      scan.see(conn_, t);
    }
  }
  stopper = t;
  endOfList = !t.is(",");
  // A trailing alias is the item's last token: a name with more behind it ("t.col", "f(x)",
  // "a b 1") is part of the expression, which would otherwise lose what follows it.
  if (scan.alias == ItemScan::Alias::kTrailing && scan.candidate.end != end) scan.alias = ItemScan::Alias::kNone;
  if (scan.alias == ItemScan::Alias::kTrailing) end = scan.candidate.start;
  if (scan.alias != ItemScan::Alias::kNone) {
    scan.flags |= kSqlItemAliased;
    appendAlias(scan.candidate);
  }
  return addItem(start, end, scan.flags);
}

uint16_t ClauseParser::selectList(Tok& stopper) {
  bool endOfList = false;
  while (!endOfList) {
    if (uint16_t rc = oneItem(stopper, endOfList); rc != 0) return rc;
  }
  return 0;
}

// The select list written again without aliases: "SELECT [DISTINCT ]item,item word rest". The
// stopper moves with its word, so that a clause it opens starts where the word now stands.
uint16_t ClauseParser::rewrite(Tok& stopper) {
  std::string out = "SELECT ";
  if ((rec_->clauseFlags & kSqlClauseDistinct) != 0) out += "DISTINCT ";
  for (uint16_t i = 0; i < rec_->itemCount; ++i) {
    SqlSelectItem& item = rec_->items[i];
    if (i > 0) out += ",";
    const std::string piece(text_ + item.offset, item.length);
    item.offset = static_cast<uint16_t>(out.size());
    out += piece;
  }
  const size_t restAt = out.size();
  if (!stopper.empty()) {
    out += " ";
    out += stopper.text;
    out += std::string(text_ + stopper.end);
  }
  const size_t old = std::strlen(text_);
  if (out.size() > old) return fail(kSqlMsgBadSelectList, text_);
  std::memcpy(text_, out.c_str(), out.size() + 1);
  if (stopper.empty()) {
    stopper.start = stopper.end = static_cast<uint32_t>(restAt);
  } else {
    const uint32_t length = stopper.end - stopper.start;
    stopper.start = static_cast<uint32_t>(restAt + 1);
    stopper.end = stopper.start + length;
  }
  pos_ = text_ + stopper.end;
  return 0;
}

// The first part of a table name: a file-name word, or a quoted name, which is one part whatever
// it holds ("Order Details", "my owner".emp).
uint16_t ClauseParser::firstPart(Tok& t) {
  while (utlIsBlank(*pos_)) ++pos_;
  const bool quoted = isCharOf(*pos_, conn_->identifierQuote) || isCharOf(*pos_, conn_->nameQuote);
  if (uint16_t rc = next(t, quoted ? kTokModeSqlName : kTokModeFileName); rc != 0) return fail(rc, t.text);
  return 0;
}

// The rest of a table name whose first part is t: an owner, a database or a link may stand apart
// from the table by blanks ("scott . emp", "hr. staff", "t @ remote"), as the readers of the FROM
// text take them. A part after a "." or "@" is a word as the first part is ("hr. st\x85ff" is one
// name, not "hr. st" and an alias). last moves to the name's end; t receives the token after the
// name.
uint16_t ClauseParser::nameParts(Tok& t, uint32_t& last) {
  const auto joiner = [](char c) { return c == '.' || c == '@'; };
  bool joinNext = joiner(text_[last - 1]);
  while (true) {
    if (joinNext) {
      if (uint16_t rc = firstPart(t); rc != 0) return rc;
    } else if (uint16_t rc = next(t); rc != 0) {
      return fail(rc, t.text);
    }
    const bool startsJoin = joiner(t.text[0]);
    // A file name may end in "." (no extension): a clause word after it is no part.
    const bool part = startsJoin || (joinNext && !CMGISRESERVEDWORD(conn_, t.text));
    if (t.empty() || t.is(",") || t.is("(") || t.is("(+)") || !part) return 0;
    last = t.end;
    joinNext = joiner(text_[last - 1]);
  }
}

// Past the parenthesised group that t opens (nested ones counted; an unclosed group runs to the
// end of the text). last moves to its end; t receives the token after it.
uint16_t ClauseParser::skipGroup(Tok& t, uint32_t& last) {
  int depth = 1;
  while (depth > 0) {
    if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
    if (t.empty()) break;
    depth += t.is("(") ? 1 : t.is(")") ? -1 : 0;
  }
  last = t.end;
  if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
  return 0;
}

uint16_t ClauseParser::fromList(Tok& t) {
  uint32_t first = 0, last = 0;
  bool any = false;
  while (true) {
    if (uint16_t rc = firstPart(t); rc != 0) return rc;
    // Informix's OUTER belongs to the reference: the FROM text keeps it, the first one too.
    const uint32_t start = t.start;
    bool group = false;
    if (conn_->dialect == kDialectInformix && t.is("OUTER")) {
      const Tok outer = t;
      const char* keep = pos_;
      if (uint16_t rc = firstPart(t); rc != 0) return rc;
      if (t.empty() || t.is(",")) {
        // Nothing follows: OUTER is the table's own name.
        t = outer;
        pos_ = keep;
      } else {
        // A nested outer join, "OUTER (dept d, OUTER loc l)", is one reference, brackets and all.
        group = t.is("(");
      }
    }
    if (t.empty()) break;
    if (!any) first = start;
    any = true;
    last = t.end;
    if (!group) {
      if (uint16_t rc = nameParts(t, last); rc != 0) return rc;
    }
    if (group || t.is("(")) {
      if (uint16_t rc = skipGroup(t, last); rc != 0) return rc;
    } else if (t.is("(+)")) {
      // A group the tokenizer reads whole (an outer-join mark): it belongs to the name as any
      // bracketed group does, not the alias.
      last = t.end;
      if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
    }
    if (!t.empty() && !t.is(",") && !CMGISRESERVEDWORD(conn_, t.text)) {
      last = t.end;
      if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
    }
    if (conn_->dialect == kDialectSqlServer && t.is("HOLDLOCK")) {
      last = t.end;
      if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
    }
    if (!t.is(",")) break;
  }
  if (!any) return 0;
  rec_->fromText = copyRange(first, last);
  return rec_->fromText == nullptr ? kSqlMsgNoMemory : 0;
}

char* ClauseParser::copyRange(uint32_t start, uint32_t end) {
  while (start < end && utlIsBlank(text_[start])) ++start;
  return copyText(start, end);
}

// A copy of any length: a statement's values may make it longer than a 16-bit count.
char* ClauseParser::copyText(uint32_t start, uint32_t end) {
  auto* copy = static_cast<char*>(MEMALLOC(pool_, end - start + 1));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, text_ + start, end - start);
  copy[end - start] = '\0';
  return copy;
}

char** ClauseParser::slotField(ClauseSlot slot) {
  switch (slot) {
    case ClauseSlot::kWhere: return &rec_->whereText;
    case ClauseSlot::kGroupBy: return &rec_->groupByText;
    case ClauseSlot::kHaving: return &rec_->havingText;
    case ClauseSlot::kRest: return &rec_->restText;
    case ClauseSlot::kOrderBy: return &rec_->orderByText;
    case ClauseSlot::kCompute: return &rec_->computeText;
    case ClauseSlot::kOptions: return &rec_->optionsText;
    case ClauseSlot::kNone: break;
  }
  return nullptr;
}

// Ends the clause being collected at `end` (the end of the token before the next keyword).
uint16_t ClauseParser::closeClause(uint32_t end) {
  if (slot_ == ClauseSlot::kNone) return 0;
  char** field = slotField(slot_);
  slot_ = ClauseSlot::kNone;
  if (end <= slotStart_) return fail(kSqlMsgEmptyClause, nullptr);
  *field = copyRange(slotStart_, end);
  return *field == nullptr ? kSqlMsgNoMemory : 0;
}

uint16_t ClauseParser::openClause(ClauseSlot slot, uint32_t startAt) {
  if (uint16_t rc = closeClause(lastEnd_); rc != 0) return rc;
  slot_ = slot;
  slotStart_ = startAt;
  lastEnd_ = startAt;
  return 0;
}

// The clause keywords of a plain SELECT; 0 when t is none of them (or not at its place).
uint16_t ClauseParser::selectKeyword(Tok& t, bool plain, bool& handled) {
  handled = true;
  Tok after;
  if (plain && !restBegun_) {
    if (t.is("WHERE")) return openClause(ClauseSlot::kWhere, t.end);
    if (t.is("GROUP") || t.is("ORDER")) {
      if (uint16_t rc = next(after); rc != 0) return fail(rc, after.text);
      if (!after.is("BY")) return fail(kSqlMsgMissingKeyword, "BY");
      return openClause(t.is("GROUP") ? ClauseSlot::kGroupBy : ClauseSlot::kOrderBy, after.end);
    }
    if (t.is("HAVING")) return openClause(ClauseSlot::kHaving, t.end);
    if (t.is("FOR")) {
      if (uint16_t rc = peek(after); rc != 0) return fail(rc, after.text);
      if (after.is("UPDATE")) {
        restBegun_ = true;
        return openClause(ClauseSlot::kRest, t.start);
      }
    }
    const bool setOp = t.is("UNION") || (conn_->dialect == kDialectOracle && t.is("CONNECT")) ||
                       ((conn_->flags & kConnMinus) != 0 &&
                        (t.is("MINUS") || t.is("EXCEPT") || t.is("INTERSECT")));
    if (setOp) {
      restBegun_ = true;
      return openClause(ClauseSlot::kRest, t.start);
    }
  } else if (plain && t.is("ORDER")) {
    if (uint16_t rc = next(after); rc != 0) return fail(rc, after.text);
    if (!after.is("BY")) return fail(kSqlMsgMissingKeyword, "BY");
    return openClause(ClauseSlot::kOrderBy, after.end);
  }
  const bool compute = t.is("COMPUTE") && slot_ != ClauseSlot::kCompute && rec_->computeText == nullptr;
  if (compute || t.is("OPTIONS")) {
    if (uint16_t rc = openClause(compute ? ClauseSlot::kCompute : ClauseSlot::kOptions, t.end); rc != 0)
      return rc;
    text_[t.start] = '\0';  // the statement ends here
    return 0;
  }
  handled = false;
  return 0;
}

// Reads the clauses to the end of the text, starting with token t.
uint16_t ClauseParser::clauses(Tok& t, bool plain) {
  int depth = 0;
  while (!t.empty()) {
    if (t.text[0] == '?') {
      // The declared name as written, not as the tokenizer upper-cased it.
      const std::string marker(text_ + t.start, t.end - t.start);
      if (uint16_t rc = sqlAddParamMarker(pool_, rec_, marker.c_str(), t.start); rc != 0) return rc;
      ++rec_->paramCount;
    }
    if (t.is(")")) --depth;
    bool handled = false;
    if (depth == 0 && !t.is(")")) {
      if (uint16_t rc = selectKeyword(t, plain, handled); rc != 0) return rc;
    }
    if (t.is("(")) ++depth;
    if (!handled) {
      if (plain && slot_ == ClauseSlot::kNone) return fail(kSqlMsgUnexpectedText, t.text);
      lastEnd_ = t.end;
    }
    if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
  }
  return closeClause(lastEnd_);
}

uint16_t ClauseParser::run() {
  rec_ = static_cast<SqlClauses*>(MEMALLOCZ(pool_, sqlClausesSize(1)));
  *place_ = rec_;
  if (rec_ == nullptr) return kSqlMsgNoMemory;
  if (uint16_t rc = stripComments(conn_, text_); rc != 0) return fail(rc, nullptr);
  pos_ = text_;
  Tok t;
  if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
  if (t.empty()) return fail(kSqlMsgNoStatement, nullptr);
  bool plain = t.is("SELECT");
  if (plain) {
    keepCase_ = conn_->dialect == kDialectSqlServer;
    const char* keep = pos_;
    if (uint16_t rc = next(t); rc != 0) return fail(rc, t.text);
    if (t.is("ALL")) {
      keep = pos_;
    } else if (t.is("DISTINCT")) {
      rec_->clauseFlags |= kSqlClauseDistinct;
      keep = pos_;
    }
    pos_ = keep;
    if (uint16_t rc = selectList(t); rc != 0) return rc;
    if (t.is("INTO")) {
      plain = false;
    } else {
      if (anyAlias_) {
        if (uint16_t rc = rewrite(t); rc != 0) return rc;
      }
      if (t.is("FROM")) {
        if (uint16_t rc = fromList(t); rc != 0) return rc;
      }
    }
  }
  if (!plain) {
    rec_->clauseFlags |= kSqlClauseNotSelect;
    rec_->itemCount = 1;
    rec_->items[0] = {0, 0, kSqlItemWildcard};
  }
  if (uint16_t rc = clauses(t, plain); rc != 0) return rc;
  if (!plain) {
    rec_->fromText = copyText(0, static_cast<uint32_t>(std::strlen(text_)));
    if (rec_->fromText == nullptr) return kSqlMsgNoMemory;
  }
  if (anyAlias_ && plain) {
    rec_->aliasTexts = static_cast<char*>(MEMALLOC(pool_, static_cast<uint32_t>(aliases_.size() + 1)));
    if (rec_->aliasTexts == nullptr) return kSqlMsgNoMemory;
    std::memcpy(rec_->aliasTexts, aliases_.data(), aliases_.size());
    rec_->aliasTexts[aliases_.size()] = '\0';
  }
  return 0;
}

}  // namespace

uint16_t sqlAddParamMarker(MemPool pool, SqlClauses* clauses, const char* token, uint32_t offset) {
  const uint16_t n = clauses->paramCount;
  if (n % 10 == 0) {
    const uint32_t size = static_cast<uint32_t>((n + 10) * sizeof(SqlParam));
    if (n == 0) {
      clauses->params = static_cast<SqlParam*>(MEMALLOCZ(pool, size));
      if (clauses->params == nullptr) return kSqlMsgNoMemory;
    } else if (memResize(pool, clauses->params, size) == 0) {
      return kSqlMsgNoMemory;
    }
  }
  SqlParam& p = clauses->params[n];
  p = SqlParam{};
  p.markerOffset = offset;
  if (token[1] != '\0') {
    p.declaredName = MEMALLOCSTR(pool, token + 1);
    if (p.declaredName == nullptr) return kSqlMsgNoMemory;
  }
  return 0;
}

ZB_EXPORT uint16_t SQLPARSE(CmgConnection* conn, MemPool pool, SqlClauses** clauses,
                            char* text) noexcept {
  if (clauses == nullptr) return kSqlMsgNoMemory;
  *clauses = nullptr;
  if (conn == nullptr || text == nullptr) return kSqlMsgNoStatement;
  ClauseParser parser(conn, pool, clauses, text);
  return parser.run();
}
