// Turning the select items into the cursor's result columns: names and aliases from the items,
// the expansion of "*" and "t.*", and which FROM table supplies each column.
#include <cstring>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zmutl01/cursor/sql_internal.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// An alias hides the table's own name: qualifiers are compared with this label alone, so for EMP
// with the alias E, "E.ID" finds the table and "EMP.ID" does not.
const char* tableLabel(const JoinTable& t) { return t.tableAlias != nullptr ? t.tableAlias : t.tableName; }

// The names lie one after another, each ended by a zero byte, with an empty name closing the list:
// "ID\0NAME\0\0" counts 2. A null list counts 0.
uint16_t nameCount(const JoinTable& t) {
  uint16_t n = 0;
  for (const char* p = t.columnNames; p != nullptr && *p != '\0'; p += std::strlen(p) + 1) ++n;
  return n;
}

// Counts k from 0 and needs a list that is not null; the caller ensures both by staying below
// nameCount.
const char* nthName(const JoinTable& t, uint16_t k) {
  const char* p = t.columnNames;
  for (; k > 0 && *p != '\0'; --k) p += std::strlen(p) + 1;
  return p;
}

int16_t compareNames(const CmgConnection* conn, const char* a, const char* b) {
  return conn->nameCompare != nullptr ? conn->nameCompare(a, b) : utlStrCmp(a, b);
}

// The alias of an item as the column keeps it: upper-cased unless dialect 5 or quoted.
char* columnAlias(SqlCursor* c, const char* alias) {
  char* copy = sqlPoolCopy(c->pool, alias, kSqlMsgNoMemory);
  const char q = alias[0];
  // The q != '\0' test keeps an empty alias from passing as quoted when a connection has one of
  // its quote characters set to zero.
  const bool quoted = q != '\0' && (q == c->conn->literalQuote || q == c->conn->identifierQuote || q == c->conn->nameQuote);
  if (c->conn->dialect != kDialectSqlServer && !quoted) win::AnsiUpper(copy);
  return copy;
}

// Fills columns whose number is already fixed in columnCount. The items claim them from left to
// right through next_, and take is the one place that moves it.
class SelectBinder {
 public:
  SelectBinder(SqlCursor* c, char* text, SqlClauses* rec) : c_(c), text_(text), rec_(rec) {}

  void run() {
    for (uint16_t i = 0; i < c_->columnCount; ++i) c_->columns[i] = sqlNewColumn(c_);
    // Without clauses no column gets a name, alias or flag from the text.
    if (rec_ != nullptr) bindItems();
    sqlDescribeColumnsRaising(c_);
    // Plain names can collide only when a wildcard draws on several tables, so names written out
    // item by item are left as they are.
    if (wildcard_ && c_->tableList != nullptr && static_cast<JoinTableArray*>(c_->tableList)->tableCount >= 2)
      qualifyDuplicates();
  }

 private:
  // Raises when the items claim more columns than the cursor has. An empty name leaves col->name
  // untouched, which is how the columns of a plain "*" pass through.
  void take(uint16_t itemFlags, const char* alias, std::string name) {
    if (next_ >= c_->columnCount) utlRaise(kSqlMsgSelectList);
    SqlColumn* col = c_->columns[next_++];
    if ((itemFlags & kSqlItemExpression) != 0) col->flags |= kSqlColComputed;
    if (alias != nullptr) col->alias = columnAlias(c_, alias);
    if (!name.empty()) col->name = sqlPoolCopy(c_->pool, name.c_str(), kSqlMsgNoMemory);
  }

