// The ZGrid control's instance data (130 bytes, zero-filled by the host; the host reads and writes
// the properties with a data offset itself, so the offsets are part of the interface with it) and
// the grid's own records in its memory pool.
//
//   offset size field                 offset size field
//    0  2  kind (10)                   55  2  pRowCount (cached rows, header row included)
//    2  1  state                       57  2  rowHeight (pixels)
//    3  1  created flags               59  4  pTables (string handle)
//    4-14  pError ... pErrorOption     63  4  pWhere (string handle)
//   15  2  pTranPending                67  4  pConnectName (string handle)
//   19  2  hstmt (0: none)             71  2  pVersion
//   21  2  pCol                        73, 75, 83  hidden booleans
//   23  2  pColCount                   85  2  clientWidth    87  2  clientHeight
//   25  4  pColHeader (string handle)  89  2  charWidth      91  2  fixedRows
//   29  4  pColWidth (string handle)   93  2  fixedCols      95  2  leftCol
//   33  2  pDistinct                   97  2  lastPaintedCol 99  2  maxLeftCol
//   35  4  formatText (by pointer id)  101 2  headerBottom   103 2  fixedWidth
//   39  4  pQueryExpr (string handle)  105 2  font           107 2  hScrollMax
//   43  4  pRec                        109 2  totalWidth     111 2  gridFlags
//   47  4  pRecCount                   113 4  pool           117 4  columns
//   51  4  pRecNumber (top record)     121 4  rows           125 4  selectText
//                                      129 1  pQueryType
// Pointers (pool, columns, rows, texts) are kept by id (ctl_instance_ptr.h).
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_instance_ptr.h"
#include "zmutl01/include/zb_mem.h"

inline constexpr uint16_t kVbcGridDataSize = 130;

inline constexpr uint8_t kOffGridState = 2, kOffGridCreated = 3, kOffGridHstmt = 19, kOffGridCol = 21,
                         kOffGridColCount = 23, kOffGridColHeader = 25, kOffGridColWidth = 29,
                         kOffGridDistinct = 33, kOffGridFormat = 35, kOffGridQueryExpr = 39, kOffGridRec = 43,
                         kOffGridRecCount = 47, kOffGridRecNumber = 51, kOffGridRowCount = 55,
                         kOffGridRowHeight = 57, kOffGridTables = 59, kOffGridWhere = 63,
                         kOffGridConnect = 67, kOffGridVersion = 71, kOffGridHidden73 = 73,
                         kOffGridClientWidth = 85, kOffGridClientHeight = 87, kOffGridCharWidth = 89,
                         kOffGridFixedRows = 91, kOffGridFixedCols = 93, kOffGridLeftCol = 95,
                         kOffGridLastPainted = 97, kOffGridMaxLeftCol = 99, kOffGridHeaderBottom = 101,
                         kOffGridFixedWidth = 103, kOffGridFont = 105, kOffGridHScrollMax = 107,
                         kOffGridTotalWidth = 109, kOffGridFlags = 111, kOffGridPool = 113,
                         kOffGridColumns = 117, kOffGridRows = 121, kOffGridSelect = 125, kOffGridQueryType = 129;
static_assert(kOffGridQueryType + 1 == kVbcGridDataSize);

// state bits; kGridStateEnd: the bits fEndQuery clears.
enum : uint8_t { kGridStateMode2 = 0x01, kGridStateComposing = 0x02, kGridStateOpened = 0x04, kGridStateEnd = 0x15 };
// gridFlags bits.
enum : uint16_t {
  kGridFocus = 0x01, kGridCaptured = 0x02, kGridVScroll = 0x04, kGridHScroll = 0x08, kGridAtEnd = 0x10,
  kGridFlagsInitial = 0x0C,
};
// GridColumn flags.
enum : uint16_t { kColText = 0x01, kColRight = 0x02, kColFontWidth = 0x08, kColInitial = 0x09 };

