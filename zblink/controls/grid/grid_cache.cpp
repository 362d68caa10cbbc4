// The grid's column descriptors and row cache: rows are fetched by absolute record number and
// kept as texts, each in the grid's own pool.
#include "zblink/controls/grid/grid.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/user/window.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"

namespace {

constexpr int16_t kGridTextMax = 1000;  // longest character value a cell shows

void releaseCell(VbcGridData data, char*& cell) {
  MEMFREE(data.pool(), cell);
  cell = nullptr;
}

void releaseRowTexts(VbcGridData data, GridRow row) {
  for (int16_t c = 0; c < data.colCount(); ++c) releaseCell(data, row[c]);
}

GridRow newRow(VbcGridData data) {
  const uint32_t cells = static_cast<uint32_t>(std::max<int16_t>(data.colCount(), 1));
  return static_cast<GridRow>(MEMALLOCZ(data.pool(), cells * sizeof(char*)));
}

// The text of column c of the fetched record recno, as a cell shows it (API scratch text; null or
// empty: an empty cell).
const char* fetchedText(VbcGridData data, int32_t recno, int16_t c) {
  const GridColumn* col = data.column(c);
  const char* format = col != nullptr && col->format != nullptr ? col->format : "";
  if (c == 0) return ZBLONGTOCHAR(recno, format);
  const int16_t type = col != nullptr ? col->type : 0;
  const int16_t maxlen = type == ZB_TYPE_CHAR || type == ZB_TYPE_VARCHAR ? kGridTextMax : 0;
  return ZBVALCHAR(data.hstmt(), vbcGridSourceColumn(data, c), format, maxlen);
}

// Who fetches: a cached row counts the result when it fetched past it, and an interruption (rc 2)
// leaves its end unknown; the one cell of the current-cell text notes the end on any failure.
enum class FetchFor { kRow, kCell };

// Positions the statement on recno: 0, or 31040 with the end of the result noted.
uint16_t fetchRecord(VbcGridData data, int32_t recno, FetchFor purpose) {
  const int16_t rc = ZBFETCHRANDOM(data.hstmt(), recno);
  if (rc == 0) {
    if (data.recCount() < recno) data.setRecCount(recno);
    return 0;
  }
  const bool row = purpose == FetchFor::kRow;
  if (row && rc == ZB_NO_RECORD && recno > data.recCount() + 1) vbcGridRecordCount(data);
  if (rc != 2 || !row) data.markEnd();
  return kMsgDbError;
}

// A cell takes a pool copy of the text (null or empty: the cell stays empty).
void setCell(VbcGridData data, char*& cell, const char* text, uint16_t* err) {
  releaseCell(data, cell);
  if (text == nullptr || *text == '\0') return;
  if ((cell = MEMALLOCSTR(data.pool(), text)) == nullptr) *err = kMsgNoMemory;
}

}  // namespace

VbcGridData vbcGridDataOf(HCTL control) {
  uint8_t* bytes = control != 0 ? vbcInstanceData(control) : nullptr;
  return VbcGridData(bytes != nullptr && vbcGet16(bytes, kOffKind) == kKindGrid ? bytes : nullptr);
}

int16_t vbcGridSourceColumn(VbcGridData data, int16_t c) {
  if (data.queryType() != 1) return c;
  return static_cast<int16_t>(vbcGridListItemInt(static_cast<uint16_t>(c - 1), vbcHszText(data.queryExpr())));
}

uint16_t vbcGridCreate(HCTL control) {
  VbcGridData data(vbcInstanceData(control));
  if (!data.valid()) return 0;
  data.setHstmt(0);
  data.setCol(0);
  data.setRec(0);
  data.setFixedRows(1);
  data.setFixedCols(1);
  data.setLeftCol(1);
  data.setFlags(kGridFlagsInitial);
  data.setFont(0);
  MemPool pool = MEMINIT(0);
  if (pool == nullptr) return 0;
  data.setPool(pool);
  if (vbcGridReset(control, 3) != 0) {
    data.setColumns(nullptr);
    data.setRows(nullptr);
    MEMTERM(pool);
    data.setPool(nullptr);
    return 0;
  }
  return 1;
}

void vbcGridEndSQL(VbcGridData data) {
  if (data.hstmt() != 0) ZBENDSQL(data.hstmt());
  data.setHstmt(0);
}

uint16_t vbcGridReset(HCTL control, int16_t ncols) {
  VbcGridData data(vbcInstanceData(control));
  if (ncols == data.colCount() && data.columns() != nullptr) return 0;
  vbcGridFreeRows(data, nullptr);
  if (GridColumn* old = data.columns()) {
    for (int16_t c = 0; c < data.colCount(); ++c) MEMFREE(data.pool(), old[c].format);
    MEMFREE(data.pool(), old);
    data.setColumns(nullptr);
  }
  data.setColCount(ncols);
  if (ncols > 0) {
    auto* columns = static_cast<GridColumn*>(MEMALLOCZ(data.pool(), static_cast<uint32_t>(ncols) * sizeof(GridColumn)));
    if (columns == nullptr) {
      data.setColCount(0);
      return kMsgNoMemory;
    }
    data.setColumns(columns);
  }
  vbcGridSetCurrentCell(control, data, nullptr, 0, std::min<int16_t>(data.col(), static_cast<int16_t>(ncols - 1)));
  if (data.fixedCols() >= ncols) data.setFixedCols(static_cast<int16_t>(ncols - 1));
  data.setLeftCol(data.fixedCols());
  for (int16_t c = 0; c < ncols; ++c) {
    data.columns()[c].width = static_cast<int16_t>(5 * data.charWidth());
    data.columns()[c].flags = kColInitial;
  }
  vbcGridParseColumnList(data, data.formatText(), kGridListFormats);
  vbcGridParseColumnList(data, vbcHszText(data.colWidth()), kGridListWidths);
  vbcGridParseColumnList(data, vbcHszText(data.colHeader()), kGridListHeaders);
  win::HWND window = vbcHost().s11_getControlHwnd(control);
  vbcGridLayout(data, window);
  if (window != nullptr) win::InvalidateRect(window, nullptr, win::TRUE);
  return vbcGridSetRowCount(control, data.rowCount());
}

