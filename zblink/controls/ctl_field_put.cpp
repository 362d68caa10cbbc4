// Putting a row's changed values into the Query's statement for an insert or update. A text too
// long for its column is cut to it, shown cut and reported, and the put goes on, so that the
// control shows what the record will hold; a control showing only the first part of a value too
// long to read stops the put before anything of it reaches the database.
#include <cstring>
#include <string>

#include "zblink/controls/ctl_choice_field.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"

namespace {

constexpr uint16_t kPutValueChar = 1, kPutValueChar2 = 2;

// The control's name as the message's detail, set apart from the message's last sentence.
uint16_t withName(HCTL control, uint16_t id) {
  char name[kVbcNameBytes] = {};
  if (vbcControlNameText(control, name)) vbcSetErrorDetail((std::string(" Control: ") + name).c_str());
  return id;
}

bool isCharacterColumn(const uint8_t* data) {
  const uint16_t type = vbcGet16(data, kOffValueType);
  return type == kPutValueChar || type == kPutValueChar2;
}

// The text cut to its column, shown cut, and the cut reported on the Query.
void cutToColumn(HCTL query, HCTL control, char* text, uint16_t limit) {
  text[limit] = '\0';
  static const uint16_t kShownSlot[] = {0, 0, kSlotTextText, kSlotComboText, kSlotListText};
  const uint16_t kind = vbcControlKind(control);
  if (kind == kKindText || (kind == kKindCombo && vbcGet8(vbcInstanceData(control), kOffComboStyle) != 2))
    vbcHost().s4_setControlProperty(control, kShownSlot[kind], reinterpret_cast<intptr_t>(text));
  vbcReportControlError(query, withName(control, kMsgFieldTruncated));
}

uint16_t putControlValue(HCTL query, int16_t hstmt, uint16_t column, HCTL control) {
  const uint8_t* data = vbcInstanceData(control);
  if (vbcGet16(data, kOffFieldFlags) & FF_PARTIAL) return withName(control, kMsgDataTooBig);
  char* text = nullptr;
  if (const uint16_t id = vbcFieldValueText(control, &text)) return id;
  if (!text) return 0;  // a kind whose values this layer does not put
  const uint16_t limit = vbcGet16(data, kOffTextLimit);
  if (isCharacterColumn(data) && std::strlen(text) > limit) cutToColumn(query, control, text, limit);
  const uint16_t id =
      ZBPUTCHAR(hstmt, static_cast<int16_t>(column), vbcGetPointerAs<char>(data, kOffFormatText), text) != 0 ? kMsgDbError : 0;
  vbcPoolFree(text);
  return id;
}

}  // namespace

uint16_t vbcPutRowValues(HCTL query, const HCTL* cells, uint16_t columnCount) {
  VbcQueryData q = vbcQueryData(query);
  if (!q.valid() || q.hstmt() == 0) return kMsgQueryInvalid;
  for (uint16_t c = 0; c < columnCount; ++c) {
    const HCTL control = cells[c];
    const uint8_t* data = control ? vbcInstanceData(control) : nullptr;
    if (!data || vbcGet16(data, kOffChanged) == 0) continue;
    if (vbcControlKind(control) == kKindPicture) {
      if (const uint16_t id = vbcPutPictureValue(q.hstmt(), static_cast<uint16_t>(c + 1), control)) return id;
      continue;
    }
    if (const uint16_t id = putControlValue(query, q.hstmt(), static_cast<uint16_t>(c + 1), control)) return id;
  }
  return 0;
}
