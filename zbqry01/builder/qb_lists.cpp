// The model's clause lists shown in list controls.
#include <string>

#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/query/qry_parse.h"

namespace {

// Copies the query model's clauses into list controls and combo boxes, and writes edited
// conditions back. Each list filler hands listsRefill a status text id and a lambda that adds the
// rows, so clearing, redraw, selection and status are handled in one place. Joins, WHERE and
// HAVING share one row format through listsConditions, and SaveConditions reads the same fields
// back into the model. The combo fillers only append.
constexpr uint16_t kListsStrTables = 10065;
constexpr uint16_t kListsStrJoins = 10067;
constexpr uint16_t kListsStrFields = 10068;
constexpr uint16_t kListsStrSort = 10069;
constexpr uint16_t kListsStrGroups = 10070;
constexpr uint16_t kListsStrWhere = 10071;
constexpr uint16_t kListsStrHaving = 10072;

// Empties the list with redraw off, lets fill add the rows, makes the first row current and
// switches redraw on, the status text of id up meanwhile.
template <class Fill>
void listsRefill(QueryBuilder& builder, McList* list, uint16_t id, Fill fill) {
  // A null list is skipped before BeginStatus, so the begin and end calls stay paired and
  // FillAllLists can be given null for a list that is not wanted.
  if (list == nullptr) return;
  builder.BeginStatus(id);
  mclSetRedraw(list, false);
  mclResetContent(list);
  // A return inside fill leaves only the lambda. When a row cannot be added, the rows so far stay
  // and the selection, redraw and status are still put right.
  fill();
  if (mclGetCount(list) > 0) mclSetCurSel(list, 0);
  mclSetRedraw(list, true);
  builder.EndStatus();
}

void listsConditions(McList* list, const BlockList& conditions) {
  for (int32_t i = 0; i < conditions.Count(); ++i) {
    const ConditionItem* c = conditions.ConditionAt(i);
    // A negative result means the row was not added, and the rest are not tried.
    if (mclAddCondition(list, c->text, c->connector, c->open, c->close, c->leftLength, c->rightOffset) < 0) return;
  }
}

}  // namespace

void QueryBuilder::FillTableList(McList* list) {
  listsRefill(*this, list, kListsStrTables, [&] {
    TableList& tables = model_->tables;
    for (int32_t i = 0; i < tables.Count(); ++i) {
      // Reading goes through the table list's own current position, so filling moves it; a caller
      // that relies on the current table must seek again.
      tables.SeekIndex(i);
      const TableItem* t = tables.Item();
      // Skipped tables make row numbers differ from table indexes: with tables 0, 1 and 2 and only
      // 1 unused, table 2 is shown in row 1.
      if (!t->inUse) continue;
      std::string row;
      if (t->prefix.Length() > 0) row = std::string(t->prefix.Data()) + " ";
      // Data may be null, which std::string cannot take. The parts are joined by single blanks, so
      // a table orders with display name o and no prefix or suffix reads "orders o".
      row += t->name.Data() != nullptr ? t->name.Data() : "";
      if (t->hasAlias) row += std::string(" ") + t->DisplayName();
      if (t->suffix.Length() > 0) row += std::string(" ") + t->suffix.Data();
      if (mclAddString(list, row.c_str()) < 0) return;
    }
  });
}

void QueryBuilder::FillFieldsOrGroups(McList* list, bool select) {
  // One routine serves both clauses because each is a plain list of texts; the flag picks the list
  // and the status text together.
  const BlockList& texts = select ? model_->select : model_->groupBy;
  listsRefill(*this, list, select ? kListsStrFields : kListsStrGroups, [&] {
    for (int32_t i = 0; i < texts.Count(); ++i)
      if (mclAddString(list, texts.TextAt(i)) < 0) return;
  });
}

void QueryBuilder::FillOrderBy(McList* list) {
  listsRefill(*this, list, kListsStrSort, [&] {
    const BlockList& sorts = model_->orderBy;
    for (int32_t i = 0; i < sorts.Count(); ++i)
      if (mclAddSortItem(list, sorts.SortAt(i)->text, sorts.SortAt(i)->direction) < 0) return;
  });
}

void QueryBuilder::FillConditions(McList* list, bool where) {
  listsRefill(*this, list, where ? kListsStrWhere : kListsStrHaving,
              [&] { listsConditions(list, where ? model_->where : model_->having); });
}

void QueryBuilder::FillJoins(McList* list) {
  listsRefill(*this, list, kListsStrJoins, [&] { listsConditions(list, model_->joins); });
}

void QueryBuilder::FillAllLists(McList* tables, McList* joins, McList* fields, McList* conditions, McList* sort,
                                McList* grouping, McList* havings) {
  FillTableList(tables);
  FillJoins(joins);
  FillFieldsOrGroups(fields, true);
  FillConditions(conditions, true);
  FillOrderBy(sort);
  FillFieldsOrGroups(grouping, false);
  FillConditions(havings, false);
}

namespace {

void listsAddItem(win::HWND combo, const char* text) {
  win::SendMessage(combo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(text));
}

}  // namespace

void QueryBuilder::FillOperatorCombo(win::HWND combo) const {
  for (int32_t i = 0; i < operators_.Count(); ++i) {
    const char* entry = operators_.TextAt(i);
    // With a blank on each side, as the condition's text holds it.
    if (entry != nullptr && entry[0] == kOperatorOffered)
      listsAddItem(combo, (std::string(" ") + OperatorList::NameOf(entry) + " ").c_str());
  }
}

void QueryBuilder::AddFieldNames(win::HWND combo) const {
  // Entries already in the combo stay, so a second call adds the names again.
  for (const std::string& name : qryFieldNames(*model_, nullptr, true)) listsAddItem(combo, name.c_str());
}

void QueryBuilder::FillSelectNames(win::HWND combo) const {
  for (int32_t i = 0; i < model_->select.Count(); ++i) listsAddItem(combo, model_->select.TextAt(i));
}

bool QueryBuilder::SaveConditions(McList* list, bool where) {
  // The rows are collected here first, so a failure while reading them returns with the model's
  // conditions untouched.
  BlockList saved;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    McCondition row;
    // Rows that cannot be read or have no text are dropped, and the others keep their order.
    if (!mclReadCondition(list, i, &row) || row.text.empty()) continue;
    // Both positions are narrowed to 16 bits, so they are kept exactly only up to 65535.
    ConditionItem* item = ConditionItem::Make(row.connector, row.open, row.close, static_cast<uint16_t>(row.leftLength),
                                              static_cast<uint16_t>(row.rightOffset), row.text.c_str(),
                                              static_cast<int32_t>(row.text.size()));
    if (item == nullptr || !saved.AppendBlock(item)) return false;
  }
  BlockList& target = where ? model_->where : model_->having;
  target.Clear();
  while (saved.Count() > 0) {
    // Taking the first item each time keeps the list's order, and LinkOut removes it from saved,
    // which is what ends the loop. The items themselves move over and are not copied.
    saved.SeekIndex(0);
    if (!target.AppendBlock(saved.LinkOut())) return false;
  }
  return true;
}
