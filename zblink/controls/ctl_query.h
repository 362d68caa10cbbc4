// The Query control's instance data (88 bytes, zero-filled by the host; the host stores the
// properties at the offsets of the model's property table). The engine's fields (binding table,
// record window, composed SELECT) are filled by the query engine; this control only sets them up,
// frees them and answers the properties it computes itself.
//
//   offset  size  field
//    0       2    kind (1)
//    2       1    state: 0x01 query by example, 0x02 SELECT set-up by an action, 0x04 query active,
//                 0x10 new record being entered, 0x20 events suppressed
//    3       1    created flags: 0x02 once the host reported the control created
//    4-14         pError, pErrorDB, pErrorText, pErrorOption
//   15       2    pTranPending (host-kept; reads answered by the control)
//   17       2    pHDBC            19  2  pHSTMT (0: no active query)
//   23       2    bound field controls   25  2  binding rows   27  2  binding columns
//   29       4    row table (by pointer id)
//   33       4    design-time column list (by pointer id)    37  2  its entries
//   39       4    pTables (string handle)   43  4  pWhere (string handle)   47  2  pDistinct
//   49       4    pConnectName (string handle)   53  2  pRandEnabled
//   55       4    pRecNumber   59  4  last record counted (-1 unknown)
//   67       2    role: 0 unbound, 1 list query, 2 record-window query
//   69       2    pRowIndex   71  2  pVersion   73  2  hidden boolean   75  1  pQueryType
//   76       2    picture (bitmap handle)
//   78       4    pRecCount   82  2  count known
//   84       4    composed SELECT text (task pool, by pointer id)
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_instance.h"
#include "zblink/controls/ctl_instance_ptr.h"

inline constexpr uint16_t kVbcQueryDataSize = 88;

inline constexpr uint8_t kOffQueryState = 2, kOffQueryCreated = 3, kOffHdbc = 17, kOffHstmt = 19,
                         kOffRowTable = 29, kOffColumnList = 33, kOffColumnEntries = 37, kOffTables = 39,
                         kOffWhere = 43, kOffDistinct = 47, kOffQueryConnectName = 49, kOffRecNumber = 55,
                         kOffLastRecord = 59, kOffRole = 67, kOffRowIndex = 69, kOffQueryVersion = 71,
                         kOffQueryPicture = 76, kOffRecCount = 78, kOffCountKnown = 82, kOffSelect = 84,
                         kOffBoundCount = 23, kOffRowCount = 25, kOffColumnCount = 27,
                         kOffQueryType = 75;
static_assert(kOffSelect + 4 == kVbcQueryDataSize);

// State bits of a Query.
enum : uint8_t {
  kQueryQbe = 0x01, kQuerySetUp = 0x02, kQueryActive = 0x04, kQueryNewRecord = 0x10, kQueryQuiet = 0x20,
};

inline constexpr uint8_t kVbcQueryCreatedFlag = 0x02;

// Roles of a bound Query: its controls name it through pListQName (list) or pQueryName (record).
enum : uint16_t { kRoleUnbound = 0, kRoleList = 1, kRoleRecord = 2 };

// Query property slots the control handles itself.
enum : uint16_t {
  kQuerySlotName = 0, kQuerySlotTranPending = 16, kQuerySlotTables = 19, kQuerySlotWhere = 20,
  kQuerySlotDistinct = 21, kQuerySlotConnectName = 22, kQuerySlotRecCount = 25, kQuerySlotAbout = 26,
  kQuerySlotSelect = 29, kQuerySlotMode = 30, kQuerySlotQueryType = 32,
};
inline constexpr uint16_t kQueryEventError = 2;

// One accessor per field of a Query control's data that this control reads or writes.
class VbcQueryData {
 public:
  explicit VbcQueryData(uint8_t* data) : d_(data) {}
  bool valid() const { return d_ != nullptr && vbcGet16(d_, kOffKind) == kKindQuery; }

