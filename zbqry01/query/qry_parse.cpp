// The SQL parser.
#include "zbqry01/query/qry_parse.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/dialog.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_messages.h"
#include "zbqry01/query/qry_operators.h"
#include "zbqry01/query/qry_text.h"
#include "zmutl01/foundation/tok_token.h"

namespace {

constexpr size_t kJoinMessageMax = 512;

struct ClausesDeleter {
  void operator()(SqlClauses* c) const { qryFreeClauses(c); }
};
using ClausesPtr = std::unique_ptr<SqlClauses, ClausesDeleter>;

class Parser {
 public:
  Parser(QueryModel& model, bool report) : model_(model), env_(*model.env), report_(report) {}

  ParseResult Run(const char* text);

 private:
  // Records the first error and shows it when reporting; false, for `return fail(...)`.
  bool fail(uint16_t id) {
    if (result_.error == 0) {
      result_.error = id;
      if (report_) bldShowError(env_.window, id);
    }
    return false;
  }
  // A statement the model cannot hold, kept as text by the caller; false, for `return ...`.
  bool notRepresentable() {
    result_.notRepresentable = true;
    return false;
  }
  bool fromClause(const char* from);
  bool endEntry(std::string& entry, size_t optionsEnd, size_t aliasAt);
  bool selectList(const SqlClauses& c, const std::string& text);
  bool joinsAndWhere(char* where);
  bool itemList(const char* text, bool withDirections);
  bool conditions(const char* text, ConditionKind kind) {
    if (text == nullptr || qryTrim(text).empty()) return true;
    const uint16_t rc = qrySplitConditions(model_, text, kind, false);
    return rc == 0 || fail(rc);
  }

