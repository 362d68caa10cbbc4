// Firing events (see ctl_events.h). The window is taken before the event and the host asked for its
// control afterwards: a destroyed control, or a window now reused by another, reads as gone.
#include "zblink/controls/ctl_events.h"

#include <cstring>

#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"

int32_t vbcFireEventChecked(HCTL control, uint16_t event, void* params) {
  const VbHostServices& h = vbcHost();
  win::HWND window = h.s11_getControlHwnd(control);
  int32_t result = h.s3_fireEvent(control, event, params);
  if (!window || h.s25_getHwndControl(window) != control) return -1;
  return result;
}

int32_t vbcFirePlainEvent(HCTL control, uint16_t event) { return vbcFireEventChecked(control, event, nullptr); }

int32_t vbcFireErrorEvent(HCTL target, HCTL source, uint16_t event) {
  char name[2 * kVbcNameBytes] = {};
  if (!vbcControlNameFromHandles(target, source, name, sizeof name)) name[0] = '\0';
  const VbHostServices& h = vbcHost();
  HLSTR text = h.s20_createHlstr(name, static_cast<uint16_t>(std::strlen(name)));
  void* params[] = {&text};
  int32_t result = vbcFireEventChecked(target, event, params);
  h.s22_destroyHlstr(text);
  return result;
}
