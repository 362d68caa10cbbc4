// The ZGrid control: one SELECT shown as a table with a header row and a record-number column. It
// fetches by absolute record number and keeps only the rows it shows, as texts, in a row cache in
// its own memory pool; the current cell moves with the mouse and the keyboard. The grid does not
// edit data.
//
// Routines return message ids of the control layer (0 success) unless said otherwise. "hwnd" null
// means: change the data only, invalidate nothing.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/grid/grid_data.h"

// Property slots the grid handles itself, and its events.
enum : uint16_t {
  kGridSlotCol = 22, kGridSlotColHeader = 24, kGridSlotColWidth = 25, kGridSlotFormat = 31,
  kGridSlotQueryExpr = 32, kGridSlotRec = 33, kGridSlotRecCount = 34, kGridSlotRowHeight = 37,
  kGridSlotTables = 38, kGridSlotText = 39, kGridSlotWhere = 41, kGridSlotConnectName = 42,
  kGridSlotSelect = 46, kGridSlotMode = 47, kGridSlotQueryType = 51,
};
enum : uint16_t { kGridEventClick = 0, kGridEventDblClick = 1 };
// Kinds of vbcGridParseColumnList.
enum : uint16_t { kGridListFormats = 1, kGridListWidths = 2, kGridListHeaders = 3 };
// The longest format list the grid keeps (what the Format dialog accepts).
inline constexpr size_t kGridFormatMax = 4095;
// The tallest row in pixels, set as a property or by dragging a row border.
inline constexpr int16_t kGridRowHeightMax = 200;

// Instance data, query run, row cache (grid_cache.cpp, grid_query.cpp).
uint16_t vbcGridCreate(HCTL control);  // 1 ok, 0 failed
uint16_t vbcGridRunQuery(HCTL control, win::HWND window);
void vbcGridEndSQL(VbcGridData data);
uint16_t vbcGridReset(HCTL control, int16_t ncols);
uint16_t vbcGridSetRowCount(HCTL control, int16_t rows);
GridRow* vbcGridAllocRows(VbcGridData data, int16_t n);
// Frees one row (row non-null) or, for a null row, the whole cache.
void vbcGridFreeRows(VbcGridData data, GridRow row);
// Frees one row (null ignored); empties the cache entries from first on.
void vbcGridReleaseRow(VbcGridData data, GridRow row);
void vbcGridEmptyRows(VbcGridData data, int first);
GridRow vbcGridFetchRow(VbcGridData data, GridRow row, int32_t recno, uint16_t* err);
// Fetches record recno into cache entry index, which then holds the row or null.
uint16_t vbcGridFetchInto(VbcGridData data, int index, int32_t recno);
// True when the fetch that just failed with err found no such record: the end of the result.
bool vbcGridPastEnd(uint16_t err);
const char* vbcGridCellText(VbcGridData data, int32_t recno, int16_t col, uint16_t* err);
int16_t vbcGridRecordCount(VbcGridData data);
uint16_t vbcGridSetCellText(VbcGridData data, win::HWND window, int16_t row, int16_t col, const char* text);
// The source column of grid column c (c itself, or the stored procedure's mapping).
int16_t vbcGridSourceColumn(VbcGridData data, int16_t c);

// The action functions on a grid (grid_action.cpp): fDoQuery, fEndQuery (reports running without
// a statement itself and gives 0), fNext/fPrevious (record +1/-1) and fRandom (random: record).
// The ids are the caller's to report.
uint16_t vbcGridDoQuery(HCTL control);
uint16_t vbcGridEndQuery(HCTL control);
uint16_t vbcGridMove(HCTL control, int32_t record, bool random);

// Column lists (grid_columns.cpp). kind 1 takes a text, kinds 2 and 3 a string handle's text.
void vbcGridParseColumnList(VbcGridData data, const char* list, uint16_t kind);
int32_t vbcGridListItemInt(uint16_t n, const char* text);
uint16_t vbcCountCommaItems(const char* text);
// pFormatString between the local form shown to the user and the US form kept: the converted
// list in a task-pool block, or null (no memory, or longer than kGridFormatMax).
char* vbcGridFormatToLocal(const char* usList);
char* vbcGridFormatToUs(const char* localList);

// Geometry, painting, scrolling, input (grid_layout.cpp, grid_paint.cpp, grid_scroll.cpp,
// grid_input.cpp).
uint16_t vbcGridLayout(VbcGridData data, win::HWND window);
void vbcGridSetScrollRanges(VbcGridData data, win::HWND window);
void vbcGridPaint(VbcGridData data, win::HWND window, win::HDC dc);
int32_t vbcGridSetCurrentCell(HCTL control, VbcGridData data, win::HWND window, int32_t recno, int16_t col);
uint16_t vbcGridVScroll(VbcGridData data, win::HWND window, uint16_t code, int16_t thumb);
void vbcGridHScroll(VbcGridData data, win::HWND window, uint16_t code, int16_t thumb);
uint16_t vbcGridRefreshRows(VbcGridData data, win::HWND window, int32_t top);
uint16_t vbcGridSetFont(VbcGridData data, win::HWND window);

int16_t vbcGridColumnX(VbcGridData data, int16_t col);
int16_t vbcGridLastVisibleColumn(VbcGridData data);
int16_t vbcGridColumnAtX(VbcGridData data, int16_t x, bool fixedSide);
int16_t vbcGridRowAtY(VbcGridData data, int16_t y);
void vbcGridCellRect(VbcGridData data, int16_t row, int16_t col, win::RECT* rect);
bool vbcGridCellShown(VbcGridData data, int16_t row, int16_t col);
void vbcGridInvalidateCell(VbcGridData data, win::HWND window, int16_t row, int16_t col);
// Low word: 0 none, 1 column border, 2 row border; high word: the column or row.
uint32_t vbcGridHitColumnBorder(VbcGridData data, int16_t x, int16_t y);
// Rows a client height holds: whole rows, and one more when at most 2 pixels of the last are cut.
int16_t vbcGridRowsForHeight(int16_t height, int16_t rowHeight);
// The column painted after c: the next one, or leftCol after the last fixed column.
int16_t vbcGridNextColumn(VbcGridData data, int16_t c);
// The row index of the current record (0: the header row).
int32_t vbcGridCurrentRow(VbcGridData data);

void vbcGridMouseDown(HCTL control, win::HWND window, int16_t x, int16_t y);
void vbcGridMouseMove(HCTL control, win::HWND window, int16_t x, int16_t y);
void vbcGridMouseUp(HCTL control, win::HWND window, int16_t x, int16_t y);
void vbcGridDoubleClick(HCTL control, win::HWND window, int16_t x, int16_t y);
void vbcGridKeyDown(HCTL control, win::HWND window, uint16_t key);
