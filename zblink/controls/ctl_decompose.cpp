// Decomposition of builder SQL into a Query's or ZGrid's properties (see ctl_decompose.h).
#include "zblink/controls/ctl_decompose.h"

#include <string>

#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/grid/grid.h"
#include "zmutl01/include/zb_mem.h"

namespace {

// Empty text becomes null, which the callers here turn back into "" when they set a property.
char* poolText(const std::string& text) { return text.empty() ? nullptr : vbcPoolStrDup(text.c_str()); }

// Frees from the inside out: the clause texts, the texts of each parameter, the parameter array,
// then the structure that holds the pointers.
void freeClauses(SqlClauses* clauses) {
  MemPool pool = vbcTaskSlot()->taskPool;
  for (char* text : {clauses->aliasTexts, clauses->fromText, clauses->whereText, clauses->groupByText,
                     clauses->havingText, clauses->restText, clauses->orderByText, clauses->computeText,
                     clauses->optionsText})
    MEMFREE(pool, text);
  for (uint16_t i = 0; clauses->params && i < clauses->paramCount; ++i) {
    MEMFREE(pool, clauses->params[i].declaredName);
    MEMFREE(pool, clauses->params[i].valueText);
  }
  MEMFREE(pool, clauses->params);
  MEMFREE(pool, clauses);
}

// Replaces the string handle at offset of a field control's data by a new one holding text.
void replaceFieldString(HCTL field, uint8_t offset, const std::string& text) {
  uint8_t* data = vbcInstanceData(field);
  if (!data) return;
  // The old handle is destroyed only after the new one is stored, so the control's data never
  // refers to a destroyed string.
  const HSZ old = vbcGet32(data, offset);
  vbcPut32(data, offset, vbcHost().s6_createHsz(0, text.c_str()));
  if (old) vbcHost().s7_destroyHsz(old);
}

// Each bound column whose row-0 control has an expression takes the next select item.
void applyItemsToFields(HCTL control, const SqlClauses* clauses, const char* parsed) {
  VbcQueryData query = vbcQueryData(control);
  // A Query in the record role keeps its fields' expressions at another offset than one in the
  // other roles.
  const uint8_t offset = query.role() == kRoleRecord ? kOffQueryExpr : kOffListQExpr;
  uint16_t item = 0;
  // The item index moves on only for columns that pass the test below. With three columns, the
  // middle one without an expression, two items go to columns 0 and 2.
  for (uint16_t c = 0; query.rows() && query.rowCount() > 0 && c < query.columnCount(); ++c) {
    // When the statement has fewer items than there are such columns, the remaining fields keep
    // their old expressions.
    if (item >= clauses->itemCount) break;
    const HCTL first = query.rows()[0].cells[c];
    if (!first || !vbcFieldQueryExpr(control, first)) continue;
    const SqlSelectItem& it = clauses->items[item++];
    // Items are offsets into the parsed text, so parsed must be the buffer that was given to
    // SQLPARSE, still allocated.
    const std::string text(parsed + it.offset, it.length);
    for (uint16_t r = 0; r < query.rowCount(); ++r)
      if (const HCTL field = query.rows()[r].cells[c]) replaceFieldString(field, offset, text);
  }
}

// The properties a builder statement sets: a Query's, and a ZGrid's with its column list.
struct ApplySlots {
  uint16_t kind;
  uint16_t tables, distinct, where, queryExpr;  // queryExpr 0: the field controls hold the columns
};
constexpr ApplySlots kApplySlots[] = {
    {kKindQuery, kQuerySlotTables, kQuerySlotDistinct, kQuerySlotWhere, 0},
    {kKindGrid, kGridSlotTables, 26, kGridSlotWhere, kGridSlotQueryExpr},
};

// Null for kinds that are not in the table, which vbcApplyBuilderSql answers with
// kMsgNotQueryControl.
const ApplySlots* applySlotsOf(uint16_t kind) {
  for (const ApplySlots& s : kApplySlots)
    if (s.kind == kind) return &s;
  return nullptr;
}

}  // namespace

// The order of the array is the order in the result. A where text "A=1" and an order text "B" give
// "A=1 ORDER BY B"; without a where text the result starts with the blank of the first keyword.
char* vbcJoinWhereTail(const SqlClauses* c) {
  const struct {
    const char* keyword;
    const char* text;
  } parts[] = {{"", c->whereText},          {" GROUP BY ", c->groupByText}, {" HAVING ", c->havingText},
               {"", c->restText},           {" ORDER BY ", c->orderByText}, {" COMPUTE BY ", c->computeText}};
  std::string tail;
  for (const auto& p : parts)
    if (p.text && *p.text) tail += std::string(p.keyword) + p.text;
  return poolText(tail);
}

char* vbcJoinSelectList(const SqlClauses* c, const char* parsed) {
  std::string list;
  for (uint16_t i = 0; i < c->itemCount; ++i) {
    if (i > 0) list += ", ";
    list.append(parsed + c->items[i].offset, c->items[i].length);
  }
  return poolText(list);
}

// No property is written until the parse has succeeded, so a statement that the parser refuses
// leaves the control as it was.
uint16_t vbcApplyBuilderSql(HCTL control, CmgConnection* connection, char* sql, uint16_t flags) {
  const ApplySlots* slots = applySlotsOf(vbcControlKind(control));
  VbcTaskSlot* slot = vbcTaskSlot();
  if (!slots || !slot || !connection) return kMsgNotQueryControl;
  // The check after the parse reads the manager's error id, so an error left from an earlier call
  // would make a good statement fail.
  CMGCLEARERROR(connection->manager);
  SqlClauses* clauses = nullptr;
  const uint16_t parsed = SQLPARSE(connection, slot->taskPool, &clauses, sql);
  // Either sign of failure ends the work, and the manager's id takes precedence over the parser's
  // return value. The parser may have handed out clauses before it failed, so they are freed here
  // too.
  if (const uint16_t id = vbcCmgErrorToDetail(connection->manager); id != 0 || parsed != 0) {
    if (clauses) freeClauses(clauses);
    return id != 0 ? id : parsed;
  }
  const VbHostServices& host = vbcHost();
  host.s4_setControlProperty(control, slots->tables, reinterpret_cast<intptr_t>(clauses->fromText ? clauses->fromText : ""));
  // -1 is Basic's True.
  host.s4_setControlProperty(control, slots->distinct, (clauses->clauseFlags & kSqlClauseDistinct) != 0 ? -1 : 0);
  char* tail = vbcJoinWhereTail(clauses);
  // A missing tail is written as "", which clears the conditions of the previous statement instead
  // of leaving them in force.
  host.s4_setControlProperty(control, slots->where, reinterpret_cast<intptr_t>(tail ? tail : ""));
  vbcPoolFree(tail);
  if (slots->queryExpr != 0) {
    // A ZGrid's column list is its own pQueryExpr.
    char* list = vbcJoinSelectList(clauses, sql);
    host.s4_setControlProperty(control, slots->queryExpr, reinterpret_cast<intptr_t>(list ? list : ""));
    vbcPoolFree(list);
  } else if ((flags & kApplyItemsToFields) != 0) {
    // A Query has no column list of its own, so its select items are written only when the caller
    // sets the flag; otherwise they are dropped.
    applyItemsToFields(control, clauses, sql);
  }
  freeClauses(clauses);
  return 0;
}
