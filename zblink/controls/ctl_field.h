// Field controls (DB_Text, DB_Combo, DB_List, DB_Check, DB_RadioGroup, DB_Picture): their shared
// instance data and the value operations the query engine calls by kind. Every value crosses the
// C API as text. A control keeps its own copy of the last value it showed (the saved value), which
// the restore and compare steps use.
//
// A value too long to read whole (31054) is shown cut and the control is marked as holding part of
// its value: such a control is never written back; its put is refused.
#pragma once

#include <cstdint>

#include "platform/vbhost/vbhost.h"
#include "zblink/controls/ctl_instance.h"
#include "zmutl01/include/zb_mem.h"

// VbcFieldData, the first 34 bytes of every field control's data.
inline constexpr uint8_t kOffFieldFlags = 2, kOffFieldQueryName = 4, kOffFieldRow = 8, kOffFieldColumn = 10,
                         kOffArrayIndex = 12, kOffValueType = 14, kOffTextLimit = 16, kOffQueryExpr = 18,
                         kOffFormatText = 22, kOffQbeValue = 26, kOffFieldRecState = 30, kOffChanged = 32;
static_assert(kOffFieldFlags == kOffFieldState && kOffFieldRecState == kOffRecState);

// The per-kind tails this layer reads (offsets from the start of the data).
inline constexpr uint8_t kOffListQName = 34, kOffListQExpr = 38, kOffListColumn = 45;  // DB_Combo, DB_List
inline constexpr uint8_t kOffTextSaved = 55, kOffComboStyle = 44, kOffComboSaved = 81, kOffListSaved = 63,
                         kOffPictureSaved = 52;

// fieldFlags.
enum : uint16_t {
  FF_MOVING = 0x0001,     // a row copy is putting a value into the control
  FF_COMPARE = 0x0002,    // the next reload compares the database value with the saved one
  FF_REREAD = 0x0004,     // reload after a record was written or re-read
  FF_RESTORE = 0x0008,    // the next reload shows the saved value
  FF_LISTFILL = 0x0010,   // filled from its list query: the column read is listColumn
  FF_FOCUS = 0x0040,
  FF_FILELOAD = 0x0080,
  FF_CREATED = 0x0200,
  FF_QBEENTER = 0x0800,
  FF_PARTIAL = 0x1000,    // shows only the first part of its value (31054): never written back
};

// Property slots of the text kinds.
enum : uint16_t {
  kSlotTextText = 12,
  kSlotComboText = 23, kSlotComboListIndex = 35,
  kSlotListListIndex = 33, kSlotListText = 35,
};

// Field data by control (all null-safe: a control that no longer exists reads as zeros).
uint16_t vbcFieldFlags(HCTL control);
void vbcSetFieldFlags(HCTL control, uint16_t flags);

// The current record's value of the control's column as a text allocated in pool (*text null on
// failure): 0; 31055 for NULL (an empty text); 31061 without a statement; 31051; 31040. A value cut
// at the size limit is reported with 31054 on the control, kept as read, marks the control partial
// and gives 0.
uint16_t vbcReadColumnValue(MemPool pool, int16_t hstmt, char** text, HCTL control);

// Shows the current record's value (or the QBE, restored or compared value, by the flags). The
// statement argument is not used: the control reads its own Query's statement.
uint16_t vbcTextFromColumn(int16_t hstmt, HCTL control);
uint16_t vbcComboFromColumn(int16_t hstmt, HCTL control);
uint16_t vbcListFromColumn(int16_t hstmt, HCTL control);
// Copies value, saved value, pRecState and pChanged from source (another row) to destination.
uint16_t vbcTextMoveRow(HCTL destination, HCTL source);
uint16_t vbcComboMoveRow(HCTL destination, HCTL source);
uint16_t vbcListMoveRow(HCTL destination, HCTL source);
// Empties the control and its saved value.
uint16_t vbcTextClear(HCTL control);
uint16_t vbcComboClear(HCTL control);
uint16_t vbcListClear(HCTL control);

// A row copy into a field control: the control reads record state 8 while it takes the copy, so
// that showing the value counts as no edit, and the source's state once the copy ends, on every
// way out. The data is looked up again at the end: showing a value may move it.
class VbcRowMoveState {
 public:
  VbcRowMoveState(HCTL destination, uint16_t sourceState);
  ~VbcRowMoveState();
  VbcRowMoveState(const VbcRowMoveState&) = delete;
  VbcRowMoveState& operator=(const VbcRowMoveState&) = delete;

 private:
  HCTL destination_;
  uint16_t sourceState_;
};

// The same by the control's kind word (ctl_field_kinds.cpp holds the table; a kind without an
// entry answers 0 and changes nothing).
uint16_t vbcFieldFromColumn(int16_t hstmt, HCTL control);
uint16_t vbcFieldMoveRow(HCTL destination, HCTL source);
uint16_t vbcFieldClear(HCTL control);

// Index of the first list item equal to text exactly (letter case counts), -1 when none; 0.
uint16_t vbcComboSelectText(HCTL control, const char* text, int16_t* index);
uint16_t vbcListSelectText(HCTL control, const char* text, int16_t* index);

// A task-pool copy of a string property (null when empty): 0, the host's error, or 31051.
uint16_t vbcCopyStringPropertyValue(HCTL control, char** text, uint16_t slot);
// The database value the control's current state stands for, as a task-pool text; null for a kind
// without an entry in the table. vbcTextKindValueText serves the text kinds.
uint16_t vbcFieldValueText(HCTL control, char** text);
uint16_t vbcTextKindValueText(HCTL control, char** text);

// Puts the changed values of one row of a Query's binding table (its cells, columnCount handles,
// 0 where no control sits) into the Query's statement for an insert or update. A control holding
// part of its value refuses with 31054, a text longer than its column is shown cut and refused
// with 31221 (the control's name is the error detail of both); nothing after the refused column is
// put. 31040 when the C API refuses a put.
uint16_t vbcPutRowValues(HCTL query, const HCTL* cells, uint16_t columnCount);

// Frees the texts a field control owns, as far as its kind has them: the saved text and the format
// text (its window is being destroyed).
void vbcFreeFieldTexts(HCTL control);
