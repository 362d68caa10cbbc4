// Splitting a WHERE text into join predicates (terms that name columns of two or more FROM
// tables) and the restriction that remains. The text is read as terms joined by BETWEEN, AND and
// OR with parentheses, reduced on two stacks by precedence; a term is tagged with the one table
// it names, or as naming several. Join terms and their ANDs are cut out by recording the removed
// ranges, so every byte value may appear in the text (a literal's 0xFF included).
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

constexpr size_t kStackMax = 512;
constexpr uint8_t kTagNone = 0;
constexpr uint8_t kTagSeveral = 254;
constexpr uint8_t kTagAnd = 255;

enum OpKind : uint8_t { kOpBetween = 0, kOpAnd = 1, kOpOr = 2, kOpFunction = 3, kOpParen = 4 };

struct Term {
  uint32_t start;
  uint32_t end;
  uint8_t tag;
};

struct Op {
  uint32_t position;  // the operator's text; a parenthesis: where its term starts
  OpKind kind;
  size_t base;        // term-stack height when pushed
  bool continues = false;  // a parenthesis that continues the term before it ("NOT (", "IN (")
};

struct Overflow {};

uint8_t mergeTags(uint8_t a, uint8_t b) {
  if (a == kTagNone) return b;
  if (b == kTagNone || a == b) return a;
  return kTagSeveral;
}

std::vector<std::string> splitDots(const std::string& s) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at; (at = s.find('.', start)) != std::string::npos; start = at + 1) parts.push_back(s.substr(start, at - start));
  parts.push_back(s.substr(start));
  return parts;
}

// Drops the removed bytes of text in place. Where a gap was, "(" directly followed by ")" goes
// too; otherwise one blank keeps the neighbours apart unless a blank or a parenthesis already does.
void compact(char* text, const std::vector<bool>& removed) {
  const size_t length = removed.size();
  std::string out;
  for (size_t i = 0; i < length;) {
    if (!removed[i]) {
      out += text[i++];
      continue;
    }
    while (i < length && removed[i]) ++i;
    const char prev = out.empty() ? '\0' : out.back();
    const char nextChar = i < length ? text[i] : '\0';
    if (prev == '(' && nextChar == ')') {
      out.pop_back();
      ++i;
    } else if (prev != '\0' && nextChar != '\0' && !utlIsBlank(nextChar) && nextChar != '(' && nextChar != ')' &&
               !utlIsBlank(prev) && prev != '(') {
      out += ' ';
    }
  }
  while (!out.empty() && utlIsBlank(out.back())) out.pop_back();
  size_t lead = 0;
  while (lead < out.size() && utlIsBlank(out[lead])) ++lead;
  std::memcpy(text, out.c_str() + lead, out.size() - lead + 1);
}

class JoinSplitter {
 public:
  JoinSplitter(CmgConnection* conn, char* where, const JoinTableArray* tables)
      : conn_(conn), text_(where), tables_(tables) {}

  // 0 or a tokenizer id (the failing token in failedToken).
  uint16_t run(char* join);
  std::string failedToken;

 private:
  uint16_t next(TokenBuffer t, uint32_t& start) {
    while (utlIsBlank(*pos_)) ++pos_;
    start = static_cast<uint32_t>(pos_ - text_);
    const uint16_t flags = static_cast<uint16_t>(kTokModeSqlName | kTokReturnErrorsFlag | kTokCutFlag |
                                                 (conn_->dialect == kDialectSqlServer ? kTokKeepCaseFlag : 0));
    const uint16_t rc = tokNextToken(t, &pos_, flags);
    if (rc != 0) failedToken = t;
    return rc;
  }
  bool is(const char* t, const char* word) const { return utlStrCmpI(t, word) == 0; }
  int16_t compare(const std::string& a, const std::string& b) const {
    return conn_->nameCompare != nullptr ? conn_->nameCompare(a.c_str(), b.c_str()) : utlStrCmp(a.c_str(), b.c_str());
  }
  std::string unquote(const std::string& s) const {
    const char q = conn_->nameQuote;
    return q != '\0' && s.size() >= 2 && s.front() == q && s.back() == q ? s.substr(1, s.size() - 2) : s;
  }

  void pushTerm(uint32_t start, uint32_t end) {
    if (terms_.size() >= kStackMax) throw Overflow{};
    terms_.push_back({start, end, kTagNone});
  }
  void pushOp(Op op) {
    if (ops_.size() + 1 >= kStackMax) throw Overflow{};
    ops_.push_back(op);
  }
  void extend(uint32_t start, uint32_t end) {
    if (!open_ || terms_.empty() || terms_.back().tag == kTagAnd) {
      pushTerm(start, end);
      open_ = true;
    }
    terms_.back().end = end;
  }
  size_t levelBase() const {
    for (size_t i = ops_.size(); i > 0; --i)
      if (ops_[i - 1].kind >= kOpFunction) return ops_[i - 1].base;
    return 0;
  }

