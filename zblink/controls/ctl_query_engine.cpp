// The query engine's side of the Query control as far as this control needs it: its statement
// ended and its record numbers reset, the record count of its active statement, and the engine's
// lists freed. Binding, composing and the record window come with the engine.
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/include/zblink.h"

uint16_t vbcEndQueryControl(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return kMsgNotQueryControl;
  query.setState(static_cast<uint8_t>(query.state() & ~(kQueryQbe | kQueryActive | kQueryNewRecord)));
  const uint16_t id = vbcEndControlStatement(control);
  query.resetRecordNumbers();
  return vbcReportControlError(control, id);
}

uint16_t vbcGetRecordCount(HCTL control, int32_t* count) {
  VbcQueryData query = vbcQueryData(control);
  *count = query.valid() ? ZBFETCHNUMRECS(query.hstmt()) : -1;
  return *count < 0 ? kMsgDbError : 0;
}

void vbcUnbindQueryFields(HCTL) {}

void vbcFreeTableColumns(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (query.valid()) query.clearColumnList();
}