// One column: 0 is the record-number column, k >= 1 shows result column k (or, for a stored
// procedure, the column that item k-1 of pQueryExpr names).
struct GridColumn {
  uint16_t flags;
  int16_t type;
  int16_t width;   // pixels, without the 1-pixel line
  char* format;    // grid-pool text in US form; null: none
};

// A cached row: pColCount text pointers in the grid pool (null: an empty cell). Row 0 of the cache
// holds the headers; row r >= 1 holds record pRecNumber + r - 1, or is null when there is none.
using GridRow = char**;

class VbcGridData {
 public:
  explicit VbcGridData(uint8_t* data) : d_(data) {}
  bool valid() const { return d_ != nullptr; }
  uint8_t* bytes() const { return d_; }

  uint8_t state() const { return vbcGet8(d_, kOffGridState); }
  void setState(uint8_t v) { vbcPut8(d_, kOffGridState, v); }
  void setCreated() { vbcPut8(d_, kOffGridCreated, vbcGet8(d_, kOffGridCreated) | 0x02); }

  int16_t hstmt() const { return s16(kOffGridHstmt); }
  void setHstmt(int16_t v) { put16(kOffGridHstmt, v); }
  int16_t col() const { return s16(kOffGridCol); }
  void setCol(int16_t v) { put16(kOffGridCol, v); }
  int16_t colCount() const { return s16(kOffGridColCount); }
  void setColCount(int16_t v) { put16(kOffGridColCount, v); }
  HSZ colHeader() const { return vbcGet32(d_, kOffGridColHeader); }
  HSZ colWidth() const { return vbcGet32(d_, kOffGridColWidth); }
  bool distinct() const { return s16(kOffGridDistinct) != 0; }
  HSZ queryExpr() const { return vbcGet32(d_, kOffGridQueryExpr); }
  HSZ tables() const { return vbcGet32(d_, kOffGridTables); }
  HSZ where() const { return vbcGet32(d_, kOffGridWhere); }
  HSZ connectName() const { return vbcGet32(d_, kOffGridConnect); }

  int32_t rec() const { return s32(kOffGridRec); }
  void setRec(int32_t v) { put32(kOffGridRec, v); }
  int32_t recCount() const { return s32(kOffGridRecCount); }
  void setRecCount(int32_t v) { put32(kOffGridRecCount, v); }
  int32_t recNumber() const { return s32(kOffGridRecNumber); }
  void setRecNumber(int32_t v) { put32(kOffGridRecNumber, v); }
  int16_t rowCount() const { return s16(kOffGridRowCount); }
  void setRowCount(int16_t v) { put16(kOffGridRowCount, v); }
  int16_t rowHeight() const { return s16(kOffGridRowHeight); }
  void setRowHeight(int16_t v) { put16(kOffGridRowHeight, v); }
  void setVersion(uint16_t v) { vbcPut16(d_, kOffGridVersion, v); }
  void setHidden73(int16_t v) { put16(kOffGridHidden73, v); }