  void bindItems() {
    // Only aliased items have a text in this list, so the pointer moves on for those alone and
    // stays in step with the items.
    const char* alias = rec_->aliasTexts;
    for (uint16_t i = 0; i < rec_->itemCount; ++i) {
      const SqlSelectItem& item = rec_->items[i];
      const std::string itemText(text_ + item.offset, item.length);
      const char* itemAlias = nullptr;
      if ((item.flags & kSqlItemAliased) != 0 && alias != nullptr) {
        itemAlias = alias;
        alias += std::strlen(alias) + 1;
      }
      if ((item.flags & kSqlItemWildcard) == 0) {
        take(item.flags, itemAlias, itemText);
        continue;
      }
      wildcard_ = true;
      if ((item.flags & kSqlItemQualified) != 0) {
        qualifiedWildcard(item, itemText, itemAlias);
      } else if (i + 1 == rec_->itemCount) {
        while (next_ < c_->columnCount) take(item.flags, itemAlias, "");
      } else {
        // With items still to come, "*" may not take all that is left, so the tables' columns are
        // counted. For "*, A" over tables of 3 and 2 columns it claims 5, and A gets the sixth. A
        // "*" in last place needs no count.
        const JoinTableArray* list = sqlTableColumnNamesRaising(c_);
        for (uint16_t t = 0; t < list->tableCount; ++t)
          for (uint16_t k = nameCount(list->tables[t]); k > 0; --k) take(item.flags, itemAlias, "");
      }
    }
  }

  void qualifiedWildcard(const SqlSelectItem&, const std::string& itemText, const char* alias) {
    // The last dot is the one before "*", so "S.T.*" has the qualifier "S.T".
    const size_t dot = itemText.rfind('.');
    std::string qualifier = itemText.substr(0, dot);
    while (!qualifier.empty() && qualifier.back() == ' ') qualifier.pop_back();
    const JoinTableArray* list = sqlTableColumnNamesRaising(c_);
    for (uint16_t t = 0; t < list->tableCount; ++t) {
      const JoinTable& table = list->tables[t];
      if (utlStrCmpI(tableLabel(table), qualifier.c_str()) != 0) continue;
      for (uint16_t k = 0; k < nameCount(table); ++k)
        take(kSqlItemWildcard, alias, qualifier + "." + nthName(table, k));
      // The first table with this label supplies the columns; later ones are not looked at.
      return;
    }
  }

  // Raises if two tables share a label, because a label in front of the name could not tell their
  // columns apart. Otherwise columns with equal names get their table's label.
  void qualifyDuplicates() {
    const auto* list = static_cast<const JoinTableArray*>(c_->tableList);
    for (uint16_t a = 0; a < list->tableCount; ++a)
      for (uint16_t b = static_cast<uint16_t>(a + 1); b < list->tableCount; ++b)
        if (compareNames(c_->conn, tableLabel(list->tables[a]), tableLabel(list->tables[b])) == 0)
          utlRaiseError(kSqlMsgDuplicateTable, tableLabel(list->tables[a]));
    for (uint16_t i = 0; i < c_->columnCount; ++i) {
      bool clash = false;
      for (uint16_t j = static_cast<uint16_t>(i + 1); j < c_->columnCount; ++j) {
        if (compareNames(c_->conn, c_->columns[i]->name, c_->columns[j]->name) == 0) {
          sqlQualifyColumnName(c_, j);
          clash = true;
        }
      }
      // Column i is renamed only after the inner loop, since its plain name is what the later ones
      // are compared with. With ID in columns 0, 2 and 4, renaming column 0 at the first clash
      // would leave column 4 unnoticed.
      if (clash) sqlQualifyColumnName(c_, i);
    }
    sqlAssignColumnTables(c_);
  }

  SqlCursor* c_;
  char* text_;
  SqlClauses* rec_;
  // Index of the next column no item has claimed.
  uint16_t next_ = 0;
  bool wildcard_ = false;
};

// The parts of a column's name: qualifier (may be empty) and the column name itself.
struct NameRef {
  // Holds all parts but the last, joined by dots: "S.T.C" splits into "S.T" and "C".
  std::string qualifier;
  std::string name;
};

