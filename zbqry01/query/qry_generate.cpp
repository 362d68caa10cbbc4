// The SQL generator.
#include "zbqry01/query/qry_generate.h"

#include <cstring>

#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/query/qry_messages.h"

namespace {

constexpr int32_t kSqlTextReserve = 2048;

// The literals of one layout.
struct Layout {
  const char* selectHead;
  const char* selectDistinct;
  const char* itemSeparator;
  const char* from;
  const char* where;
  const char* condSeparator;
  // Stands in the connector's place for a condition without one, so that in the formatted layout
  // its text starts at the same tab stop as a text behind AND and its tab.
  const char* firstCondition;
  const char* joinAndWhere;
  const char* groupBy;
  const char* having;
  const char* orderBy;
  const char* connector[5];  // AND, OR, NOT, AND NOT, OR NOT
};

constexpr Layout kFormatted = {"SELECT\r\n\t", "SELECT DISTINCT\r\n\t", ",\r\n\t", "\r\nFROM\r\n\t",
                               "\r\nWHERE\r\n\t", "\r\n\t", "\t", "\r\n\tAND\t", "\r\nGROUP BY\r\n\t",
                               "\r\nHAVING\r\n\t", "\r\nORDER BY\r\n\t",
                               {"AND\t", "OR\t", "NOT\t", "AND NOT\t", "OR NOT\t"}};
constexpr Layout kOneLine = {"SELECT ", "SELECT DISTINCT ", ", ", " FROM ", " WHERE ", " ", " ", " AND ",
                             " GROUP BY ", " HAVING ", " ORDER BY ",
                             {"AND ", "OR ", "NOT ", "AND NOT ", "OR NOT "}};

// An unlisted connector value gives null, which appendConditions takes as a condition without a
// connector.
const char* connectorText(const Layout& l, uint8_t connector) {
  switch (connector) {
    case kConnAnd: return l.connector[0];
    case kConnOr: return l.connector[1];
    case kConnNot: return l.connector[2];
    case kConnAndNot: return l.connector[3];
    case kConnOrNot: return l.connector[4];
    default: return nullptr;
  }
}

// Goes by the node links and ends at Last() as well as at null. A return inside the callback
// leaves only the current item, so a callback cannot end the walk early.
template <class Each>
void forEach(const LinkedList& list, Each each) {
  int32_t i = 0;
  for (ListNode* n = list.First(); n != nullptr; n = n->next, ++i) {
    each(n->item, i);
    if (n == list.Last()) break;
  }
}

void appendTexts(std::string& out, const BlockList& list, const char* separator) {
  forEach(list, [&](void* item, int32_t i) {
    if (i > 0) out += separator;
    out += static_cast<const char*>(item);
  });
}

void appendTable(std::string& out, const TableItem& t) {
  if (t.prefix.Length() > 0) out.append(t.prefix.Data()).append(" ");
  out += t.name.Data() != nullptr ? t.name.Data() : "";
  StrBuf options;
  // The options follow the name without a blank, while the alias and the suffix bring their own.
  // The alias is written only with hasAlias set; a default alias stays in the model and out of the
  // SQL.
  t.options.Generate(options, false);
  if (options.Length() > 0) out += options.Data();
  if (t.hasAlias) out.append(" ").append(t.DisplayName());
  if (t.suffix.Length() > 0) out.append(" ").append(t.suffix.Data());
}

void appendJoin(std::string& out, const ConditionItem& join, char outerJoinStyle) {
  const char* text = join.text;
  // The mark the parser puts between the two sides, not a name that happens to hold its letters.
  const bool marked = join.rightOffset == join.leftLength + kOuterJoinMarkLength &&
                      std::strncmp(text + join.leftLength, kOuterJoinMark, kOuterJoinMarkLength) == 0;
  // With style 2 the mark is dropped and the right side gets the suffix: sides A.X and B.Y become
  // A.X = B.Y(+). In other styles the text goes out as stored, mark included.
  if (outerJoinStyle == 2 && marked) {
    out.append(text, join.leftLength).append(" = ").append(text + join.rightOffset).append("(+)");
  } else {
    out += text;
  }
}

// WHERE or HAVING conditions with their connectors and parentheses.
void appendConditions(std::string& out, const Layout& l, const BlockList& list, const char* separator,
                      bool leadingBlank) {
  forEach(list, [&](void* item, int32_t i) {
    const auto* c = static_cast<const ConditionItem*>(item);
    if (i > 0) out += separator;
    if (const char* word = connectorText(l, c->connector)) {
      out += word;
    } else if (leadingBlank) {
      out += l.firstCondition;
    }
    // open and close are counts: open 2, text A = 1 and close 0 give ((A = 1. The connector is
    // already out, so the parentheses stand behind it.
    out.append(c->open, '(').append(c->text).append(c->close, ')');
  });
}

// The WHERE clause without its keyword: the joins, and the conditions after them.
struct WhereParts {
  std::string joins;
  std::string conditions;
};

WhereParts whereParts(const QueryModel& model, const Layout& l) {
  WhereParts w;
  const bool joins = model.joins.Count() > 0;
  const bool conditions = model.where.Count() > 0;
  forEach(model.joins, [&](void* item, int32_t i) {
    const auto* j = static_cast<const ConditionItem*>(item);
    if (i > 0) w.joins += l.condSeparator;
    // Only a join with AND gets a word. Another one gets the filler when something else shares the
    // clause, so that the lines stay aligned; a lone join needs none.
    if (j->connector == kConnAnd)
      w.joins += l.connector[0];
    else if (model.joins.Count() > 1 || conditions)
      w.joins += l.firstCondition;
    appendJoin(w.joins, *j, model.env->OuterJoinStyle());
  });
  if (conditions) {
    // AND binds tighter than OR: join AND a OR b would also return rows that meet b but not the
    // join, so such conditions become join AND (a OR b).
    const bool parenthesise = qryBracketsConditions(model);
    if (parenthesise) w.conditions += "(";
    // The filler is for several conditions without joins; behind joins, joinAndWhere already ends
    // with the blank or tab that aligns the first condition.
    appendConditions(w.conditions, l, model.where, l.condSeparator, model.where.Count() > 1 && !joins);
    if (parenthesise) w.conditions += ")";
  }
  return w;
}

}  // namespace

