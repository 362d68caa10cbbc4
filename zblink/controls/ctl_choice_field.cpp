// The field family of check boxes, radio groups and pictures, and what their value code shares
// (see ctl_choice_field.h).
#include "zblink/controls/ctl_choice_field.h"

#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_radio_buttons.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_value_list.h"

namespace {

// Supplies the steps that the choice controls share between the query engine and their own state.
// On the way in, vbcChoiceFetchValue picks the source of a value, and the kind's own code maps and
// shows it or passes its comparison to vbcChoiceCompared. On the way out, choiceStateText turns
// the current state into text through a builder chosen by kind. The Query is looked up by name on
// each call, so no handle to it is kept here. Texts handed out are task-pool copies that the
// caller has to free.
HCTL choiceQuery(HCTL control) {
  const uint8_t* d = vbcInstanceData(control);
  HCTL query = 0;
  if (!d || vbcResolveQueryNameHsz(control, vbcGet32(d, kOffFieldQueryName), &query) != 0) return 0;
  return query;
}

// A task-pool copy of text into *out: 0 or 31051.
uint16_t choicePoolText(const std::string& text, char** out) {
  *out = vbcPoolStrDup(text.c_str());
  return *out ? 0 : kMsgNoMemory;
}

}  // namespace

bool vbcFieldInQbeMode(HCTL control) {
  VbcQueryData q = vbcQueryData(choiceQuery(control));
  return q.valid() && q.has(kQueryQbe);
}

bool vbcFieldQueryActive(HCTL control) {
  VbcQueryData q = vbcQueryData(choiceQuery(control));
  return q.valid() && q.has(kQueryActive);
}

// The order of the tests decides the source: QBE mode wins over a restore, and a restore over the
// column, so the statement is read only when neither applies.
uint16_t vbcChoiceFetchValue(HCTL control, ChoiceValue* value) {
  *value = ChoiceValue{};
  const uint8_t* d = vbcInstanceData(control);
  HCTL query = 0;
  if (!d) return 0;
  // Unlike choiceQuery, which turns a failed lookup into 0, this passes the id on, so a fetch
  // reports a bad Query name.
  if (uint16_t id = vbcResolveQueryNameHsz(control, vbcGet32(d, kOffFieldQueryName), &query)) return id;
  VbcQueryData q = vbcQueryData(query);
  if (q.valid() && q.has(kQueryQbe)) {
    value->qbe = true;
    if (const char* t = vbcInstanceText(control, kOffQbeValue)) value->text = t;
    return 0;
  }
  if (vbcFieldFlags(control) & FF_RESTORE) {
    value->restore = true;
    return 0;
  }
  char* text = nullptr;
  const uint16_t id = vbcReadColumnValue(vbcTaskSlot()->taskPool, q.valid() ? q.hstmt() : 0, &text, control);
  // A NULL column arrives as an id but is no failure here: it becomes isNull and the fetch
  // succeeds. Other ids end it.
  if (id == kMsgDataNull) value->isNull = true;
  else if (id != 0) return id;
  // The string takes its own copy, which is why the pool text can be freed right after.
  if (text) value->text = text;
  vbcPoolFree(text);
  return 0;
}

uint16_t vbcChoiceMoveRow(HCTL destination, HCTL source, uint8_t savedOffset, ChoiceShow show) {
  uint8_t* to = vbcInstanceData(destination);
  const uint8_t* from = vbcInstanceData(source);
  if (!to || !from) return 0;
  // Has to be declared before the writes and live until the function returns, since it marks the
  // destination as being filled while show runs.
  const VbcRowMoveState moving(destination, vbcGet16(from, kOffFieldRecState));
  vbcPut16(to, kOffChanged, vbcGet16(from, kOffChanged));
  vbcPut32(to, savedOffset, vbcGet32(from, savedOffset));
  show(destination, to, from);
  return 0;
}

uint16_t vbcChoiceCompared(HCTL control, bool equal) {
  if (equal) return 0;
  char name[kVbcNameBytes] = {};
  // The name is set as detail before the id is returned, for the report to use; without a name the
  // id still stands.
  if (vbcControlNameText(control, name)) vbcSetErrorDetail(name);
  return kMsgValueChanged;
}

namespace {

// The text a check box or radio group makes of its current state, in a task-pool copy: the same
// dispatch serves the stored value and the QBE list, which differ only in the text they build.
using CheckText = std::string (*)(HCTL control, const uint8_t* d);
using RadioText = std::string (*)(const char* buttons, const RadioButtons& b, int16_t selected);

// The output is null from the start, so a control without data or of another kind gives 0 with no
// text. Callers must therefore test the pointer as well as the id.
uint16_t choiceStateText(HCTL control, char** text, CheckText check, RadioText radio) {
  *text = nullptr;
  const uint8_t* d = vbcInstanceData(control);
  if (!d) return 0;
  switch (vbcControlKind(control)) {
    case kKindCheck: return choicePoolText(check(control, d), text);
    case kKindRadioGroup: {
      const char* buttons = vbcInstanceText(control, kOffRadioButtons);
      RadioButtons b;
      vbcParseButtonsText(buttons, &b);
      // The cast restores the sign: a stored 0xFFFF is read as -1, no button selected.
      return choicePoolText(radio(buttons, b, static_cast<int16_t>(vbcGet16(d, kOffRadioValue))), text);
    }
    default: return 0;
  }
}

}  // namespace

uint16_t vbcChoiceValueText(HCTL control, char** text) {
  return choiceStateText(
      control, text,
      [](HCTL c, const uint8_t* d) {
        return vbcCheckBoxValueText(vbcInstanceText(c, kOffCheckValues), vbcInstanceText(c, kOffUnCheckValue),
                                    vbcGet8(d, kOffCheckValue));
      },
      vbcRadioGroupValueText);
}

uint16_t vbcChoiceQbeText(HCTL control, char** text) {
  return choiceStateText(
      control, text,
      [](HCTL c, const uint8_t* d) {
        // Only the checked values are passed, not pUnCheckValue as for the stored value, so the
        // two texts can differ for the same state.
        return vbcCheckBoxQbeList(vbcInstanceText(c, kOffCheckValues), vbcGet8(d, kOffCheckValue));
      },
      vbcRadioGroupQbeList);
}