// Collects the column references of an expression in order. "MAX(T.A) + B" gives T.A and B: the
// function's name is dropped, its argument kept. The buffer t holds the token not yet used each
// time the outer loop starts.
std::vector<NameRef> namesIn(const SqlCursor* c, const char* text) {
  std::vector<NameRef> out;
  const uint16_t flags = static_cast<uint16_t>(kTokModeSqlName | kTokCutFlag |
                                               (c->conn->dialect == kDialectSqlServer ? kTokKeepCaseFlag : 0));
  const char q = c->conn->nameQuote;
  auto unquote = [q](std::string s) {
    // The size test keeps a single quote character from being taken for an opening and a closing
    // one.
    if (q != '\0' && s.size() >= 2 && s.front() == q && s.back() == q) s = s.substr(1, s.size() - 2);
    return s;
  };
  const char* pos = text;
  TokenBuffer t;
  tokNextToken(t, &pos, flags);
  while (t[0] != '\0') {
    const auto first = static_cast<unsigned char>(t[0]);
    const bool name = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first >= 0xC0 ||
                      first == '$' || first == '#' || first == '_' || (q != '\0' && t[0] == q);
    // Numbers, operators, parentheses and the like are stepped over.
    if (!name) {
      tokNextToken(t, &pos, flags);
      continue;
    }
    std::vector<std::string> parts{unquote(t)};
    tokNextToken(t, &pos, flags);
    while (std::strcmp(t, ".") == 0) {
      tokNextToken(t, &pos, flags);
      parts.push_back(unquote(t));
      tokNextToken(t, &pos, flags);
    }
    // The "(" stays in t for the outer loop, which steps over it and goes on to the arguments.
    if (std::strcmp(t, "(") == 0) continue;  // a function
    NameRef ref;
    ref.name = parts.back();
    for (size_t i = 0; i + 1 < parts.size(); ++i) ref.qualifier += (i ? "." : "") + parts[i];
    out.push_back(std::move(ref));
  }
  return out;
}

bool hasColumn(const CmgConnection* conn, const JoinTable& t, const char* name) {
  for (const char* p = t.columnNames; p != nullptr && *p != '\0'; p += std::strlen(p) + 1)
    if (compareNames(conn, p, name) == 0) return true;
  return false;
}

}  // namespace

// The cursor's columnCount must be set before this call; clauses may be null.
void sqlBindSelectList(SqlCursor* cursor, char* text, SqlClauses* clauses) {
  SelectBinder(cursor, text, clauses).run();
}

void sqlAssignColumnTables(SqlCursor* cursor) {
  const JoinTableArray* list = sqlTableColumnNamesRaising(cursor);
  cursor->tableCount = list->tableCount;
  for (uint16_t i = 0; i < cursor->columnCount; ++i) {
    SqlColumn* col = cursor->columns[i];
    // Table numbers count from 1 and 0 means none. The reset also makes the search below start at
    // the first table again.
    col->tableNumber = 0;
    if (col->name == nullptr) continue;
    for (const NameRef& ref : namesIn(cursor, col->name)) {
      // Each name is looked for from the table after the last match on.
      for (uint16_t t = col->tableNumber; t < list->tableCount; ++t) {
        const JoinTable& table = list->tables[t];
        // A qualified name is matched by the table's label alone; only an unqualified one needs
        // the table's column names.
        const bool match = ref.qualifier.empty()
                               ? hasColumn(cursor->conn, table, ref.name.c_str())
                               : compareNames(cursor->conn, tableLabel(table), ref.qualifier.c_str()) == 0;
        if (match) {
          // The number, read as an index from 0, is already the next table. For "A.X + B.Y" over A
          // and B, A sets 1, the search goes on at index 1, and B sets 2, which stays.
          col->tableNumber = static_cast<uint16_t>(t + 1);
          break;
        }
      }
    }
  }
}

// Finds the table by position, counting through the tables' columns in order: with tables of 3 and
// 2 columns, column 4 leaves k = 1 after the first and falls in the second. A column past the last
// table keeps its name.
void sqlQualifyColumnName(SqlCursor* cursor, uint16_t column) {
  const JoinTableArray* list = sqlTableColumnNamesRaising(cursor);
  uint32_t k = column;
  for (uint16_t t = 0; t < list->tableCount; ++t) {
    const uint16_t n = nameCount(list->tables[t]);
    if (k < n) {
      SqlColumn* col = cursor->columns[column];
      const std::string name = std::string(tableLabel(list->tables[t])) + "." + col->name;
      char* old = col->name;
      // The new name is made before the old one is freed, so a raise here leaves the column with
      // its old name.
      col->name = sqlPoolCopy(cursor->pool, name.c_str(), kSqlMsgNoMemory);
      MEMFREE(cursor->pool, old);
      return;
    }
    k -= n;
  }
}