  uint16_t nameToken(TokenBuffer t, uint32_t start);
  uint8_t tableOf(const std::vector<std::string>& parts) const;
  void binary(OpKind kind, uint32_t start);
  bool reduceOne();  // false when it removed a parenthesis
  void closeParen(uint32_t end);
  uint16_t skipSubquery(uint32_t& end);
  void cutOut(char* join);
  std::string separator(size_t previousEnd, size_t nextStart) const;

  CmgConnection* conn_;
  char* text_;
  const JoinTableArray* tables_;
  const char* pos_ = nullptr;
  std::vector<Term> terms_;
  std::vector<Op> ops_;
  bool open_ = false;
  uint32_t closeEnd_ = 0;
};

uint8_t JoinSplitter::tableOf(const std::vector<std::string>& parts) const {
  const std::string column = unquote(parts.back());
  for (uint16_t i = 0; i < tables_->tableCount; ++i) {
    const JoinTable& table = tables_->tables[i];
    const std::vector<std::string> label = splitDots(table.tableAlias != nullptr ? table.tableAlias : table.tableName);
    bool excluded = parts.size() - 1 > label.size();
    for (size_t k = 1; !excluded && k < parts.size(); ++k)
      excluded = compare(unquote(parts[parts.size() - 1 - k]), unquote(label[label.size() - k])) != 0;
    if (excluded) continue;
    for (const char* p = table.columnNames; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
      if (compare(p, column) == 0) return static_cast<uint8_t>(i + 1);
  }
  return kTagNone;
}

// A name, possibly qualified; a name directly followed by "(" opens a function.
uint16_t JoinSplitter::nameToken(TokenBuffer t, uint32_t start) {
  std::vector<std::string> parts{t};
  uint32_t end = static_cast<uint32_t>(pos_ - text_);
  for (;;) {
    const char* keep = pos_;
    TokenBuffer dot;
    uint32_t at = 0;
    if (uint16_t rc = next(dot, at); rc != 0) return rc;
    if (std::strcmp(dot, ".") != 0) {
      pos_ = keep;
      break;
    }
    TokenBuffer part;
    if (uint16_t rc = next(part, at); rc != 0) return rc;
    parts.emplace_back(part);
    end = static_cast<uint32_t>(pos_ - text_);
  }
  extend(start, end);
  // "(+)" is one token, Oracle's outer-join mark: the name before it is a column, not a function.
  if (*pos_ == '(' && std::strncmp(pos_, "(+)", 3) != 0) {
    pushOp({start, kOpFunction, terms_.size() - 1});
    ++pos_;
    terms_.back().end = static_cast<uint32_t>(pos_ - text_);
    return 0;
  }
  terms_.back().tag = terms_.back().tag == kTagNone ? tableOf(parts) : mergeTags(terms_.back().tag, tableOf(parts));
  return 0;
}

bool JoinSplitter::reduceOne() {
  const Op op = ops_.back();
  ops_.pop_back();
  switch (op.kind) {
    case kOpAnd: {
      int pending = 0;
      for (const Term& e : terms_) {
        if (e.tag == kTagSeveral) ++pending;
        else if (e.tag == kTagAnd && pending > 0) --pending;
      }
      const bool rightIsTerm = !terms_.empty() && terms_.back().tag != kTagAnd;
      if (pending == 0 && rightIsTerm && terms_.size() >= 2 && terms_[terms_.size() - 2].tag != kTagAnd &&
          terms_.size() - 1 > op.base) {
        const Term right = terms_.back();
        terms_.pop_back();
        terms_.back().end = std::max(terms_.back().end, right.end);
      } else {
        pushTerm(op.position, op.position + 3);
        terms_.back().tag = kTagAnd;
      }
      return true;
    }
    case kOpOr: {
      if (terms_.empty()) return true;  // "OR" with no term on either side
      const size_t from = op.base < terms_.size() ? op.base : terms_.size() - 1;
      // The operands and the AND marks between them stand in any order: the merged term runs
      // from the first start to the last end among them.
      Term merged{terms_[from].start, terms_[from].end, kTagNone};
      for (size_t i = from; i < terms_.size(); ++i) {
        merged.start = std::min(merged.start, terms_[i].start);
        merged.end = std::max(merged.end, terms_[i].end);
      }
      terms_.resize(from);
      terms_.push_back(merged);
      return true;
    }
    case kOpBetween:
      return true;
    case kOpFunction: case kOpParen: {
      if (op.kind == kOpFunction && terms_.size() > op.base + 1) {
        Term& f = terms_[op.base];
        for (size_t i = op.base + 1; i < terms_.size(); ++i)
          if (terms_[i].tag != kTagAnd) f.tag = mergeTags(f.tag, terms_[i].tag);
        terms_.resize(op.base + 1);
      }
      if (op.kind == kOpParen && op.continues && op.base > 0 && terms_.size() > op.base) {
        // A bracket that continues the term before it ("NOT (", "IN (", "x (a AND b)") belongs
        // to that term whole, whatever terms and ANDs it holds: none of them is cut out alone.
        Term& owner = terms_[op.base - 1];
        for (size_t i = op.base; i < terms_.size(); ++i) {
          if (terms_[i].tag != kTagAnd) owner.tag = mergeTags(owner.tag, terms_[i].tag);
          owner.end = std::max(owner.end, terms_[i].end);
        }
        terms_.resize(op.base);
        terms_.back().end = std::max(terms_.back().end, closeEnd_);
        return false;
      }
      if (terms_.empty() || terms_.back().tag == kTagAnd) return false;
      if (op.kind == kOpParen && terms_.size() > op.base) {
        // Set back to the "(": a term never starts later, nor ends earlier, than it did.
        terms_.back().start = std::min(terms_.back().start, op.position);
      }
      terms_.back().end = std::max(terms_.back().end, closeEnd_);
      return false;
    }
  }
  return true;
}

// BETWEEN, AND and OR: reduce what binds more tightly, then push.
void JoinSplitter::binary(OpKind kind, uint32_t start) {
  while (!ops_.empty() && ops_.back().kind <= kind) {
    if (ops_.back().kind == kOpBetween) {
      ops_.pop_back();
      // BETWEEN takes this AND as its own: the bounds join the term before it.
      if (terms_.size() >= 2) {
        const Term right = terms_.back();
        terms_.pop_back();
        terms_.back().end = std::max(terms_.back().end, right.end);
        terms_.back().tag = mergeTags(terms_.back().tag, right.tag);
      }
      open_ = true;
      return;
    }
    reduceOne();
  }
  pushOp({start, kind, kind == kOpOr ? levelBase() : terms_.size() - (terms_.empty() ? 0 : 1)});
  open_ = false;
}

void JoinSplitter::closeParen(uint32_t end) {
  closeEnd_ = end;
  while (!ops_.empty()) {
    if (!reduceOne()) break;
  }
  open_ = !terms_.empty() && terms_.back().tag != kTagAnd;
}

uint16_t JoinSplitter::skipSubquery(uint32_t& end) {
  TokenBuffer t;
  uint32_t at = 0;
  for (int depth = 1; depth > 0;) {
    if (uint16_t rc = next(t, at); rc != 0) return rc;
    if (t[0] == '\0') break;
    depth += std::strcmp(t, "(") == 0 ? 1 : std::strcmp(t, ")") == 0 ? -1 : 0;
  }
  end = static_cast<uint32_t>(pos_ - text_);
  return 0;
}

uint16_t JoinSplitter::run(char* join) {
  join[0] = '\0';
  pos_ = text_;
  TokenBuffer t;
  uint32_t start = 0;
  for (;;) {
    if (uint16_t rc = next(t, start); rc != 0) return rc;
    const uint32_t end = static_cast<uint32_t>(pos_ - text_);
    if (t[0] == '\0') break;
    const auto c = static_cast<unsigned char>(t[0]);
    if (is(t, "BETWEEN")) binary(kOpBetween, start);
    else if (is(t, "AND")) binary(kOpAnd, start);
    else if (is(t, "OR")) binary(kOpOr, start);
    else if (std::strcmp(t, "(") == 0) {
      const bool continues = open_ && !terms_.empty() && terms_.back().tag != kTagAnd;
      pushOp({continues ? terms_.back().start : start, kOpParen, terms_.size(), continues});
      open_ = false;
    } else if (std::strcmp(t, ")") == 0) {
      closeParen(end);
    } else if (is(t, "SELECT")) {
      uint32_t close = end;
      if (uint16_t rc = skipSubquery(close); rc != 0) return rc;
      closeParen(close);
    } else if (std::strcmp(t, ".") == 0 && pos_[0] == '.' && pos_[1] == '.') {
      pos_ += 2;
      extend(start, static_cast<uint32_t>(pos_ - text_));
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c != 0xD7 && c != 0xF7) ||
               (conn_->nameQuote != '\0' && t[0] == conn_->nameQuote)) {
      if (uint16_t rc = nameToken(t, start); rc != 0) return rc;
    } else {
      extend(start, end);
    }
  }
  closeEnd_ = static_cast<uint32_t>(pos_ - text_);
  while (!ops_.empty()) reduceOne();
  cutOut(join);
  return 0;
}

