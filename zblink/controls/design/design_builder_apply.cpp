// Builder SQL back into a control (see design_builder_apply.h). The clause record and its texts
// live in the task pool and are freed here whatever happens.
#include "zblink/controls/design/design_builder_apply.h"

#include <cstring>

#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/grid/grid.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

// The properties a builder statement sets, by kind.
struct ApplySlots {
  // Compared with vbcControlKind, so a kind without a row in kApplySlots cannot take builder SQL.
  uint16_t kind;
  // Property slot numbers as the control's model counts them. applyParts passes them to the host
  // unchanged, so they must move with the model's property table.
  uint16_t tables, distinct, where, queryExpr;  // queryExpr 0: none
};
// The Query row ends in 0, so its select list is not written as a property. Its items can go to
// the field controls through applyParseToFields instead.
constexpr ApplySlots kApplySlots[] = {
    {kKindQuery, 19, 21, 20, 0},
    {kKindGrid, kGridSlotTables, 26, kGridSlotWhere, kGridSlotQueryExpr},
};

// Leaves out the keyword along with an absent or empty text, so no clause is left as a bare "
// HAVING " without a condition.
void appendPart(std::string& out, const char* keyword, const char* text) {
  if (text == nullptr || *text == '\0') return;
  out += keyword;
  out += text;
}

// Accepts a null record, which is what remains when the parse fails before making one.
void freeClauses(SqlClauses* clauses) {
  if (clauses == nullptr) return;
  for (char* text : {clauses->aliasTexts, clauses->fromText, clauses->whereText, clauses->groupByText,
                     clauses->havingText, clauses->restText, clauses->orderByText, clauses->computeText,
                     clauses->optionsText})
    vbcPoolFree(text);
  // The null test stands in the loop condition because paramCount says nothing about whether the
  // array was allocated.
  for (uint16_t i = 0; clauses->params != nullptr && i < clauses->paramCount; ++i) {
    vbcPoolFree(clauses->params[i].declaredName);
    vbcPoolFree(clauses->params[i].valueText);
  }
  // The array goes after the texts its entries point to, and the record last, since everything
  // else is reached through it.
  vbcPoolFree(clauses->params);
  vbcPoolFree(clauses);
}

// The host takes a string property as a pointer in an integer. Returns the host's error id, 0 on
// success.
uint16_t setText(HCTL control, uint16_t slot, const std::string& text) {
  return vbcHost().s4_setControlProperty(control, slot, reinterpret_cast<intptr_t>(text.c_str()));
}

// Gives the field control a new string handle for its expression, releasing the old one.
void replaceExpression(HCTL field, uint8_t offset, const std::string& text) {
  uint8_t* data = vbcInstanceData(field);
  if (data == nullptr) return;
  // The old handle is read before the slot is overwritten and destroyed after the new one is
  // stored, so the field does not point at a destroyed string in between.
  const HSZ old = vbcGet32(data, offset);
  vbcPut32(data, offset, vbcHost().s6_createHsz(0, text.c_str()));
  if (old != 0) vbcHost().s7_destroyHsz(old);
}

// The select items, in order, to the columns of the Query's binding table whose row-0 control
// has an expression; every row of such a column gets the item. Columns without one take none.
void applyParseToFields(HCTL query, const SqlClauses& clauses, const char* parsed) {
  VbcQueryData data = vbcQueryData(query);
  VbcRow* rows = data.valid() ? data.rows() : nullptr;
  if (rows == nullptr) return;
  // The expression sits at a different offset in the field's data depending on the Query's role.
  // The wrong one would overwrite another member of the instance.
  const uint8_t offset = data.role() == kRoleRecord ? kOffQueryExpr : kOffListQExpr;
  const size_t length = std::strlen(parsed);
  uint16_t item = 0;
  // Stops at whichever runs out first: surplus items are dropped and surplus columns keep their
  // expression.
  for (uint16_t column = 0; column < data.columnCount() && item < clauses.itemCount; ++column) {
    const HCTL head = rows[0].cells != nullptr ? rows[0].cells[column] : 0;
    if (head == 0 || vbcFieldQueryExpr(query, head) == nullptr) continue;
    // The item is consumed before its range is checked, so a bad one leaves its column unchanged
    // without shifting the rest. With expressions in columns 0 and 2 only, items x and y go to 0
    // and 2.
    const SqlSelectItem& it = clauses.items[item++];
    // Comparing with the remainder avoids an overflowing sum, and testing the offset first keeps
    // the subtraction from wrapping. For a text of 20, offset 15 and length 10 fail because 10 >
    // 5.
    if (it.offset > length || it.length > length - it.offset) continue;
    const std::string text(parsed + it.offset, it.length);
    for (uint16_t row = 0; row < data.rowCount(); ++row)
      if (rows[row].cells != nullptr && rows[row].cells[column] != 0) replaceExpression(rows[row].cells[column], offset, text);
  }
}

