// The value operations of each field-control kind, in one table the query engine's calls dispatch on.
#include "zblink/controls/ctl_choice_field.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_services.h"

namespace {

struct FieldKindOps {
  uint16_t kind;
  uint16_t (*fromColumn)(int16_t hstmt, HCTL control);
  uint16_t (*moveRow)(HCTL destination, HCTL source);
  uint16_t (*clear)(HCTL control);
  uint16_t (*valueText)(HCTL control, char** text);
};

const FieldKindOps kFieldKinds[] = {
    {kKindText, vbcTextFromColumn, vbcTextMoveRow, vbcTextClear, vbcTextKindValueText},
    {kKindCombo, vbcComboFromColumn, vbcComboMoveRow, vbcComboClear, vbcTextKindValueText},
    {kKindList, vbcListFromColumn, vbcListMoveRow, vbcListClear, vbcTextKindValueText},
    {kKindCheck, vbcCheckFromColumn, vbcCheckMoveRow, vbcCheckClear, vbcChoiceValueText},
    {kKindRadioGroup, vbcRadioFromColumn, vbcRadioMoveRow, vbcRadioClear, vbcChoiceValueText},
    {kKindPicture, vbcPictureFromColumn, vbcPictureMoveRow, vbcPictureClear, vbcChoiceValueText},
};

const FieldKindOps* opsOf(HCTL control) {
  const uint16_t kind = vbcControlKind(control);
  for (const FieldKindOps& ops : kFieldKinds)
    if (ops.kind == kind) return &ops;
  return nullptr;
}

}  // namespace

uint16_t vbcFieldFromColumn(int16_t hstmt, HCTL control) {
  const FieldKindOps* ops = opsOf(control);
  return ops ? ops->fromColumn(hstmt, control) : 0;
}

uint16_t vbcFieldMoveRow(HCTL destination, HCTL source) {
  const FieldKindOps* ops = opsOf(destination);
  return ops ? ops->moveRow(destination, source) : 0;
}

uint16_t vbcFieldClear(HCTL control) {
  const FieldKindOps* ops = opsOf(control);
  return ops ? ops->clear(control) : 0;
}

uint16_t vbcFieldValueText(HCTL control, char** text) {
  *text = nullptr;
  const FieldKindOps* ops = opsOf(control);
  return ops ? ops->valueText(control, text) : 0;
}