// What goes between two joins in the join text: " AND" and a line feed, or, where the two stood
// closer than that with only their AND between ("x AND(y)", "x AND,y"), that text as written, so
// that the joins always fit in a buffer as long as the WHERE text.
std::string JoinSplitter::separator(size_t previousEnd, size_t nextStart) const {
  static constexpr char kSeparator[] = " AND\n";
  if (nextStart < previousEnd || nextStart - previousEnd >= sizeof kSeparator - 1) return kSeparator;
  const std::string gap(text_ + previousEnd, nextStart - previousEnd);
  size_t from = 0, to = gap.size();
  while (from < to && utlIsBlank(gap[from])) ++from;
  while (to > from && utlIsBlank(gap[to - 1])) --to;
  return utlStrCmpI(gap.substr(from, to - from).c_str(), "AND") == 0 ? gap : std::string(kSeparator);
}

// Moves every join term, and the AND that tied it to the rest, out of the WHERE text.
void JoinSplitter::cutOut(char* join) {
  const size_t length = std::strlen(text_);
  std::vector<bool> removed(length, false);
  std::vector<bool> used(terms_.size(), false);
  std::string joins;
  size_t previousEnd = 0;
  auto removeRange = [&](size_t from, size_t to) {
    for (size_t i = from; i < to && i < length; ++i) removed[i] = true;
  };
  for (size_t i = 0; i < terms_.size(); ++i) {
    if (terms_[i].tag != kTagSeveral) continue;
    // Two joins with no AND written between them are no two conditions ("D.B A )A D.A"): writing
    // them apart would add an AND, so nothing moves, however the text is spaced.
    const auto andBetween = [&](const Term& e) {
      return e.tag == kTagAnd && e.start >= previousEnd && e.end <= terms_[i].start;
    };
    if (!joins.empty() && std::none_of(terms_.begin(), terms_.end(), andBetween)) return;
    int count = 0;
    for (size_t j = i + 1; j < terms_.size(); ++j) {
      if (terms_[j].tag != kTagAnd) {
        ++count;
        continue;
      }
      if (count > 0) --count;
      if (count == 0 && !used[j]) {
        used[j] = true;
        size_t from = terms_[j].start, to = terms_[j].end;
        while (from > 0 && utlIsBlank(text_[from - 1])) --from;
        while (to < length && utlIsBlank(text_[to])) ++to;
        removeRange(from, to);
        break;
      }
    }
    if (!joins.empty()) joins += separator(previousEnd, terms_[i].start);
    previousEnd = terms_[i].end;
    joins.append(text_ + terms_[i].start, terms_[i].end - terms_[i].start);
    removeRange(terms_[i].start, terms_[i].end);
  }
  // The caller's buffer holds as much as the WHERE text; separators can make the joins longer
  // ("x AND(y)"): then nothing moves and the whole text stays the restriction.
  if (joins.size() > length) return;
  std::memcpy(join, joins.c_str(), joins.size() + 1);
  compact(text_, removed);
}

}  // namespace