  QueryModel& model_;
  const QueryEnv& env_;
  bool report_;
  ParseResult result_;
};

ParseResult Parser::Run(const char* text) {
  if (env_.operators == nullptr || env_.operators->Count() == 0) {
    fail(kMsgUnknownDatabase);
    return result_;
  }
  StatusScope status(env_, kStrParsing);
  std::string buffer = text != nullptr ? text : "";
  SqlClauses* raw = nullptr;
  const uint16_t rc = SQLPARSE(env_.connection, bldCurrentPool(), &raw, buffer.data());
  ClausesPtr clauses(raw);
  if (rc != 0) fail(rc);
  if (clauses == nullptr || rc != 0) return result_;
  const SqlClauses& c = *clauses;
  if (c.restText != nullptr || c.computeText != nullptr || c.optionsText != nullptr) {
    result_.notRepresentable = true;
    return result_;
  }
  if ((c.clauseFlags & kSqlClauseNotSelect) != 0) {
    result_.notSelect = true;
    return result_;
  }
  model_.distinct = (c.clauseFlags & kSqlClauseDistinct) != 0;
  const bool ok = fromClause(c.fromText) && selectList(c, buffer) && joinsAndWhere(c.whereText) &&
                  itemList(c.orderByText, true) && itemList(c.groupByText, false) &&
                  conditions(c.havingText, ConditionKind::kHaving);
  result_.parsed = ok;
  return result_;
}

bool Parser::fromClause(const char* from) {
  if (from == nullptr) return env_.Dialect() == kDialectSqlServer || fail(kMsgNoFromClause);
  const uint16_t dialect = env_.Dialect();
  const char* pos = from;
  std::string entry;
  size_t optionsEnd = 0;
  size_t aliasAt = std::string::npos;  // where the entry's alias starts
  size_t outerAt = std::string::npos;  // Informix: where the outer table's own entry starts
  size_t nameStart = 0;                // where the entry's name starts (after Informix's OUTER)
  // The clause analysis reads each part of a table name (the first of an entry, after Informix's
  // OUTER too, and each after a "." or "@") as a file-name word unless it is quoted, and the
  // words after the name as SQL tokens, on every source: so are they read here, so that a name is
  // the same name ("T\x85X", "A'B") and an alias the same alias (a quoted one with its blanks).
  bool namePart = true;
  const auto read = [&](QryToken& token) {
    const char* at = pos;
    while (*at == ' ' || (*at >= '\t' && *at <= '\r')) ++at;
    const CmgConnection* conn = env_.connection;
    const bool quoted = conn != nullptr && *at != '\0' && (*at == conn->identifierQuote || *at == conn->nameQuote);
    const uint16_t flags = namePart && !quoted ? kQryTokFile : kQryTokSql;
    return qryNextToken(from, &pos, flags, token) == 0;
  };
  QryToken t, next;
  if (!read(t)) return fail(kMsgUnmatchedQuote);
  while (!t.Empty()) {
    if (t.text[0] == '?') return fail(kMsgMarkerPlace);
    // An entry without a table (",," or a leading ",") would become a table named ",".
    if (t.Is(",")) return notRepresentable();
    const std::string_view raw = t.Raw(from);
    // The clause analysis reads an outer-join mark after a group as the entry's alias.
    if (optionsEnd > 0 && t.Is("(+)")) return notRepresentable();
    if (raw.front() == '(') {
      // Options (or, in a dialect without them, a group that belongs to the table as the clause
      // analysis reads it): the characters up to the matching ")" as they are; brackets inside
      // quotes are text (a date format, a delimiter), as the clause analysis reads them.
      int depth = 0;
      size_t at = t.start;
      for (; from[at] != '\0'; ++at) {
        if (tokIsQuote(from[at])) {
          const char quote = from[at];
          ++at;
          while (from[at] != '\0' && from[at] != quote) ++at;
          if (from[at] == '\0') break;
          continue;
        }
        depth += from[at] == '(' ? 1 : from[at] == ')' ? -1 : 0;
        if (depth == 0) break;
      }
      if (from[at] == '\0') return fail(kMsgFileOptionsParen);
      entry.append(from + t.start, at + 1 - t.start).append(" ");
      optionsEnd = entry.size();
      pos = from + at + 1;
      namePart = false;
    } else {
      // A part of a qualified or linked name joins the name before it, whatever blanks stand
      // between ("scott . emp", "t @ remote"), as the clause analysis reads the name.
      const auto joiner = [](char c) { return c == '.' || c == '@'; };
      // Until the alias (or the options) a word that starts with one is a part too; after them
      // no word is, whatever it ends with ("T 001." has the alias "001.").
      const bool part = aliasAt == std::string::npos && optionsEnd == 0 && (namePart || joiner(raw.front()));
      const bool entryStart = entry.empty();
      if (!part && aliasAt == std::string::npos) aliasAt = entry.size();
      if (part && entry.size() > nameStart && (joiner(raw.front()) || joiner(raw.back())))
        entry = std::string(qryTrimRight(entry));
      entry.append(raw);
      if (!part || !joiner(raw.back())) entry.append(" ");
      // Informix's OUTER stands before the name, which the table list reads from the alias text;
      // the name after it is read as any entry's name.
      const bool outer = entryStart && dialect == kDialectInformix && t.Is("OUTER");
      if (outer) outerAt = nameStart = entry.size();
      namePart = (part && joiner(raw.back())) || outer;
    }
    if (!read(next)) return fail(kMsgUnmatchedQuote);
    if (next.Empty() || next.Is(",")) {
      if (!endEntry(entry, optionsEnd, outerAt != std::string::npos ? outerAt : aliasAt)) return false;
      entry.clear();
      optionsEnd = 0;
      aliasAt = std::string::npos;
      outerAt = std::string::npos;
      nameStart = 0;
      namePart = true;
      if (next.Is(",") && !read(next)) return fail(kMsgUnmatchedQuote);
    }
    t = next;
  }
  // Display names name the tables everywhere in the builder's SQL: two tables that show the same
  // one ("T X, X") cannot be told apart, and the numbers given to later defaults would change
  // with the order the tables are written in (a self-join is written right after its table).
  std::vector<std::string> shown;
  for (ListNode* n = model_.tables.First(); n != nullptr; n = n->next) {
    const auto* table = static_cast<const TableItem*>(n->item);
    if (table->inUse) shown.emplace_back(table->DisplayName());
    // Informix reads a table named OUTER with an alias after it as the outer table of that name.
    if (table->inUse && table->hasAlias && dialect == kDialectInformix && table->prefix.Length() == 0 &&
        table->name.Data() != nullptr && std::strcmp(table->name.Data(), "OUTER") == 0)
      return notRepresentable();
    if (n == model_.tables.Last()) break;
  }
  std::sort(shown.begin(), shown.end());
  if (std::adjacent_find(shown.begin(), shown.end()) != shown.end() || !model_.tables.ReadsBackAsListed())
    return notRepresentable();
  model_.tables.MarkAmbiguous();
  return true;
}

// True when a FROM entry's table text has no table in it: options or a bracketed group with no
// name in front (a derived table, "(+)"), a stray closing bracket, a qualifier with nothing after
// it ("A.", "@"), which would take the alias written after it into the name, or a path with no
// file name.
bool namesNoTable(const std::string& table) {
  if (table.empty() || table.front() == '(' || table.front() == ')') return true;
  const std::string name(qryTrimRight(table.substr(0, table.find('('))));
  if (name.empty() || name.back() == '.' || name.back() == '@') return true;
  const size_t at = name.find_last_of(":\\");
  return at != std::string::npos && (at + 1 == name.size() || name[at + 1] == '.');
}

// True when a table name holds a quote character other than the pair that quotes it whole:
// comments and clauses are read with every quote of the statement paired, so the text written
// back (with a numbered alias in quotes, or options) would pair them otherwise ("Z'R, Z'R").
bool quoteInside(const CmgConnection* conn, const std::string& table) {
  if (conn == nullptr) return false;
  // The tokenizer pairs its own three quote characters whatever the source quotes with.
  const auto quote = [&](char c) {
    return c != '\0' && (tokIsQuote(c) || c == conn->literalQuote || c == conn->identifierQuote || c == conn->nameQuote);
  };
  size_t at = 0;
  if (!table.empty() && quote(table[0])) {
    at = table.find(table[0], 1);
    if (at == std::string::npos) return true;
    ++at;
  }
  for (; at < table.size() && table[at] != '('; ++at)  // options and groups are read as tokens
    if (quote(table[at])) return true;
  return false;
}

bool Parser::endEntry(std::string& entry, size_t optionsEnd, size_t aliasAt) {
  entry = std::string(qryTrimRight(entry));
  if (env_.Dialect() == kDialectInformix) {
    const std::string upper = qryUpper(entry);
    const size_t outer = upper.find("OUTER");
    if (outer != std::string::npos && qryTrim(upper.substr(outer + 5)).starts_with("(")) return notRepresentable();
  }
  // The name ends where its options end, or where the words after it begin (a quoted name may
  // hold blanks).
  size_t blank = optionsEnd > 0 ? optionsEnd : aliasAt;
  if (blank != std::string::npos && blank >= entry.size()) blank = std::string::npos;
  std::string table = entry, alias;
  if (blank != std::string::npos) {
    table = std::string(qryTrimRight(entry.substr(0, blank)));
    alias = std::string(qryTrim(entry.substr(blank)));
  }
  if (namesNoTable(table) || quoteInside(env_.connection, table)) return notRepresentable();
  if (model_.tables.AddTable(table.c_str(), alias.empty() ? nullptr : alias.c_str(), true, 0) == 0)
    result_.tableWithoutColumns = true;
  return true;
}

// True when the second token of a select item is "=" (the clause analysis takes the first as the
// item's alias then).
bool readsAsLeadingAlias(const std::string& item) {
  const char* pos = item.c_str();
  QryToken first, second;
  return qryNextToken(item.c_str(), &pos, kQryTokSql, first) == 0 && !first.Empty() &&
         qryNextToken(item.c_str(), &pos, kQryTokSql, second) == 0 && second.Is("=");
}

// True when an item starts with the word ALL or DISTINCT, which the clause analysis reads as the
// statement's own when it follows SELECT.
bool startsWithQuantifier(const std::string& item) {
  const char* pos = item.c_str();
  QryToken first;
  return qryNextToken(item.c_str(), &pos, kQryTokSql, first) == 0 && (first.Is("ALL") || first.Is("DISTINCT"));
}

bool Parser::selectList(const SqlClauses& c, const std::string& text) {
  const char* alias = c.aliasTexts;
  for (uint16_t i = 0; i < c.itemCount; ++i) {
    const SqlSelectItem& item = c.items[i];
    const std::string itemText = text.substr(item.offset, item.length);
    // Aliases are taken in item order, a wildcard's too, so that each later item keeps its own.
    const char* itemAlias = nullptr;
    if ((item.flags & kSqlItemAliased) != 0 && alias != nullptr && *alias != '\0') {
      itemAlias = alias;
      alias += std::strlen(alias) + 1;
    }
    if ((item.flags & kSqlItemWildcard) != 0) {
      std::vector<std::string> fields;
      if (itemText == "*") {
        fields = qryFieldNames(model_, nullptr, true);
      } else {
        if (itemText.size() < 2 || itemText.compare(itemText.size() - 2, 2, ".*") != 0) return fail(kMsgBadWildcard);
        const std::string table(qryTrimRight(itemText.substr(0, itemText.size() - 2)));
        if (model_.tables.FindByName(table.c_str(), true) == nullptr) return fail(kMsgBadWildcard);
        fields = qryFieldNames(model_, table.c_str(), true);
      }
      // No column to name (no table, or none read): the wildcard stays as written.
      if (fields.empty()) fields.push_back(itemText);
      for (const std::string& f : fields)
        if (!model_.select.AppendText(f.c_str())) return fail(kMsgParserNoMemory);
      continue;
    }
    if (!itemText.empty() && itemText[0] == '?') return fail(kMsgMarkerPlace);
    std::string kept = itemText;
    // The first item is written right after SELECT: one that starts with ALL or DISTINCT would
    // lose that word to the statement, unless its alias stands in front.
    const bool quantifierFirst = model_.select.Count() == 0 && !model_.distinct && startsWithQuantifier(itemText);
    if (quantifierFirst && itemAlias == nullptr) return notRepresentable();
    // An item that reads as "name = expression" keeps its alias in front, or it would be read as
    // that name's expression the next time.
    if (itemAlias != nullptr && (readsAsLeadingAlias(itemText) || quantifierFirst))
      kept = std::string(itemAlias) + " = " + itemText;
    else if (itemAlias != nullptr)
      kept.append(" ").append(itemAlias);
    if (!model_.select.AppendText(kept.c_str())) return fail(kMsgParserNoMemory);
  }
  return true;
}

// The join splitter reads a name directly followed by "(" as a function call, so "E.A(+)" would
// never be a join: a blank goes before each "(+)" outside quotes.
std::string spacedOuterJoins(const QueryEnv& env, const char* where) {
  std::string out;
  char quote = 0;
  for (const char* p = where; *p != '\0'; ++p) {
    if (quote == 0 && (*p == '\'' || *p == '"')) {
      quote = *p;
    } else if (quote != 0 && *p == quote) {
      quote = 0;
    }
    if (quote == 0 && env.OuterJoinStyle() == 2 && std::strncmp(p, "(+)", 3) == 0 && p != where && p[-1] != ' ')
      out += ' ';
    out += *p;
  }
  return out;
}

// True when each join after the first is joined to the one before by AND, and the first by nothing.
bool joinedByAndAlone(const BlockList& joins) {
  bool first = true;
  for (ListNode* n = joins.First(); n != nullptr; n = n->next) {
    const uint8_t connector = static_cast<const ConditionItem*>(n->item)->connector;
    if (connector != (first ? kConnNone : kConnAnd)) return false;
    first = false;
    if (n == joins.Last()) break;
  }
  return true;
}

// True when each join's brackets close within it: the joins' own brackets are not written, so a
// join holding a ")" whose "(" was counted before it ("(A + B) = C") would come back unmatched.
bool bracketsCloseWithin(const BlockList& joins) {
  for (ListNode* n = joins.First(); n != nullptr; n = n->next) {
    const char* text = static_cast<const ConditionItem*>(n->item)->text;
    const char* pos = text;
    int depth = 0;
    for (QryToken t; qryNextToken(text, &pos, kQryTokSql, t) == 0 && !t.Empty() && depth >= 0;)
      depth += t.Is("(") ? 1 : t.Is(")") ? -1 : 0;
    if (depth != 0) return false;
    if (n == joins.Last()) break;
  }
  return true;
}

// True when the clause analysis reads the text after WHERE as that clause, whole.
bool readsAsOneWhereClause(const QueryEnv& env, const std::string& where) {
  std::string statement = "SELECT * FROM T WHERE " + where;
  SqlClauses* raw = nullptr;
  const uint16_t rc = SQLPARSE(env.connection, bldCurrentPool(), &raw, statement.data());
  ClausesPtr c(raw);
  return rc == 0 && c != nullptr && c->whereText != nullptr && qryTrim(c->whereText) == qryTrim(where) &&
         c->groupByText == nullptr && c->havingText == nullptr && c->orderByText == nullptr &&
         c->restText == nullptr && c->computeText == nullptr && c->optionsText == nullptr;
}

// True when two condition lists hold the same conditions with the same connectors.
bool sameConditions(const BlockList& a, const BlockList& b) {
  if (a.Count() != b.Count()) return false;
  for (int32_t i = 0; i < a.Count(); ++i) {
    const ConditionItem* x = a.ConditionAt(i);
    const ConditionItem* y = b.ConditionAt(i);
    if (x->connector != y->connector || std::strcmp(x->text, y->text) != 0) return false;
  }
  return true;
}

// The join splitter on a WHERE text: 0 with the joins in *joins and the restriction left in
// *where, or its message id.
uint16_t splitJoins(QueryModel& model, std::string& where, std::string* joins) {
  joins->assign(where.size() + 1, '\0');
  JoinTableArray* array = model.tables.BuildJoinArray();
  if (array == nullptr) return kMsgOutOfMemory;
  char* detail = nullptr;
  const uint16_t rc = SQLJOINEXPRESSIONS(nullptr, model.env->connection, bldCurrentPool(), where.data(),
                                         joins->data(), &detail, array);
  TableList::FreeJoinArray(array);
  MEMFREE(bldCurrentPool(), detail);
  joins->resize(std::strlen(joins->c_str()));
  where.resize(std::strlen(where.c_str()));
  return rc;
}

bool Parser::joinsAndWhere(char* whereText) {
  if (whereText == nullptr) return true;
  std::string where = spacedOuterJoins(env_, whereText);
  if (model_.tables.inUseCount > 1) {
    std::string joins;
    const uint16_t rc = splitJoins(model_, where, &joins);
    if (rc == kMsgOutOfMemory) return fail(rc);
    if (rc != 0) {
      // The splitter's box is shown whether or not the parse reports.
      std::string message = bldLoadText(rc, kJoinMessageMax);
      std::string caption = bldLoadText(kStrBuilderCaption, kBoxCaptionMax);
      if (caption.empty()) caption = "Zorbel SQL Builder";
      win::MessageBeep(0);
      win::MessageBox(env_.window, message.c_str(), caption.c_str(), win::MB_ICONEXCLAMATION);
      if (result_.error == 0) result_.error = rc;
      return false;
    }
    // Joins the model cannot hold are kept as text, not dropped (their errors are not shown).
    // The model joins its joins by AND alone: a NOT between or before them would be lost.
    if (!qryTrim(joins).empty() && (qrySplitConditions(model_, joins, ConditionKind::kJoins, false) != 0 ||
                                    !joinedByAndAlone(model_.joins) || !bracketsCloseWithin(model_.joins)))
      return notRepresentable();
  }
  if (!conditions(where.c_str(), ConditionKind::kWhere)) return false;
  if (model_.joins.Count() == 0) return true;
  // Joins come out of a WHERE joined by AND at its top only; where the conditions still hold an OR
  // at their top (the join splitter read the text otherwise), the brackets the builder writes
  // around them would come back as the conditions' own.
  if (qryBracketsConditions(model_)) return notRepresentable();
  // The builder writes the joins first and without their brackets, and the splitter reads terms
  // in their order: where the text as written is another WHERE clause to the clause analysis
  // (a word of a join that stood inside brackets), or the splitter finds other joins in it, the
  // statement would change when saved.
  std::string written;
  const std::string text = qryWhereText(model_, &written);
  if (!readsAsOneWhereClause(env_, text)) return notRepresentable();
  std::string again = spacedOuterJoins(env_, text.c_str());
  written = spacedOuterJoins(env_, written.c_str());
  std::string joins;
  if (splitJoins(model_, again, &joins) != 0 || qryTrim(again) != qryTrim(written)) return notRepresentable();
  QueryModel found(&env_);
  if (!found.params.CopyFrom(model_.params)) return fail(kMsgParserNoMemory);
  if (qrySplitConditions(found, joins, ConditionKind::kJoins, false) != 0 || !sameConditions(found.joins, model_.joins))
    return notRepresentable();
  return true;
}

// ORDER BY (with directions) or GROUP BY: items separated by "," outside parentheses.
bool Parser::itemList(const char* text, bool withDirections) {
  if (text == nullptr) return true;
  const uint16_t parensError = withDirections ? kMsgOrderByParens : kMsgGroupByParens;
  const char* pos = text;
  size_t itemStart = 0;
  size_t itemEnd = std::string::npos;  // where a direction word cut the item
  uint8_t direction = kSortAscending;
  int depth = 0;
  bool blankSeen = false;  // white space has followed a token of the item
  bool tokenSeen = false;
  size_t prevEnd = 0;
  while (true) {
    QryToken t;
    if (qryNextToken(text, &pos, kQryTokSql, t) != 0) return fail(kMsgUnmatchedQuote);
    if (t.Empty() || (depth == 0 && t.Is(","))) {
      if (depth != 0) return fail(parensError);
      const size_t end = itemEnd != std::string::npos ? itemEnd : t.Empty() ? std::strlen(text) : t.start;
      const std::string_view item = qryTrim(std::string_view(text + itemStart, end - itemStart));
      if (!item.empty()) {
        const bool added = withDirections
                               ? model_.orderBy.AppendBlock(SortItem::Make(direction, item.data(),
                                                                           static_cast<int32_t>(item.size())))
                               : model_.groupBy.AppendText(item.data(), static_cast<int32_t>(item.size()));
        if (!added) return fail(kMsgParserNoMemory);
      }
      if (t.Empty()) return true;
      itemStart = t.end;
      itemEnd = std::string::npos;
      direction = kSortAscending;
      blankSeen = false;
      tokenSeen = false;
      continue;
    }
    // Brackets count to the item's end: one opened after the direction holds the clause's rest.
    if (t.Is("(")) {
      ++depth;
    } else if (t.Is(")") && --depth < 0) {
      return fail(parensError);
    }
    if (itemEnd != std::string::npos) continue;  // words after the direction are not the item's
    blankSeen = blankSeen || (tokenSeen && t.start > prevEnd);
    tokenSeen = true;
    prevEnd = t.end;
    if (t.Is("(") || t.Is(")")) {
      continue;
    } else if (t.text[0] == '?' && !env_.NoParameters()) {
      if (t.text[1] == '\0') return fail(kMsgBadParamName);
      model_.params.UseOrAdd(env_, t.text + 1);
    } else if (withDirections && depth == 0 && blankSeen && (t.Is("DESC") || t.Is("ASC"))) {
      direction = t.Is("DESC") ? kSortDescending : kSortAscending;
      itemEnd = t.start;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Conditions

class ConditionSplitter {
 public:
  ConditionSplitter(QueryModel& model, std::string text, ConditionKind kind)
      : model_(model), env_(*model.env), text_(std::move(text)), kind_(kind) {}

  uint16_t Run();

 private:
  struct Condition {
    size_t start = 0;
    uint8_t connector = kConnNone;
    uint8_t open = 0;
    uint8_t close = 0;
    size_t opPos = 0;
    size_t rightStart = 0;
    bool opSeen = false;
    bool atStart = true;  // only "(" read so far
    int between = 0;
    int leftParens = 0;
    int rightParens = 0;
    std::vector<size_t> cuts;  // condition-level ")" after the operator
  };

  uint16_t error(uint16_t where, uint16_t having) const {
    return kind_ == ConditionKind::kHaving ? having : where;
  }
  uint16_t next(QryToken& t) {
    return qryNextToken(text_.c_str(), &pos_, kQryTokSql, t) != 0 ? kMsgUnmatchedQuote : 0;
  }
  uint16_t operatorToken(const QryToken& t);
  uint16_t endCondition(size_t end);
  bool holdsOperator(const std::string& side) const;
  bool holdsMarker(const std::string& side) const;
  uint16_t store(const std::string& body, uint16_t leftLength, uint16_t rightOffset);
  void startAfter(const QryToken& t) {
    c_.start = t.end;
    while (c_.start < text_.size() && (text_[c_.start] == ' ' || (text_[c_.start] >= '\t' && text_[c_.start] <= '\r')))
      ++c_.start;
  }

  QueryModel& model_;
  const QueryEnv& env_;
  std::string text_;
  ConditionKind kind_;
  const char* pos_ = nullptr;
  Condition c_;
  int depth_ = 0;
  int closing_ = 0;
};

uint16_t ConditionSplitter::operatorToken(const QryToken& t) {
  c_.opPos = t.start;
  c_.opSeen = true;
  c_.atStart = false;
  if (t.Is("BETWEEN")) ++c_.between;
  QryToken after;
  const char* keep = pos_;
  if (uint16_t rc = next(after); rc != 0) return rc;
  if (t.Is("IS") && after.Is("NOT")) {
    c_.rightStart = after.end;
  } else if (t.Is("NOT") && (after.Is("LIKE") || after.Is("BETWEEN") || after.Is("IN") || after.Is("EXISTS") ||
                             after.Is("CONTAINS") || after.Is("MATCHES"))) {
    if (after.Is("BETWEEN")) ++c_.between;
    c_.rightStart = after.end;
  } else {
    pos_ = keep;
    c_.rightStart = t.end;
  }
  while (c_.rightStart < text_.size() && text_[c_.rightStart] == ' ') ++c_.rightStart;
  if (qryTrim(std::string_view(text_).substr(c_.rightStart)).empty())
    return error(kMsgWhereNoValue, kMsgHavingNoValue);
  return 0;
}

uint16_t ConditionSplitter::Run() {
  pos_ = text_.c_str();
  bool firstToken = true;
  bool afterDot = false;
  while (true) {
    QryToken t;
    if (uint16_t rc = next(t); rc != 0) return rc;
    if (t.Empty()) break;
    const bool first = firstToken;
    firstToken = false;
    // A word after a "." is a part of a name ("E.OR"), as the join splitter reads it, not a
    // connector, an operator or a BETWEEN's AND.
    const auto c0 = static_cast<unsigned char>(t.text[0]);
    const bool namePart = afterDot && ((c0 >= 'A' && c0 <= 'Z') || (c0 >= 'a' && c0 <= 'z') || c0 == '_' || c0 >= 0xC0);
    afterDot = t.Is(".");
    if (namePart) {
      c_.atStart = false;
      continue;
    }
    uint8_t code = 0;
    if (bldConnectorCode(t.text, &code) != 0 && c_.opSeen && c_.between == 0 && c_.rightParens == 0) {
      if (uint16_t rc = endCondition(t.start); rc != 0) return rc;
      c_ = Condition{};
      c_.connector = code;
      startAfter(t);
      const char* keep = pos_;
      QryToken after;
      if (uint16_t rc = next(after); rc != 0) return rc;
      if (after.Is("NOT") && (code == kConnAnd || code == kConnOr)) {
        c_.connector = code == kConnAnd ? kConnAndNot : kConnOrNot;
        startAfter(after);
      } else {
        pos_ = keep;
      }
      continue;
    }
    if (t.text[0] == '?' && !env_.NoParameters()) {
      if (t.text[1] == '\0') return kMsgBadParamName;
      model_.params.UseOrAdd(env_, t.text + 1);
      c_.atStart = false;
    } else if (t.Is("AND") && c_.between > 0) {
      --c_.between;
    } else if (!c_.opSeen && c_.leftParens == 0 && (!c_.atStart || t.Is("EXISTS")) && qryIsOperatorToken(env_, t.text)) {
      if (uint16_t rc = operatorToken(t); rc != 0) return rc;
    } else if (first && t.Is("NOT")) {
      c_.connector = kConnNot;
      startAfter(t);
    } else if (t.Is("(+)")) {
      c_.atStart = false;
    } else if (t.Is("(")) {
      if (c_.atStart) {
        ++c_.open;
        ++depth_;
        startAfter(t);
      } else if (!c_.opSeen) {
        ++c_.leftParens;
      } else {
        ++c_.rightParens;
      }
    } else if (t.Is(")")) {
      if (c_.leftParens > 0) {
        --c_.leftParens;
      } else if (!c_.opSeen) {
        if (depth_ == 0) return error(kMsgWhereParens, kMsgHavingParens);
        // A bracket closed before the condition has any text ("A = 1 AND )"): the condition the
        // connector needs is missing, and the bracket would be kept as one.
        if (c_.atStart) return c_.connector != kConnNone ? error(kMsgWhereNoValue, kMsgHavingNoValue)
                                                         : error(kMsgWhereParens, kMsgHavingParens);
        --depth_;
      } else if (c_.rightParens > 0) {
        --c_.rightParens;
      } else {
        ++c_.close;
        ++closing_;
        c_.cuts.push_back(t.start);
      }
    } else {
      c_.atStart = false;
    }
  }
  // A bracket left open inside a side would take the clauses after it into the condition.
  if (c_.leftParens != 0 || c_.rightParens != 0) return error(kMsgWhereParens, kMsgHavingParens);
  if (uint16_t rc = endCondition(text_.size()); rc != 0) return rc;
  return depth_ == closing_ ? 0 : error(kMsgWhereParens, kMsgHavingParens);
}

// True when a text holds an operator, a connector or an outer-join mark outside brackets.
bool ConditionSplitter::holdsOperator(const std::string& side) const {
  const char* pos = side.c_str();
  int depth = 0;
  for (QryToken t; qryNextToken(side.c_str(), &pos, kQryTokSql, t) == 0 && !t.Empty();) {
    uint8_t code = 0;
    if (t.Is("(")) ++depth;
    else if (t.Is(")")) --depth;
    else if (depth == 0 && (qryIsOperatorToken(env_, t.text) || bldConnectorCode(t.text, &code) != 0 || t.Is("(+)")))
      return true;
  }
  return false;
}

// True when a text holds a parameter marker the builder counts.
bool ConditionSplitter::holdsMarker(const std::string& side) const {
  if (env_.NoParameters()) return false;
  const char* pos = side.c_str();
  for (QryToken t; qryNextToken(side.c_str(), &pos, kQryTokSql, t) == 0 && !t.Empty();)
    if (t.text[0] == '?') return true;
  return false;
}

uint16_t ConditionSplitter::endCondition(size_t end) {
  if (c_.between > 0) return error(kMsgWhereBetween, kMsgHavingBetween);
  // The condition's ")" are written after it: one with more of the condition behind it has no
  // place there ("A IN)T (1)").
  for (const size_t at : c_.cuts) {
    for (size_t i = at + 1; i < end; ++i) {
      const char ch = text_[i];
      const bool cut = std::find(c_.cuts.begin(), c_.cuts.end(), i) != c_.cuts.end();
      if (!cut && ch != ' ' && (ch < '\t' || ch > '\r')) return error(kMsgWhereParens, kMsgHavingParens);
    }
  }
  // The condition's text without its condition-level ")" (they are counted instead).
  std::string body;
  // A right side that starts at or after the end (nothing written after the operator) is empty
  // at the text's end.
  size_t rightOffset = std::string::npos;
  size_t opOffset = 0;
  for (size_t i = c_.start; i < end; ++i) {
    if (i == c_.rightStart) rightOffset = body.size();
    if (i == c_.opPos) opOffset = body.size();
    bool cut = false;
    for (const size_t at : c_.cuts) cut = cut || at == i;
    if (!cut) body += text_[i];
  }
  body = std::string(qryTrimRight(body));
  rightOffset = std::min(rightOffset, body.size());
  // The right side starts at its first character, also after a tab or a line break.
  while (rightOffset < body.size() && (body[rightOffset] == ' ' || (body[rightOffset] >= '\t' && body[rightOffset] <= '\r')))
    ++rightOffset;
  // A connector with no condition behind it ("N = NOT", "A = 1 AND") would be lost: the value
  // or condition it needs is missing.
  if (body.empty() && c_.open == 0 && c_.close == 0)
    return c_.connector == kConnNone ? 0 : error(kMsgWhereNoValue, kMsgHavingNoValue);
  if (!c_.opSeen) return store(body, static_cast<uint16_t>(body.size()), static_cast<uint16_t>(body.size()));
  const std::string left(qryTrimRight(std::string_view(body).substr(0, opOffset)));
  std::string right = rightOffset <= body.size() ? body.substr(rightOffset) : std::string();
  qryFlattenWhitespace(env_.connection, right);
  if (kind_ == ConditionKind::kJoins && env_.OuterJoinStyle() == 2) {
    // The mark ends its side: text after it would be lost, so such a join stays as written.
    const auto markAtEnd = [](const std::string& side) {
      const size_t at = side.find("(+)");
      return at != std::string::npos && qryTrim(std::string_view(side).substr(at + 3)).empty() ? at : std::string::npos;
    };
    const size_t inRight = markAtEnd(right);
    const size_t inLeft = markAtEnd(left);
    // With the mark on the left the sides change places: the right side then stands first and
    // must not read as a condition of its own ("B = C" before "= A(+)").
    // Nor may a parameter of the right side then come before one of the left: the parameters are
    // listed in the order they are first used.
    const bool swapLeft = inLeft != std::string::npos && !holdsOperator(right) && !(holdsMarker(left) && holdsMarker(right));
    if (inRight != std::string::npos || swapLeft) {
      const std::string a(qryTrimRight(inRight != std::string::npos ? left : right));
      std::string b(qryTrimRight(inRight != std::string::npos ? right.substr(0, inRight) : left.substr(0, inLeft)));
      // b becomes the right side, whose line breaks read back as blanks.
      qryFlattenWhitespace(env_.connection, b);
      return store(a + kOuterJoinMark + b, static_cast<uint16_t>(a.size()),
                   static_cast<uint16_t>(a.size() + kOuterJoinMarkLength));
    }
  }
  return store(body.substr(0, rightOffset) + right, static_cast<uint16_t>(left.size()),
               static_cast<uint16_t>(std::min(rightOffset, body.size())));
}

uint16_t ConditionSplitter::store(const std::string& body, uint16_t leftLength, uint16_t rightOffset) {
  ConditionItem* item = ConditionItem::Make(c_.connector, c_.open, c_.close, leftLength, rightOffset, body.c_str(),
                                            static_cast<int32_t>(body.size()));
  if (item == nullptr) return kMsgParserNoMemory;
  BlockList& list = kind_ == ConditionKind::kWhere    ? model_.where
                    : kind_ == ConditionKind::kHaving ? model_.having
                                                      : model_.joins;
  return list.AppendBlock(item) ? 0 : kMsgParserNoMemory;
}

}  // namespace

void qryFreeClauses(SqlClauses* c) {
  if (c == nullptr) return;
  const MemPool pool = bldCurrentPool();
  for (char* text : {c->aliasTexts, c->fromText, c->whereText, c->groupByText, c->havingText, c->restText,
                     c->orderByText, c->computeText, c->optionsText})
    MEMFREE(pool, text);
  for (uint16_t i = 0; i < c->paramCount; ++i) {
    MEMFREE(pool, c->params[i].declaredName);
    MEMFREE(pool, c->params[i].valueText);
  }
  MEMFREE(pool, c->params);
  MEMFREE(pool, c);
}

ParseResult qryParseSql(QueryModel& model, const char* text, bool report) {
  Parser parser(model, report);
  return parser.Run(text);
}

uint16_t qrySplitConditions(QueryModel& model, std::string text, ConditionKind kind, bool report) {
  ConditionSplitter splitter(model, std::move(text), kind);
  const uint16_t rc = splitter.Run();
  if (rc != 0 && report && kind != ConditionKind::kJoins) bldShowError(model.env->window, rc);
  return rc;
}

ApplyResult qryApplySqlText(QueryModel*& model, const char* text, bool report, ParseResult* detail) {
  auto* scratch = new QueryModel(model->env);
  if (scratch == nullptr || !scratch->CopyTablesAndParams(*model)) {
    delete scratch;
    return ApplyResult::kRejected;
  }
  const ParseResult result = qryParseSql(*scratch, text, report);
  if (detail != nullptr) *detail = result;
  if (!result.parsed) {
    delete scratch;
    return result.notRepresentable || result.notSelect ? ApplyResult::kKeepAsText : ApplyResult::kRejected;
  }
  delete model;
  model = scratch;
  return ApplyResult::kApplied;
}

std::vector<std::string> qryFieldNames(const QueryModel& model, const char* table, bool qualify) {
  std::vector<std::string> names;
  const TableList& tables = model.tables;
  for (ListNode* n = tables.First(); n != nullptr; n = n->next) {
    const auto* t = static_cast<const TableItem*>(n->item);
    const bool wanted = table != nullptr ? std::strcmp(t->DisplayName(), table) == 0 : t->inUse;
    if (wanted) {
      std::string prefix;
      if ((table == nullptr && tables.inUseCount > 1) || (table != nullptr && qualify)) {
        // Each part of an owner or database before the table is quoted as the table is, so
        // that a name the source refuses ("*E.T") is not read as something else ("*"); a part
        // already quoted (a numbered alias) stays as it is, dots inside it included.
        const std::string display = t->DisplayName();
        const char quote = model.env->connection != nullptr ? model.env->connection->nameQuote : '\0';
        const auto addPart = [&](const std::string& part) {
          const bool quoted = quote != '\0' && part.size() >= 2 && part.front() == quote && part.back() == quote;
          prefix += (quoted ? part : qryQuoteName(model.env->connection, part.c_str())) + ".";
        };
        size_t from = 0;
        bool inQuote = false;
        for (size_t at = 0; at < display.size(); ++at) {
          if (quote != '\0' && display[at] == quote) inQuote = !inQuote;
          if (display[at] == '.' && !inQuote) {
            addPart(display.substr(from, at - from));
            from = at + 1;
          }
        }
        addPart(display.substr(from));
      }
      for (ListNode* c = t->columns.First(); c != nullptr; c = c->next) {
        const auto* column = static_cast<const ColumnItem*>(c->item);
        const std::string name = column->name.Data() != nullptr ? column->name.Data() : "";
        names.push_back(qualify && !column->unique ? prefix + name : name);
        if (c == t->columns.Last()) break;
      }
    }
    if (n == tables.Last()) break;
  }
  return names;
}
