// fDebug: the Debug Properties dialog of any control, run modally by the host.
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/design/design_dialogs.h"

ZB_EXPORT uint16_t FDEBUG(HCTL control) noexcept { return vbcRunDebugDialog(control); }
