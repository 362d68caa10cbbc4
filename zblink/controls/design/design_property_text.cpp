// String properties through the host (see design_property_text.h): read with service 5, which
// hands over a new string handle the reader destroys, and set with service 4.
#include "zblink/controls/design/design_property_text.h"

#include <cstring>

#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_services.h"

char* vbcPropertyTextInto(HCTL control, uint16_t slot, char* buffer, size_t size) {
  buffer[0] = '\0';
  HSZ text = 0;
  if (control == 0 || vbcHost().s5_getControlProperty(control, slot, &text) != 0) return buffer;
  if (const char* value = vbcHszText(text)) {
    const size_t n = std::min(std::strlen(value), size - 1);
    std::memcpy(buffer, value, n);
    buffer[n] = '\0';
  }
  if (text != 0) vbcHost().s7_destroyHsz(text);
  return buffer;
}

uint16_t vbcSetPropertyText(HCTL control, uint16_t slot, const char* text) {
  return vbcHost().s4_setControlProperty(control, slot, reinterpret_cast<intptr_t>(text));
}

HCTL vbcPendingControl() {
  const VbcTaskSlot* slot = vbcTaskSlot();
  return slot != nullptr ? slot->pendingControl : 0;
}

uint16_t vbcPendingRequest() {
  const VbcTaskSlot* slot = vbcTaskSlot();
  return slot != nullptr ? slot->requestBits : 0;
}