// Sets the properties one by one and stops at the first error id. Those already set stay set, as
// there is no rollback.
uint16_t applyParts(HCTL control, const ApplySlots& slots, const SqlClauses& clauses, const char* parsed) {
  // Visual Basic's True is -1, not 1.
  const intptr_t distinct = (clauses.clauseFlags & kSqlClauseDistinct) != 0 ? -1 : 0;
  // A statement without a FROM text clears the property instead of leaving the previous tables
  // there.
  if (uint16_t e = setText(control, slots.tables, clauses.fromText != nullptr ? clauses.fromText : "")) return e;
  if (uint16_t e = vbcHost().s4_setControlProperty(control, slots.distinct, distinct)) return e;
  if (uint16_t e = setText(control, slots.where, vbcJoinWhereTail(clauses))) return e;
  return slots.queryExpr != 0 ? setText(control, slots.queryExpr, vbcJoinSelectList(clauses, parsed)) : 0;
}

}  // namespace

// WHERE text "a=1", grouping "b" and ordering "c" give "a=1 GROUP BY b ORDER BY c". Without a
// WHERE text the result begins with the space of the next keyword.
std::string vbcJoinWhereTail(const SqlClauses& clauses) {
  std::string tail = clauses.whereText != nullptr ? clauses.whereText : "";
  appendPart(tail, " GROUP BY ", clauses.groupByText);
  appendPart(tail, " HAVING ", clauses.havingText);
  // Joined without a keyword or separator, so any spacing has to be in the text itself.
  appendPart(tail, "", clauses.restText);
  appendPart(tail, " ORDER BY ", clauses.orderByText);
  appendPart(tail, " COMPUTE BY ", clauses.computeText);
  return tail;
}

// Items are positions, not texts, so parsedText must be the very text that was parsed. In "SELECT
// a, b FROM t", items at 7 and 10 of length 1 give "a, b".
std::string vbcJoinSelectList(const SqlClauses& clauses, const char* parsedText) {
  std::string list;
  const size_t length = std::strlen(parsedText);
  for (uint16_t i = 0; i < clauses.itemCount; ++i) {
    const SqlSelectItem& item = clauses.items[i];
    if (item.offset > length || item.length > length - item.offset) continue;
    if (!list.empty()) list += ", ";
    list.append(parsedText + item.offset, item.length);
  }
  return list;
}

// Finds the control's slots and connection, parses a copy of the SQL and hands the clauses to
// applyParts. Nothing is written to the control unless the parse succeeds.
uint16_t vbcApplyBuilderSql(HCTL control, const char* sql, uint16_t flags) {
  const uint16_t kind = vbcControlKind(control);
  const ApplySlots* slots = nullptr;
  for (const ApplySlots& s : kApplySlots)
    if (s.kind == kind) slots = &s;
  if (slots == nullptr) return kMsgNotQueryControl;
  int16_t hdbc = 0;
  // Returns before anything is allocated, so there is nothing to free on this path.
  if (const uint16_t id = vbcGetQueryConnection(control, &hdbc); id != 0) return id;
  CmgConnection* connection = vbcManagerConnection(hdbc);
  VbcTaskSlot* slot = vbcTaskSlot();
  // The parser gets a writable copy of its own. The select items refer to positions in it, so it
  // has to live until the parts are applied.
  char* parsed = vbcPoolStrDup(sql != nullptr ? sql : "");
  if (connection == nullptr || slot == nullptr || parsed == nullptr) {
    vbcPoolFree(parsed);
    return connection == nullptr ? kMsgNoConnection : kMsgNoMemory;
  }
  // Cleared first so that an errorId found after the parse belongs to this parse and not to an
  // earlier call.
  CMGCLEARERROR(connection->manager);
  SqlClauses* clauses = nullptr;
  uint16_t id = SQLPARSE(connection, slot->taskPool, &clauses, parsed);
  // The manager's error takes precedence over the return value, because it comes with a text for
  // the detail.
  if (connection->manager->errorId != 0) {
    vbcSetErrorDetail(connection->manager->errorText);
    id = static_cast<uint16_t>(connection->manager->errorId);
  } else if (id == 0 && clauses != nullptr) {
    id = applyParts(control, *slots, *clauses, parsed);
    // The field controls are touched only after all the properties were accepted.
    if (id == 0 && kind == kKindQuery && (flags & kApplyFieldItems) != 0) applyParseToFields(control, *clauses, parsed);
  }
  freeClauses(clauses);
  vbcPoolFree(parsed);
  return id;
}
