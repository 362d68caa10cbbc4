// DB_Command: a push button that runs one action function on the Query or Connect control it
// names, then fires Click. Its instance data (VbcCommandData, 29 bytes):
//
//   offset  width  field
//   0       16     kind (8)          2   16  flags          4   32  pQueryName (string handle)
//   8       8      pFunction (0-18)  9   16  pRowIndex (kept only)
//   11      32     pRecNumber        15  16  pBefore        17  32  pSQL (string handle)
//   21      32     pConnectName      27  16  version (2 for a control created new)
//
// The functions, their targets and arguments are the table of ctl_command_function.
#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_action.h"
#include "zblink/controls/ctl_command_function.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"

namespace {

constexpr uint8_t kOffCmdFunction = 8, kOffCmdRecNumber = 11, kOffCmdBefore = 15, kOffCmdSql = 17,
                  kOffCmdVersion = 27;
constexpr uint16_t kVbcCommandDataSize = 29;
static_assert(kOffCmdVersion + 2 == kVbcCommandDataSize);
constexpr uint16_t kSlotCmdRepaint = 11, kSlotCmdValue = 31;
constexpr uint16_t kCmdEventClick = 0;
constexpr uint16_t kVbmPress = 0x100D;

// The control the name at offset refers to among the controls of kind, seen from the button.
HCTL commandTarget(HCTL button, unsigned offset, uint16_t kind) {
  const char* name = vbcInstanceText(button, offset);
  VbcList* buttons = vbcListForKind(kKindCommand);
  if (!name || !buttons) return 0;
  return vbcFindQueryByName(vbcFindItemByHandle(button, buttons), name, vbcListForKind(kind));
}

uint16_t runCommandAction(HCTL target, const CommandCall& c) {
  switch (c.function) {
    case kCmdDoQuery: return FDOQUERY(target);
    case kCmdEndQuery: return FENDQUERY(target);
    case kCmdNext: return FNEXT(target);
    case kCmdPrevious: return FPREVIOUS(target);
    case kCmdRandom: return FRANDOM(target, c.recNumber);
    case kCmdNew: return FNEW(target, c.row, c.before);
    case kCmdEnterQbe: return FENTERQBE(target);
    case kCmdClearQbe: return FCLEARQBE(target);
    case kCmdInsert: return FINSERT(target, c.row);
    case kCmdUpdate: return FUPDATE(target, c.row);
    case kCmdDelete: return FDELETE(target, c.row);
    case kCmdLock: return FLOCK(target, c.row);
    case kCmdTranBegin: return FTRANBEGIN(target);
    case kCmdTranCommit: return FTRANCOMMIT(target);
    case kCmdTranRollback: return FTRANROLLBACK(target);
    case kCmdExecSql: return FEXECSQL(target, c.sql);
    case kCmdLogon: return FLOGON(target);
    case kCmdLogoff: return FLOGOFF(target);
    case kCmdNone:
    case kCmdCount: break;
  }
  return 0;
}

// The checks and the target: 0 with *target set (0 for no action), or the id to report.
uint16_t commandCheck(HCTL button, const CommandButton& b, HCTL* target) {
  *target = 0;
  if (uint16_t id = vbcCheckCommandPress(b)) return id;
  const CommandFunctionInfo* info = vbcCommandFunction(b.function);
  if (!info || info->target == CommandTarget::None) return 0;
  const bool query = info->target == CommandTarget::Query;
  *target = query ? commandTarget(button, kOffQueryName, kKindQuery)
                  : commandTarget(button, kOffCommandConnectName, kKindConnect);
  if (*target == 0) return query ? kMsgBadQueryName : kMsgBadConnectName;
  return 0;
}

// Pressing the button: the action, then Click. The event's result, 0 when the button is gone.
int32_t pressCommand(HCTL button) {
  const uint8_t* d = vbcInstanceData(button);
  if (!d) return 0;
  CommandButton b{vbcInstanceText(button, kOffQueryName), vbcInstanceText(button, kOffCommandConnectName),
                  vbcGet8(d, kOffCmdFunction), vbcInstanceText(button, kOffCmdSql)};
  HCTL target = 0;
  if (uint16_t id = commandCheck(button, b, &target)) {
    vbcReportControlError(button, id);
  } else if (target) {
    const VbcQueryData q = vbcQueryData(target);
    const CommandCall call = vbcCommandCall(b, static_cast<int32_t>(vbcGet32(d, kOffCmdRecNumber)),
                                            static_cast<int16_t>(vbcGet16(d, kOffCmdBefore)),
                                            q.valid() ? q.rowIndex() : int16_t{0});
    vbcSetWaitCursor(true);
    runCommandAction(target, call);  // the actions report their own failures
    vbcSetWaitCursor(false);
    if (!vbcInstanceData(button)) return 0;  // an event procedure unloaded it
  }
  const int32_t result = vbcFirePlainEvent(button, kCmdEventClick);
  return result == -1 ? 0 : result;
}

}  // namespace

ZB_EXPORT int32_t PUSHCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                              win::LPARAM lParam) noexcept {
  switch (message) {
    case VBM_INITIALIZE:
      if (uint8_t* d = vbcInstanceData(control)) {
        vbcPut32(d, kOffCmdRecNumber, 1);
        vbcPut16(d, kOffCmdBefore, 1);
      }
      break;
    case VBM_CREATED:
      if (!(vbcCreationState() & kCreationPropertyLoaded))
        if (uint8_t* d = vbcInstanceData(control)) vbcPut16(d, kOffCmdVersion, 2);
      break;
    case VBM_REFLECT + win::WM_COMMAND:
      if (win::GET_WM_COMMAND_CMD(wParam) == win::BN_CLICKED) return pressCommand(control);
      break;
    case kVbmPress: return pressCommand(control);
    case VBM_GETPROPERTY:
      if (wParam == kSlotCmdValue && lParam) {
        *reinterpret_cast<int16_t*>(lParam) = -1;
        return 0;
      }
      break;
    case VBM_SETPROPERTY:
      if (wParam == kSlotCmdValue) {
        if (static_cast<int32_t>(lParam) >= 0)
          vbcHost().s14_sendControlMsg(control, VBM_REFLECT + win::WM_COMMAND,
                                       win::MAKE_WM_COMMAND_WPARAM(0, win::BN_CLICKED), 0);
        return 0;
      }
      if (wParam == kSlotCmdRepaint) {
        win::InvalidateRect(window, nullptr, win::TRUE);
        win::PostMessage(window, win::WM_PAINT, 0, 0);
      }
      break;
    default: break;
  }
  return vbcControlProc(kKindCommand, control, window, message, wParam, lParam);
}
