// The grid's side of the action functions: fDoQuery runs the grid's own query, fEndQuery ends its
// statement, fNext and fPrevious scroll it by a line, fRandom shows its rows from a record.
#include "platform/user/controls.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/grid/grid.h"

namespace {

win::HWND gridWindow(HCTL control) { return vbcHost().s11_getControlHwnd(control); }

void endStatement(VbcGridData data) {
  data.setState(static_cast<uint8_t>(data.state() & ~kGridStateEnd));
  vbcGridEndSQL(data);
}

}  // namespace

uint16_t vbcGridDoQuery(HCTL control) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return 0;
  MEMFREE(data.pool(), data.selectText());
  data.setSelectText(nullptr);
  if (data.hstmt() != 0) endStatement(data);
  vbcClearControlError(control);
  return vbcGridRunQuery(control, gridWindow(control));
}

uint16_t vbcGridEndQuery(HCTL control) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return 0;
  if (data.hstmt() == 0) vbcReportControlError(control, kMsgEndInactive);
  endStatement(data);
  return 0;
}

uint16_t vbcGridMove(HCTL control, int32_t record, bool random) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return 0;
  if (random) return vbcGridRefreshRows(data, gridWindow(control), record);
  return vbcGridVScroll(data, gridWindow(control), record > 0 ? win::SB_LINEDOWN : win::SB_LINEUP, 0);
}
