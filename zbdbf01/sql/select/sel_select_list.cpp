// The select list (see sel_select_list.h). Each item is classified while its tokens are read: a
// lone name, "*", "table.name" and "table.*" are field references resolved here against the FROM
// list; anything else (a number, a quoted text, an operator, a parenthesis, NULL, ROWID, a second
// name) makes the item an expression for the expression compiler. Column aliases are not part of
// the grammar: "NAME N" is an expression, which the compiler refuses.
#include "zbdbf01/sql/select/sel_select_list.h"

#include <string>
#include <string_view>

#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/expr/expr_compile.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_compile.h"
#include "zbdbf01/sql/select/sel_compile_messages.h"
#include "zbdbf01/sql/select/sel_expr_hooks.h"
#include "zbdbf01/sql/select/sel_names.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

enum class ItemKind { kName, kStar, kExpression };

struct SelectItem {
  std::string text;  // as written, without the blanks around it
  ItemKind kind = ItemKind::kExpression;
  bool qualified = false;
  std::string qualifier;
  std::string name;
};

// How the next token changes what the item is.
class ItemClassifier {
 public:
  void see(const std::string& token, int depth) {
    if (depth == 0 && token == "." && !dotSeen_) {
      dotSeen_ = true;
      item_.qualified = true;
      item_.qualifier = item_.name;
      item_.name.clear();
      nameMayStand_ = true;
      return;
    }
    const bool nameToken = !token.empty() && (selIsWordStart(token[0]) || token[0] == '`') &&
                           token != "NULL" && token != "ROWID";
    if (nameMayStand_ && token == "*") {
      if (!expression_) item_.kind = ItemKind::kStar;
    } else if (nameMayStand_ && nameToken) {
      if (!expression_) item_.kind = ItemKind::kName;
      item_.name = token;
    } else {
      expression_ = true;
      item_.kind = ItemKind::kExpression;
    }
    nameMayStand_ = false;
  }
  SelectItem& item() { return item_; }

 private:
  SelectItem item_;
  bool nameMayStand_ = true;
  bool dotSeen_ = false;
  bool expression_ = false;
};

// Reads one item up to its comma (consumed) or to FROM (left in place). False at FROM or the end.
bool readItem(SelText& text, SelectItem& out) {
  const char* start = text.position();
  while (utlIsBlank(*start)) ++start;
  const char* end = start;
  ItemClassifier classifier;
  int depth = 0;
  for (;;) {
    const char* before = text.position();
    const std::string token(text.next());
    if (token.empty()) break;
    if (depth == 0 && (token == "," || token == "FROM")) {
      if (token == "FROM") text.moveTo(before);
      out = std::move(classifier.item());
      out.text.assign(start, end);
      return token == ",";
    }
    if (token == "(") ++depth;
    if (token == ")") --depth;
    classifier.see(token, depth);
    end = text.position();
  }
  out = std::move(classifier.item());
  out.text.assign(start, end);
  return false;
}

std::string withoutBackquotes(const std::string& name) {
  if (name.size() >= 2 && name.front() == '`') return name.substr(1, name.size() - 2);
  return name;
}

void addFieldColumn(DbfStatement* statement, DbfTableUse* use, uint16_t field, uint16_t flags) {
  const DbfField& f = use->table->fields[field];
  DbfColumn* column = selAddColumn(statement);
  column->tableUse = use;
  column->fieldIndex = field;
  column->itemFlags = flags;
  column->typeLetter = f.type;
  column->length = f.width;
  column->decimals = f.decimals;
}

// Adds the fields an item names, in FROM order; 3903 when it names none, 3904 when a name is in
// more than one table.
void addFieldReference(DbfStatement* statement, const SelectItem& item) {
  const std::string qualifier = withoutBackquotes(item.qualifier);
  const std::string name = withoutBackquotes(item.name);
  const bool star = item.kind == ItemKind::kStar;
  const uint16_t flags = static_cast<uint16_t>((item.qualified ? kItemQualified : 0) |
                                               (star ? kItemStar : 0));
  const uint16_t before = statement->columnCount;
  for (DbfTableUse* use = statement->tableUses; use != nullptr; use = use->next) {
    if (item.qualified && !selUseAnswersTo(use, qualifier)) continue;
    for (uint16_t f = 0; f < use->table->fieldCount; ++f) {
      if (star || selFieldName(use, f) == name) addFieldColumn(statement, use, f, flags);
    }
  }
  const uint16_t added = static_cast<uint16_t>(statement->columnCount - before);
  if (added == 0) utlRaiseError(kMsgColumnNotFound, item.text.c_str());
  if (!star && added > 1) utlRaiseError(kMsgAmbiguousField, item.text.c_str());
}

void addExpression(DbfStatement* statement, const SelectItem& item, uint16_t partFlags) {
  const uint16_t index = statement->columnCount;
  selAddColumn(statement);
  const uint16_t flags =
      (partFlags & (kPartUpdate | kPartInsert)) ? (EXF_SUBQUERYVALUE | EXF_WHERE) : 0;
  const SelCode compiled = selCompileText(statement, item.text.c_str(), flags);
  DbfColumn& column = statement->columns[index];
  column.code = compiled.code;
  column.codeLength = compiled.length;
  column.typeLetter = compiled.type;
  column.length = compiled.resultLength;
  column.itemFlags = kItemExpression;
}

}  // namespace

DbfColumn* selAddColumn(DbfStatement* statement) {
  const uint32_t count = statement->columnCount + 1u;
  if (count > 0xFFFF) utlRaise(kMsgNotEnoughMemory);
  dbfGrowArray(statement->pool, statement->columns, count);
  DbfColumn* column = &statement->columns[statement->columnCount++];
  *column = DbfColumn{};
  return column;
}

void selCompileSelectList(DbfStatement* statement, const char* start, uint16_t partFlags) {
  const char* position = start;
  SelText text(&position);
  bool more = true;
  while (more) {
    SelectItem item;
    more = readItem(text, item);
    if (item.kind == ItemKind::kExpression) {
      addExpression(statement, item, partFlags);
    } else {
      addFieldReference(statement, item);
    }
  }
}