uint16_t vbcGridSetRowCount(HCTL control, int16_t rows) {
  VbcGridData data(vbcInstanceData(control));
  if (rows == data.rowCount() && data.rows() != nullptr) return 0;
  if (vbcGridAllocRows(data, rows) == nullptr) return 0;
  const int32_t result = vbcGridSetCurrentCell(control, data, nullptr, 0, data.col());
  if (data.fixedRows() >= rows) data.setFixedRows(static_cast<int16_t>(rows - 1));
  return static_cast<uint16_t>(result);
}

GridRow* vbcGridAllocRows(VbcGridData data, int16_t n) {
  vbcGridFreeRows(data, nullptr);
  if (n <= 0) return nullptr;
  auto* rows = static_cast<GridRow*>(MEMALLOCZ(data.pool(), static_cast<uint32_t>(n) * sizeof(GridRow)));
  if (rows == nullptr) return nullptr;
  data.setRows(rows);
  data.setRowCount(n);
  for (int16_t r = 0; r < n; ++r) {
    if ((rows[r] = newRow(data)) == nullptr) {
      vbcGridFreeRows(data, nullptr);
      return nullptr;
    }
  }
  return rows;
}

void vbcGridFreeRows(VbcGridData data, GridRow row) {
  if (row != nullptr) {
    vbcGridReleaseRow(data, row);
    return;
  }
  GridRow* rows = data.rows();
  if (rows == nullptr) return;
  for (int16_t r = 0; r < data.rowCount(); ++r) vbcGridReleaseRow(data, rows[r]);
  MEMFREE(data.pool(), rows);
  data.setRows(nullptr);
}

void vbcGridReleaseRow(VbcGridData data, GridRow row) {
  if (row == nullptr) return;
  releaseRowTexts(data, row);
  MEMFREE(data.pool(), row);
}

void vbcGridEmptyRows(VbcGridData data, int first) {
  for (int r = first; data.rows() != nullptr && r < data.rowCount(); ++r) {
    vbcGridReleaseRow(data, data.rows()[r]);
    data.rows()[r] = nullptr;
  }
}

GridRow vbcGridFetchRow(VbcGridData data, GridRow row, int32_t recno, uint16_t* err) {
  *err = 0;
  if (data.hstmt() == 0) return nullptr;
  if ((data.atEnd() && recno > data.recCount()) || (*err = fetchRecord(data, recno, FetchFor::kRow)) != 0) {
    vbcGridReleaseRow(data, row);
    return nullptr;
  }
  if (row == nullptr && (row = newRow(data)) == nullptr) {
    *err = kMsgNoMemory;
    return nullptr;
  }
  // The API gives each column once per fetch and only in increasing order, whatever order the
  // grid shows them in: read them by source column, and copy a column shown twice.
  std::vector<std::pair<int16_t, int16_t>> order;  // source column, grid column
  for (int16_t c = 1; c < data.colCount(); ++c) order.emplace_back(vbcGridSourceColumn(data, c), c);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  setCell(data, row[0], fetchedText(data, recno, 0), err);
  for (size_t i = 0; i < order.size(); ++i) {
    const int16_t c = order[i].second;
    const bool again = i > 0 && order[i - 1].first == order[i].first;
    setCell(data, row[c], again ? row[order[i - 1].second] : fetchedText(data, recno, c), err);
  }
  return row;
}

bool vbcGridPastEnd(uint16_t err) { return err == kMsgDbError && ZBERR() == ZB_NO_RECORD; }

uint16_t vbcGridFetchInto(VbcGridData data, int index, int32_t recno) {
  GridRow* rows = data.rows();
  uint16_t err = 0;
  rows[index] = vbcGridFetchRow(data, rows[index], recno, &err);
  return err;
}

const char* vbcGridCellText(VbcGridData data, int32_t recno, int16_t col, uint16_t* err) {
  *err = 0;
  if (data.hstmt() == 0 || (data.atEnd() && recno > data.recCount()) || col >= data.colCount()) return nullptr;
  if ((*err = fetchRecord(data, recno, FetchFor::kCell)) != 0) return nullptr;
  return fetchedText(data, recno, col);
}

int16_t vbcGridRecordCount(VbcGridData data) {
  const int32_t count = ZBFETCHNUMRECS(data.hstmt());
  const int16_t err = ZBERR();
  // A failed count keeps what is known rather than a count of -1.
  if (count >= 0) data.setRecCount(count);
  if (err != 2) data.markEnd();
  return err;
}

uint16_t vbcGridSetCellText(VbcGridData data, win::HWND window, int16_t row, int16_t col, const char* text) {
  GridRow cells = data.row(row);
  if (cells == nullptr || col < 0 || col >= data.colCount()) return 0;
  uint16_t err = 0;
  setCell(data, cells[col], text, &err);
  if (err != 0) return err;
  if (window != nullptr) vbcGridInvalidateCell(data, window, row, col);
  return 0;
}
