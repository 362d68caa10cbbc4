// Running a Query: its connection, its bound and composed SELECT (or a given statement), random
// fetching, the column metadata its field controls read; its end and its record count.
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_compose.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/include/zblink.h"

namespace {

// Runs text on the connection and sets the statement up for the record window: 0 or an id.
uint16_t executeText(HCTL control, VbcQueryData query, int16_t hdbc, const char* text, char* composed) {
  vbcSetWaitCursor(true);
  const int16_t hstmt = ZBEXECSQL(hdbc, text);
  query.setHstmt(hstmt);
  uint16_t id = hstmt == 0 ? uint16_t{kMsgDbError} : uint16_t{0};
  vbcPoolFree(query.select());
  query.setSelect(composed ? composed : vbcPoolStrDup(text));
  if (hstmt != 0 && composed) {
    id = vbcLoadColumnTypes(control, hstmt);
    if (id == 0) id = vbcSetKeyColumns(control);
  }
  if (hstmt != 0 && id == 0) id = ZBFETCHSETOPTIONS(hstmt, 1) != 0 ? uint16_t{kMsgDbError} : uint16_t{0};
  vbcSetWaitCursor(false);
  return id;
}

}  // namespace

uint16_t vbcExecuteQuery(HCTL control, const char* sql, bool onlyIfIdle) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return kMsgNotQueryControl;
  int16_t hdbc = 0;
  if (const uint16_t id = vbcGetQueryConnection(control, &hdbc)) return id;
  query.setHdbc(hdbc);
  if (onlyIfIdle && query.hstmt() != 0) return 0;
  query.clearBits(kQueryActive);
  if (const uint16_t id = vbcEndControlStatement(control)) return id;
  if (sql) return executeText(control, query, hdbc, sql, nullptr);
  if (const uint16_t id = vbcBindQueryFields(control)) return id;
  char* text = nullptr;
  if (const uint16_t id = vbcComposeSelect(control, &text, nullptr, 0); id != 0 || text == nullptr) {
    vbcPoolFree(query.select());
    query.setSelect(nullptr);
    return id;
  }
  return executeText(control, query, hdbc, text, text);
}

uint16_t vbcEndQueryControl(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  if (!query.valid()) return kMsgNotQueryControl;
  query.clearBits(kQueryQbe | kQueryActive | kQueryNewRecord);
  const uint16_t id = vbcEndControlStatement(control);
  query.resetRecordNumbers();
  return vbcReportControlError(control, id);
}

uint16_t vbcGetRecordCount(HCTL control, int32_t* count) {
  VbcQueryData query = vbcQueryData(control);
  *count = -1;
  if (!query.valid() || query.hstmt() == 0) return vbcReportControlError(control, kMsgRecordCountInactive);
  *count = ZBFETCHNUMRECS(query.hstmt());
  return ZBERR() != 0 ? vbcReportControlError(control, kMsgDbError) : uint16_t{0};
}