ZB_EXPORT uint16_t SQLJOINEXPRESSIONS(SqlCursor* cursor, CmgConnection* conn, MemPool pool, char* whereText,
                                      char* joinBuffer, char** detail, JoinTableArray* tables) noexcept {
  if (detail != nullptr) *detail = nullptr;
  if (whereText == nullptr || joinBuffer == nullptr || conn == nullptr) return 0;
  joinBuffer[0] = '\0';
  if (tables == nullptr) {
    if (cursor == nullptr) return 3;
    tables = sqlTableColumnNames(cursor);
    if (tables == nullptr) return 3;
  }
  const std::string original = whereText;
  JoinSplitter splitter(conn, whereText, tables);
  uint16_t rc = 0;
  try {
    rc = splitter.run(joinBuffer);
  } catch (const Overflow&) {
    std::memcpy(whereText, original.c_str(), original.size() + 1);
    joinBuffer[0] = '\0';
    return 0;
  } catch (const std::bad_alloc&) {
    return kSqlMsgNoMemory;
  }
  if (rc != 0) {
    std::memcpy(whereText, original.c_str(), original.size() + 1);
    joinBuffer[0] = '\0';
    if (detail != nullptr) *detail = MEMALLOCSTR(pool, splitter.failedToken.c_str());
  }
  return rc;
}
