// Interim value operations of the text kinds for the query engine, until the field controls' own
// value code replaces this file.
#include <string>
#include <vector>

#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/include/zblink.h"

namespace {

// Kinds other than the combo are taken to have their text in the text control's slot.
uint16_t interimTextSlot(HCTL control) { return vbcControlKind(control) == kKindCombo ? kSlotComboText : kSlotTextText; }

}  // namespace

uint16_t vbcFieldFlags(HCTL control) { return vbcFieldWord(control, kOffFieldFlags); }
void vbcSetFieldFlags(HCTL control, uint16_t flags) { vbcSetFieldWord(control, kOffFieldFlags, flags); }

uint16_t vbcFieldFromColumn(int16_t hstmt, HCTL control) {
  // Room for 32000 characters and a terminator; the length passed below, 32000, still fits the
  // int16_t parameter.
  std::vector<char> buffer(32001);
  const auto column = static_cast<int16_t>(vbcFieldWord(control, kOffFieldColumn));
  const int16_t r = ZBVALCHARBUF(hstmt, buffer.data(), column, "", static_cast<int16_t>(buffer.size() - 1));
  // A null column is no failure: it becomes empty text. Other nonzero results end with
  // kMsgDbError, and the control keeps its text.
  if (r != 0 && r != ZB_NULL_VALUE) return kMsgDbError;
  // Trailing blanks are cut below, so "AB  " reaches the control as "AB" and a column of blanks as
  // empty text.
  std::string text = r == 0 ? buffer.data() : "";
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return vbcHost().s4_setControlProperty(control, interimTextSlot(control), reinterpret_cast<intptr_t>(text.c_str()))
             ? uint16_t{kMsgHostSetProperty}
             : uint16_t{0};
}

uint16_t vbcFieldMoveRow(HCTL destination, HCTL source) {
  char* text = nullptr;
  if (const uint16_t id = vbcFieldValueText(source, &text)) return id;
  // The changed mark travels with the value, because vbcPutRowValues sends only cells whose mark
  // is set.
  vbcSetFieldWord(destination, kOffChanged, vbcFieldWord(source, kOffChanged));
  const uint16_t r = vbcHost().s4_setControlProperty(destination, interimTextSlot(destination),
                                                     reinterpret_cast<intptr_t>(text ? text : ""));
  vbcPoolFree(text);
  return r ? uint16_t{kMsgHostSetProperty} : uint16_t{0};
}

uint16_t vbcFieldClear(HCTL control) {
  return vbcHost().s4_setControlProperty(control, interimTextSlot(control), reinterpret_cast<intptr_t>(""));
}

// On success the caller owns *text and frees it with vbcPoolFree. The host's string handle is
// destroyed here once its text is copied.
uint16_t vbcCopyStringPropertyValue(HCTL control, char** text, uint16_t slot) {
  *text = nullptr;
  HSZ value = 0;
  if (const uint16_t r = vbcHost().s5_getControlProperty(control, slot, &value)) return r;
  const char* s = vbcHszText(value);
  if (s) *text = vbcPoolStrDup(s);
  vbcHost().s7_destroyHsz(value);
  // Null text with result 0 means that the property held no string; a string that could not be
  // copied is reported as kMsgNoMemory.
  return s && !*text ? uint16_t{kMsgNoMemory} : uint16_t{0};
}

uint16_t vbcFieldValueText(HCTL control, char** text) {
  return vbcCopyStringPropertyValue(control, text, interimTextSlot(control));
}

// Stops at the first failure; values put for earlier columns are not taken back.
uint16_t vbcPutRowValues(HCTL query, const HCTL* cells, uint16_t columnCount) {
  const int16_t hstmt = vbcQueryData(query).hstmt();
  for (uint16_t c = 0; c < columnCount; ++c) {
    if (!cells[c] || vbcFieldWord(cells[c], kOffChanged) == 0) continue;
    char* text = nullptr;
    if (const uint16_t id = vbcFieldValueText(cells[c], &text)) return id;
    // Columns of the statement count from 1, so cell 0 goes to column 1.
    const int16_t r = ZBPUTCHAR(hstmt, static_cast<int16_t>(c + 1), nullptr, text ? text : "");
    // Freed before the result is tested, so the error return does not leak the text.
    vbcPoolFree(text);
    if (r != 0) return kMsgDbError;
  }
  return 0;
}
