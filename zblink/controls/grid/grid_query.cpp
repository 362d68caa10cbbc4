// The grid's query run: its own SELECT, composed from its properties, executed on its connection
// with random fetching, its columns described and the first page of rows fetched.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/user/window.h"
#include "zblink/controls/ctl_compose.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/grid/grid.h"
#include "zblink/include/zblink.h"

namespace {

// The grid's statement in a task-pool block: its stored procedure's text, or SELECT with its own
// select list, tables and conditions, whose "?Name" references become the fields' values as
// literals. While only its structure is wanted (design time) the conditions stay out.
uint16_t composeGridSelect(HCTL control, VbcGridData data, char** out) {
  *out = nullptr;
  const char* tables = vbcHszText(data.tables());
  const bool structureOnly = (data.state() & kGridStateComposing) != 0;
  std::string sql;
  if (data.queryType() == 1) {
    if (tables == nullptr) return structureOnly ? 0 : kMsgNoProcedureText;
    sql = tables;
  } else {
    VbcSelectParts parts;
    parts.distinct = data.distinct();
    parts.columns = vbcHszText(data.queryExpr());
    parts.tables = tables;
    if (parts.columns == nullptr) return kMsgNoSelectList;
    const char* where = vbcHszText(data.where());
    std::string substituted;
    if (where != nullptr && !structureOnly) {
      if (const uint16_t id = vbcSubstituteFieldReferences(control, where, &substituted)) return id;
      parts.where = substituted.c_str();
    }
    sql = vbcJoinSelectParts(parts);
  }
  *out = vbcPoolStrDup(sql.c_str());
  return *out != nullptr ? 0 : kMsgNoMemory;
}

// Each column of the result: its type, its width while it follows the font, its alignment and header.
void describeColumns(VbcGridData data, int16_t n) {
  for (int16_t k = 1; k <= n; ++k) {
    GridColumn& column = data.columns()[k];
    const int16_t s = vbcGridSourceColumn(data, k);
    column.type = ZBCOLTYPE(data.hstmt(), s);
    if ((column.flags & kColFontWidth) != 0) {
      const int32_t width = ZBCOLWIDTH(data.hstmt(), s);
      const int32_t chars = std::min<int32_t>(width + width / 2, 40);
      column.width = static_cast<int16_t>(data.charWidth() * std::max<int32_t>(chars, 0));
    }
    column.flags = column.type == ZB_TYPE_CHAR || column.type == ZB_TYPE_VARCHAR || column.type == ZB_TYPE_DATETIME
                       ? static_cast<uint16_t>(kColText)
                       : column.type == ZB_TYPE_INT ? static_cast<uint16_t>(kColRight | kColFontWidth)
                                                      : static_cast<uint16_t>(kColRight);
    vbcGridSetCellText(data, nullptr, 0, k, ZBCOLNAME(data.hstmt(), s));
  }
}

// Fills the data rows from record 1 on; the first record that cannot be fetched ends the fill.
uint16_t fillFirstPage(VbcGridData data, int16_t* reached) {
  data.setRecNumber(1);
  int16_t r = 1;
  uint16_t err = 0;
  for (; r < data.rowCount(); ++r)
    if ((err = vbcGridFetchInto(data, r, r)) != 0) break;
  // A result shorter than the window is no failure.
  if (vbcGridPastEnd(err)) err = 0;
  if (!data.atEnd()) {
    const int16_t rc = ZBFETCHRANDOM(data.hstmt(), r);
    if (rc == ZB_NO_RECORD) vbcGridRecordCount(data);
    else data.setRecCount(r);
  }
  *reached = r;
  return err;
}

}  // namespace

uint16_t vbcGridRunQuery(HCTL control, win::HWND window) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return 0;
  vbcSetWaitCursor(true);
  int16_t hdbc = 0;
  char* sql = nullptr;
  uint16_t err = vbcGetQueryConnection(control, &hdbc);
  if (err == 0) {
    if (vbcIsDesignTime()) data.setState(data.state() | kGridStateComposing);
    err = composeGridSelect(control, data, &sql);
    data.setState(static_cast<uint8_t>(data.state() & ~kGridStateComposing));
  }
  if (err == 0) {
    // A statement still open from the last run would otherwise stay open with no handle to it.
    vbcGridEndSQL(data);
    data.setHstmt(ZBEXECSQL(hdbc, sql));
    data.setState(data.hstmt() != 0 ? static_cast<uint8_t>(data.state() | kGridStateOpened)
                                    : static_cast<uint8_t>(data.state() & ~kGridStateOpened));
    MEMFREE(data.pool(), data.selectText());
    data.setSelectText(MEMALLOCSTR(data.pool(), sql));
    if (data.hstmt() == 0) err = kMsgDbError;
  }
  if (err == 0) {
    data.setFlags(static_cast<uint16_t>(data.flags() & ~kGridAtEnd));
    data.setRecCount(0);
    data.setRec(0);
    data.setCol(0);
    ZBFETCHSETOPTIONS(data.hstmt(), ZB_FETCH_RANDOM);
    const int16_t n = std::max<int16_t>(
        static_cast<int16_t>(data.queryType() == 1 ? vbcCountCommaItems(vbcHszText(data.queryExpr())) : ZBNUMCOLS(data.hstmt())),
        0);
    if ((err = vbcGridReset(control, static_cast<int16_t>(n + 1))) == 0)
      err = vbcGridSetRowCount(control, vbcGridRowsForHeight(data.clientHeight(), data.rowHeight()));
    // The reset keeps descriptors of the same count as they were: the format list set since
    // would otherwise never reach them.
    vbcGridParseColumnList(data, data.formatText(), kGridListFormats);
    if (err == 0 && data.rows() != nullptr) {
      describeColumns(data, n);
      int16_t reached = 1;
      err = fillFirstPage(data, &reached);
      vbcGridEmptyRows(data, reached);
    }
    vbcGridParseColumnList(data, vbcHszText(data.colHeader()), kGridListHeaders);
    const uint16_t layout = vbcGridLayout(data, window);
    if (window != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
    if (err == 0) err = layout;
  }
  vbcSetWaitCursor(false);
  vbcPoolFree(sql);
  return err;
}
