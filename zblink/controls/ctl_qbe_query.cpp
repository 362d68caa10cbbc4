// Query by example on a Query (see ctl_qbe_query.h).
#include "zblink/controls/ctl_qbe_query.h"

#include <cstring>

#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_compose.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_qbe.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"

namespace {

// The slot of the control's pQBEValue in its model's property table, 0 when it has none.
uint16_t qbeValueSlot(HCTL control) {
  const VbModel* model = vbcHost().s13_getControlModel(control);
  if (!model || !model->properties) return 0;
  for (uint16_t i = 0; model->properties[i]; ++i) {
    const auto raw = reinterpret_cast<uintptr_t>(model->properties[i]);
    if (raw < 0x10000) continue;  // a standard property
    const auto* p = static_cast<const VbProperty*>(model->properties[i]);
    if (p->name && std::strcmp(p->name, "pQBEValue") == 0) return i;
  }
  return 0;
}

// What the translation needs of a bound field control.
QbeColumn qbeColumnOf(HCTL field) {
  QbeColumn c;
  c.valueType = vbcFieldWord(field, kOffValueType);
  if (const uint8_t* d = vbcInstanceData(field)) c.formatText = vbcGetPointerAs<const char>(d, kOffFormatText);
  return c;
}

// The conditions of one row, each followed by " AND "; 0 or an id.
uint16_t composeQbeRow(HCTL query, const VbcRow& row, uint16_t columns, std::string* out) {
  for (uint16_t c = 0; c < columns; ++c) {
    const HCTL field = row.cells ? row.cells[c] : 0;
    if (!field || vbcControlKind(field) == kKindPicture) continue;
    const char* expression = vbcFieldQueryExpr(query, field);
    const char* value = vbcInstanceText(field, kOffQbeValue);
    if (!expression || !value) continue;
    const bool caseBlind = vbcIsCaseInsensitiveQbe(query, field) != 0;
    if (uint16_t id = vbcQbeFieldCondition(*out, expression, value, qbeColumnOf(field), caseBlind)) return id;
    out->append(" AND ");
  }
  return 0;
}

uint16_t composeForHook(HCTL query, std::string* text) { return vbcComposeQbeConditions(query, text); }

}  // namespace

uint16_t vbcComposeQbeConditions(HCTL query, std::string* text) {
  text->clear();
  VbcQueryData q = vbcQueryData(query);
  if (!q.valid() || q.role() != kRoleRecord || !q.rows()) return 0;
  static constexpr std::string_view kAnd = " AND ", kOr = ") OR ";
  for (uint16_t r = 0; r < q.rowCount(); ++r) {
    std::string conditions;
    if (uint16_t id = composeQbeRow(query, q.rows()[r], q.columnCount(), &conditions)) {
      text->clear();
      return id;
    }
    if (conditions.empty()) continue;
    conditions.resize(conditions.size() - kAnd.size());
    text->append("(").append(conditions).append(kOr);
  }
  if (!text->empty()) text->resize(text->size() - kOr.size() + 1);  // the last ") OR " becomes ")"
  return 0;
}

int16_t vbcIsCaseInsensitiveQbe(HCTL, HCTL field) { return vbcQbeCaseOfControl(field) != 0 ? 1 : 0; }

uint16_t vbcSetQbeValue(HCTL field, const char* text) {
  if (vbcControlKind(field) == kKindPicture) return kMsgPictureNoQbe;
  const uint16_t slot = qbeValueSlot(field);
  if (slot == 0) return 0;
  return vbcHost().s4_setControlProperty(field, slot, reinterpret_cast<intptr_t>(text ? text : "")) == 0
             ? 0
             : kMsgHostSetProperty;
}

uint16_t vbcClearQbeValue(HCTL field) {
  return vbcControlKind(field) == kKindPicture ? 0 : vbcSetQbeValue(field, "");
}

uint16_t vbcClearQbeValues(HCTL query) {
  VbcQueryData q = vbcQueryData(query);
  if (!q.valid() || !q.rows()) return 0;
  for (uint16_t r = 0; r < q.rowCount(); ++r)
    for (uint16_t c = 0; c < q.columnCount(); ++c)
      if (const HCTL field = q.rows()[r].cells ? q.rows()[r].cells[c] : 0)
        if (uint16_t id = vbcClearQbeValue(field)) return id;
  return 0;
}

void vbcInstallQbe() {
  vbcSetQbeComposer(&composeForHook);
  vbcSetQbeClearer(&vbcClearQbeValues);
}