// The AND between the two parts is added only when both hold text. *conditions includes the
// brackets, when there are any.
std::string qryWhereText(const QueryModel& model, std::string* conditions) {
  const WhereParts w = whereParts(model, kOneLine);
  if (conditions != nullptr) *conditions = w.conditions;
  return w.joins + (!w.joins.empty() && !w.conditions.empty() ? kOneLine.joinAndWhere : "") + w.conditions;
}

bool qryGenerateSql(const QueryModel& model, SqlLayout layout, std::string& out) {
  const QueryEnv& env = *model.env;
  if (model.tables.inUseCount == 0 && env.Dialect() != kDialectSqlServer) return false;
  const Layout& l = layout == SqlLayout::kFormatted ? kFormatted : kOneLine;
  std::string s = model.distinct ? l.selectDistinct : l.selectHead;
  appendTexts(s, model.select, l.itemSeparator);
  if (model.tables.inUseCount > 0) {
    s += l.from;
    // The index cannot decide on the separator here, because listed tables that are not in use are
    // skipped: the first one written may be the third in the list.
    bool first = true;
    forEach(model.tables, [&](void* item, int32_t) {
      const auto* t = static_cast<const TableItem*>(item);
      if (!t->inUse) return;
      if (!first) s += l.itemSeparator;
      first = false;
      appendTable(s, *t);
    });
  }
  const WhereParts w = whereParts(model, l);
  if (!w.joins.empty() || !w.conditions.empty()) {
    s += l.where;
    s += w.joins;
    if (!w.joins.empty() && !w.conditions.empty()) s += l.joinAndWhere;
    s += w.conditions;
  }
  if (model.groupBy.Count() > 0) {
    s += l.groupBy;
    appendTexts(s, model.groupBy, l.itemSeparator);
  }
  if (model.having.Count() > 0) {
    s += l.having;
    appendConditions(s, l, model.having, "\r\n\t", model.having.Count() > 1);
  }
  if (model.orderBy.Count() > 0) {
    s += l.orderBy;
    forEach(model.orderBy, [&](void* item, int32_t i) {
      const auto* o = static_cast<const SortItem*>(item);
      if (i > 0) s += l.itemSeparator;
      s += o->text;
      if (o->direction == kSortDescending) s += " DESC";
    });
  }
  out = std::move(s);
  return true;
}

bool qryGenerateSql(const QueryModel& model, SqlLayout layout, StrBuf& out) {
  StatusScope status(*model.env, kStrGenerating);
  std::string text;
  if (!qryGenerateSql(model, layout, text)) return false;
  // Built apart and moved at the end, so that a failed allocation leaves the former text in out. A
  // text of 100 characters asks for 2048, one of 3000 for 3001.
  StrBuf fresh;
  if (!fresh.Reserve(std::max<int32_t>(kSqlTextReserve, static_cast<int32_t>(text.size()) + 1)) ||
      !fresh.AssignText(text.c_str())) {
    bldShowError(model.env->window, kMsgOutOfMemory);
    return false;
  }
  out = std::move(fresh);
  return true;
}

bool qryBracketsConditions(const QueryModel& model) {
  if (model.joins.Count() == 0) return false;
  const BlockList& conditions = model.where;
  int depth = 0;
  bool found = false;
  forEach(conditions, [&](void* item, int32_t) {
    const auto* c = static_cast<const ConditionItem*>(item);
    if (found) return;
    // depth is that before this condition's own parentheses, as its connector stands ahead of
    // them. The pair (a, OR b) has depth 1 at the OR and needs no brackets; without the
    // parentheses the OR is met at depth 0.
    if ((c->connector == kConnOr || c->connector == kConnOrNot) && depth == 0) {
      found = true;
      return;
    }
    depth += c->open - c->close;
  });
  return found;
}
