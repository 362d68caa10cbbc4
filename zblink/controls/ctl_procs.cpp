// The dispatch every control procedure shares. Each model's procedure lives with its control.
#include "zblink/controls/ctl_procs.h"

#include "platform/user/window.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_popup.h"

// Runs the controls' shared message handling ahead of the host's default procedure, keeping the
// kind word and the registry entry in step with the control's life. Help, and a popup the kind
// answers, return without reaching the host. One static state byte links the functions: while
// re-creation has its flag set, a destroyed window leaves the registry alone.
uint8_t& vbcCreationState() {
  static uint8_t state = 0;
  return state;
}

namespace {

void writeKind(HCTL control, uint16_t kind) {
  if (uint8_t* data = vbcInstanceData(control)) vbcPut16(data, kOffKind, kind);
}

}  // namespace

int32_t vbcControlProc(uint16_t kind, HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                       win::LPARAM lParam) {
  switch (message) {
    case VBM_INITIALIZE: writeKind(control, kind); break;
    case VBM_CREATED:
      writeKind(control, kind);
      // A control kept registered through a re-creation is found here and gets no second entry.
      if (!vbcFindItemByHandle(control, vbcListForControlKind(control))) vbcRegisterControl(control, kind);
      break;
    case win::WM_DESTROY:
      if (!(vbcCreationState() & kCreationRecreating)) vbcUnregisterControl(control, kind);
      break;
    case kVbmHelp: return vbcControlHelp(kind, control, window, wParam);
    case kVbmPopup:
      if (int32_t answer = 0; vbcAnswerKindPopup(kind, control, wParam, lParam, &answer)) return answer;
      break;
    default: break;
  }
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}

void vbcRecreateControlWindow(HCTL control) {
  // The whole byte is saved, so a nested call leaves the outer call's flag set.
  uint8_t saved = vbcCreationState();
  vbcCreationState() = static_cast<uint8_t>(saved | kCreationRecreating);
  vbcHost().s12_recreateControlHwnd(control);
  vbcCreationState() = saved;
}