  int16_t clientWidth() const { return s16(kOffGridClientWidth); }
  void setClientWidth(int16_t v) { put16(kOffGridClientWidth, v); }
  int16_t clientHeight() const { return s16(kOffGridClientHeight); }
  void setClientHeight(int16_t v) { put16(kOffGridClientHeight, v); }
  int16_t charWidth() const { return s16(kOffGridCharWidth); }
  void setCharWidth(int16_t v) { put16(kOffGridCharWidth, v); }
  int16_t fixedRows() const { return s16(kOffGridFixedRows); }
  void setFixedRows(int16_t v) { put16(kOffGridFixedRows, v); }
  int16_t fixedCols() const { return s16(kOffGridFixedCols); }
  void setFixedCols(int16_t v) { put16(kOffGridFixedCols, v); }
  int16_t leftCol() const { return s16(kOffGridLeftCol); }
  void setLeftCol(int16_t v) { put16(kOffGridLeftCol, v); }
  int16_t lastPaintedCol() const { return s16(kOffGridLastPainted); }
  void setLastPaintedCol(int16_t v) { put16(kOffGridLastPainted, v); }
  int16_t maxLeftCol() const { return s16(kOffGridMaxLeftCol); }
  void setMaxLeftCol(int16_t v) { put16(kOffGridMaxLeftCol, v); }
  int16_t headerBottom() const { return s16(kOffGridHeaderBottom); }
  void setHeaderBottom(int16_t v) { put16(kOffGridHeaderBottom, v); }
  int16_t fixedWidth() const { return s16(kOffGridFixedWidth); }
  void setFixedWidth(int16_t v) { put16(kOffGridFixedWidth, v); }
  win::HFONT font() const { return vbcGet16(d_, kOffGridFont); }
  void setFont(win::HFONT f) { vbcPut16(d_, kOffGridFont, static_cast<uint16_t>(f)); }
  int16_t hScrollMax() const { return s16(kOffGridHScrollMax); }
  void setHScrollMax(int16_t v) { put16(kOffGridHScrollMax, v); }
  int16_t totalWidth() const { return s16(kOffGridTotalWidth); }
  void setTotalWidth(int16_t v) { put16(kOffGridTotalWidth, v); }
  uint16_t flags() const { return vbcGet16(d_, kOffGridFlags); }
  void setFlags(uint16_t v) { vbcPut16(d_, kOffGridFlags, v); }
  bool atEnd() const { return (flags() & kGridAtEnd) != 0; }
  void markEnd() { setFlags(flags() | kGridAtEnd); }

  MemPool pool() const { return static_cast<MemPool>(vbcGetPointer(d_, kOffGridPool)); }
  void setPool(MemPool p) { vbcPutPointer(d_, kOffGridPool, p); }
  GridColumn* columns() const { return vbcGetPointerAs<GridColumn>(d_, kOffGridColumns); }
  void setColumns(GridColumn* c) { vbcPutPointer(d_, kOffGridColumns, c); }
  GridRow* rows() const { return vbcGetPointerAs<GridRow>(d_, kOffGridRows); }
  void setRows(GridRow* r) { vbcPutPointer(d_, kOffGridRows, r); }
  char* selectText() const { return vbcGetPointerAs<char>(d_, kOffGridSelect); }
  void setSelectText(char* t) { vbcPutPointer(d_, kOffGridSelect, t); }
  char* formatText() const { return vbcGetPointerAs<char>(d_, kOffGridFormat); }
  void setFormatText(char* t) { vbcPutPointer(d_, kOffGridFormat, t); }
  uint8_t queryType() const { return vbcGet8(d_, kOffGridQueryType); }
  void setQueryType(uint8_t v) { vbcPut8(d_, kOffGridQueryType, v); }

  // The cached row at index r (null: none or no cache).
  GridRow row(int r) const {
    GridRow* all = rows();
    return all != nullptr && r >= 0 && r < rowCount() ? all[r] : nullptr;
  }
  // The column record c (null: none).
  GridColumn* column(int c) const {
    GridColumn* all = columns();
    return all != nullptr && c >= 0 && c < colCount() ? &all[c] : nullptr;
  }
  // Data rows of the cache: the rows below the header row.
  int16_t dataRows() const { return static_cast<int16_t>(rowCount() - 1); }

 private:
  int16_t s16(unsigned o) const { return static_cast<int16_t>(vbcGet16(d_, o)); }
  int32_t s32(unsigned o) const { return static_cast<int32_t>(vbcGet32(d_, o)); }
  void put16(unsigned o, int16_t v) { vbcPut16(d_, o, static_cast<uint16_t>(v)); }
  void put32(unsigned o, int32_t v) { vbcPut32(d_, o, static_cast<uint32_t>(v)); }
  uint8_t* d_;
};

// The grid's data by control handle (invalid for a control that no longer exists).
VbcGridData vbcGridDataOf(HCTL control);
