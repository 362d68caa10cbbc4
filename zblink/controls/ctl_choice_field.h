// The value operations of the check box, radio group and picture controls, which the query engine
// reaches through the field family's table by kind (ctl_field_kinds), and the helpers they share.
//
// DB_Check tail:       34 pCheckValues, 38 pUnCheckValue, 42 Value (8: 0 off, 1 on, 2 grayed),
//                      43 pQBECase, 45 pKey, 47 savedValue (32), 51 version
// DB_RadioGroup tail:  34 pButtons, 38 Style (8), 39 Value (16, -1 none), 41 pQBECase,
//                      43 BorderStyle (8), 44 pKey, 46 buttonCount (16), 48 savedValue (32),
//                      52 font (16), 54-65 drawing state, 66 version
// DB_Picture tail:     34 pPictureFormat (8), 35 pFileName, 39 Picture (16), 41 pStretch,
//                      43 AutoSize, 45 pFilePath, 50 paletteHandle (16), 52 savedText, 56
//                      paletteHolds, 58 version, 60 nativeType (16)
#pragma once

#include <cstdint>
#include <string>

#include "platform/vbhost/vbhost.h"

inline constexpr uint8_t kOffCheckValues = 34, kOffUnCheckValue = 38, kOffCheckValue = 42, kOffCheckSaved = 47;
inline constexpr uint8_t kOffRadioButtons = 34, kOffRadioStyle = 38, kOffRadioValue = 39, kOffRadioBorder = 43,
                         kOffRadioCount = 46, kOffRadioSaved = 48, kOffRadioFont = 52;
inline constexpr uint8_t kOffPicFormat = 34, kOffPicFileName = 35, kOffPicPicture = 39, kOffPicStretch = 41,
                         kOffPicAutoSize = 43, kOffPicFilePath = 45, kOffPicPalette = 50, kOffPicSaved = 52,
                         kOffPicHolds = 56, kOffPicNativeType = 60;
inline constexpr uint16_t kSlotChoiceValue = 32, kSlotPicFileName = 30, kSlotPicPicture = 31;

// The database value of a check box or radio group as a task-pool text (null for other kinds).
uint16_t vbcChoiceValueText(HCTL control, char** text);
// The QBE condition of a check box or radio group as a task-pool text (null for other kinds).
uint16_t vbcChoiceQbeText(HCTL control, char** text);
// Puts a changed picture's stored form into column of the statement: 0, the picture's id or 31040.
uint16_t vbcPutPictureValue(int16_t hstmt, uint16_t column, HCTL control);

uint16_t vbcCheckFromColumn(int16_t hstmt, HCTL control);
uint16_t vbcCheckMoveRow(HCTL destination, HCTL source);
uint16_t vbcCheckClear(HCTL control);
uint16_t vbcRadioFromColumn(int16_t hstmt, HCTL control);
uint16_t vbcRadioMoveRow(HCTL destination, HCTL source);
uint16_t vbcRadioClear(HCTL control);
uint16_t vbcPictureFromColumn(int16_t hstmt, HCTL control);
uint16_t vbcPictureMoveRow(HCTL destination, HCTL source);
uint16_t vbcPictureClear(HCTL control);

// Shared by the three: the value a fetched row gives the control. kind of value: the QBE text,
// the saved value (restore), or the column's text (null for NULL). 0 or an id.
struct ChoiceValue {
  bool qbe = false, restore = false, isNull = false;
  std::string text;
};
uint16_t vbcChoiceFetchValue(HCTL control, ChoiceValue* value);
// Moves a row's value from source to destination as the window scrolls: the changed flag and the
// saved value (32 bits at savedOffset) are copied, then `show` copies and shows the kind's own
// value while the destination is marked as being filled (record state 8), so that showing it
// counts as no edit; the source's record state comes back afterwards. Always 0.
using ChoiceShow = void (*)(HCTL destination, uint8_t* to, const uint8_t* from);
uint16_t vbcChoiceMoveRow(HCTL destination, HCTL source, uint8_t savedOffset, ChoiceShow show);
// The compare result after a lock: 0 when equal, else the control's name as detail and 31005.
uint16_t vbcChoiceCompared(HCTL control, bool equal);
// The field's Query is in QBE mode.
bool vbcFieldInQbeMode(HCTL control);
// The field's Query is active (its statement open).
bool vbcFieldQueryActive(HCTL control);