  uint8_t state() const { return vbcGet8(d_, kOffQueryState); }
  void setState(uint8_t v) { vbcPut8(d_, kOffQueryState, v); }
  bool created() const { return (vbcGet8(d_, kOffQueryCreated) & kVbcQueryCreatedFlag) != 0; }
  void setCreated() { vbcPut8(d_, kOffQueryCreated, vbcGet8(d_, kOffQueryCreated) | kVbcQueryCreatedFlag); }
  int16_t hstmt() const { return static_cast<int16_t>(vbcGet16(d_, kOffHstmt)); }
  void setHstmt(int16_t h) { vbcPut16(d_, kOffHstmt, static_cast<uint16_t>(h)); }
  int16_t hdbc() const { return static_cast<int16_t>(vbcGet16(d_, kOffHdbc)); }
  void setHdbc(int16_t h) { vbcPut16(d_, kOffHdbc, static_cast<uint16_t>(h)); }
  HSZ connectName() const { return vbcGet32(d_, kOffQueryConnectName); }
  HSZ tables() const { return vbcGet32(d_, kOffTables); }
  HSZ where() const { return vbcGet32(d_, kOffWhere); }
  bool distinct() const { return vbcGet16(d_, kOffDistinct) != 0; }
  uint8_t queryType() const { return vbcGet8(d_, kOffQueryType); }
  bool storedProcedure() const { return queryType() == 1; }
  int32_t recNumber() const { return static_cast<int32_t>(vbcGet32(d_, kOffRecNumber)); }
  void setRecNumber(int32_t v) { vbcPut32(d_, kOffRecNumber, static_cast<uint32_t>(v)); }
  void setLastRecord(int32_t v) { vbcPut32(d_, kOffLastRecord, static_cast<uint32_t>(v)); }
  void setRecCount(int32_t v) { vbcPut32(d_, kOffRecCount, static_cast<uint32_t>(v)); }
  void setCountKnownFlag(bool known) { vbcPut16(d_, kOffCountKnown, known ? 1 : 0); }
  uint16_t role() const { return vbcGet16(d_, kOffRole); }
  void setRole(uint16_t v) { vbcPut16(d_, kOffRole, v); }
  int16_t rowIndex() const { return static_cast<int16_t>(vbcGet16(d_, kOffRowIndex)); }
  uint16_t boundCount() const { return vbcGet16(d_, kOffBoundCount); }
  uint16_t rowCount() const { return vbcGet16(d_, kOffRowCount); }
  uint16_t columnCount() const { return vbcGet16(d_, kOffColumnCount); }
  void setShape(uint16_t bound, uint16_t rows, uint16_t columns) {
    vbcPut16(d_, kOffBoundCount, bound);
    vbcPut16(d_, kOffRowCount, rows);
    vbcPut16(d_, kOffColumnCount, columns);
  }
  struct VbcRow* rows() const { return vbcGetPointerAs<struct VbcRow>(d_, kOffRowTable); }
  void setRows(struct VbcRow* rows) { vbcPutPointer(d_, kOffRowTable, rows); }
  bool has(uint8_t bits) const { return (state() & bits) != 0; }
  void setBits(uint8_t bits) { setState(static_cast<uint8_t>(state() | bits)); }
  void clearBits(uint8_t bits) { setState(static_cast<uint8_t>(state() & ~bits)); }
  // pRecNumber, last record counted and pRecCount -1: no record window, count unknown.
  void resetRecordNumbers() {
    vbcPut32(d_, kOffRecNumber, 0xFFFFFFFF);
    vbcPut32(d_, kOffLastRecord, 0xFFFFFFFF);
    vbcPut32(d_, kOffRecCount, 0xFFFFFFFF);
  }
  void setRowIndex(int16_t v) { vbcPut16(d_, kOffRowIndex, static_cast<uint16_t>(v)); }
  uint16_t version() const { return vbcGet16(d_, kOffQueryVersion); }
  void setVersion(uint16_t v) { vbcPut16(d_, kOffQueryVersion, v); }
  win::HBITMAP picture() const { return vbcGet16(d_, kOffQueryPicture); }
  void setPicture(win::HBITMAP b) { vbcPut16(d_, kOffQueryPicture, b); }
  int32_t recCount() const { return static_cast<int32_t>(vbcGet32(d_, kOffRecCount)); }
  uint8_t* bytes() const { return d_; }
  bool countKnown() const { return vbcGet16(d_, kOffCountKnown) != 0; }
  // The count is known: last record counted and pRecCount take it.
  void setCountKnown(int32_t count) {
    vbcPut32(d_, kOffLastRecord, static_cast<uint32_t>(count));
    vbcPut32(d_, kOffRecCount, static_cast<uint32_t>(count));
    vbcPut16(d_, kOffCountKnown, 1);
  }
  char* select() const { return vbcGetPointerAs<char>(d_, kOffSelect); }
  void setSelect(char* text) { vbcPutPointer(d_, kOffSelect, text); }
  void* columnList() const { return vbcGetPointer(d_, kOffColumnList); }
  void clearColumnList() {
    vbcPutPointer(d_, kOffColumnList, nullptr);
    vbcPut16(d_, kOffColumnEntries, 0);
  }

 private:
  uint8_t* d_;
};

// The Query control's data (invalid when the control is gone or of another kind).
VbcQueryData vbcQueryData(HCTL control);

// What the control asks of the query engine: ending its active query (0 or an id, reported),
// counting the records of the active query (reported), and freeing the design-time column list.
uint16_t vbcEndQueryControl(HCTL control);
uint16_t vbcGetRecordCount(HCTL control, int32_t* count);
void vbcFreeTableColumns(HCTL control);

ZB_EXPORT int32_t QUERYCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                               win::LPARAM lParam) noexcept;
