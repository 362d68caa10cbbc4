// DBGRIDCTLPROC: the ZGrid model's procedure. Window messages drive layout, painting, scrolling and
// input; host notifications keep the instance data, the format list (which the grid saves in the
// form file itself) and the properties the grid computes. Errors met while handling a message are
// raised to Basic.
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_field_proc.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_procs.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_help.h"
#include "zblink/controls/design/design_popup.h"
#include "zblink/controls/grid/grid.h"

namespace {

// Messages are split three ways: creation and destruction have handlers of their own, those from
// VBM_CREATED up go to the host handler and the rest to the window handler. What these do not
// answer themselves falls through to gridDefault. WM_NCCREATE has to prepare the instance data
// before the other handlers can work with it. Loading a property leaves a mark in the shared
// creation state, which VBM_CREATED reads and clears to tell a loaded control from a new one.
constexpr uint16_t kGridVersionNew = 2;

int32_t gridDefault(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  return vbcHost().s2_defControlProc(control, window, message, wParam, lParam);
}

void markLoaded() { vbcCreationState() |= kCreationPropertyLoaded; }

// Takes over text, which must come from the vbc pool or be null. The old list is freed first, so
// text must not be that same pointer.
void replaceFormat(VbcGridData data, char* text) {
  vbcPoolFree(data.formatText());
  data.setFormatText(text);
}

// A format list in US form as the grid keeps it: 0, or an id (the list is then left as it was).
uint16_t setFormatUs(VbcGridData data, const char* text) {
  // Length and memory are checked before the old list is touched.
  if (text != nullptr && std::strlen(text) > kGridFormatMax) return kHostInvalidValue;
  // An empty list is stored as null, so there is one form for no format.
  char* copy = text != nullptr && *text != '\0' ? vbcPoolStrDup(text) : nullptr;
  if (text != nullptr && *text != '\0' && copy == nullptr) return kMsgNoMemory;
  replaceFormat(data, copy);
  return 0;
}

// The host gets an empty string for null, not a null handle.
void putHsz(win::LPARAM out, const char* text) {
  *reinterpret_cast<HSZ*>(out) = vbcHost().s6_createHsz(0, text != nullptr ? text : "");
}

// The current cell's text: cached when its record is held, else fetched for the one cell.
int32_t readText(VbcGridData data, win::LPARAM out) {
  // Without a statement there is no result to read from.
  if (data.hstmt() == 0) {
    putHsz(out, "");
    return 0;
  }
  const int32_t rec = data.rec();
  uint16_t err = 0;
  const char* text = nullptr;
  // One cached row is the header, so recNumber 21 and 11 rows hold records 21 to 30. Record 31 is
  // fetched for this cell alone, without scrolling the grid.
  if (rec != 0 && (rec < data.recNumber() || rec >= data.recNumber() + data.rowCount() - 1)) {
    text = vbcGridCellText(data, rec, data.col(), &err);
  } else if (const GridRow row = data.row(vbcGridCurrentRow(data)); row != nullptr && data.column(data.col()) != nullptr) {
    text = row[data.col()];
  }
  // The host gets a string even after a failed fetch; the error is raised after that.
  putHsz(out, text);
  return vbcReportToBasic(err);
}

int32_t gridGetProperty(HCTL control, win::HWND window, VbcGridData data, win::WPARAM slot, win::LPARAM out) {
  switch (slot) {
    case kGridSlotFormat: {
      // The list is kept in US form and converted at each read; the converted text is needed only
      // until the host string is made.
      char* local = vbcGridFormatToLocal(data.formatText());
      putHsz(out, local);
      vbcPoolFree(local);
      return 0;
    }
    case kGridSlotRecCount:
      // While the end of the result is unknown, the records must be counted first, which can take
      // time. Otherwise the stored count is the answer.
      if (data.hstmt() != 0 && !data.atEnd()) {
        vbcSetWaitCursor(true);
        vbcGridRecordCount(data);
        vbcSetWaitCursor(false);
        // The bar spans the counted result at once, so a thumb drag lands where it points.
        vbcGridSetScrollRanges(data, window);
      }
      *reinterpret_cast<int32_t*>(out) = data.recCount();
      return 0;
    case kGridSlotRowHeight:
      *reinterpret_cast<int16_t*>(out) = static_cast<int16_t>(vbcHost().s27_yPixelsToTwips(data.rowHeight()));
      return 0;
    case kGridSlotText: return readText(data, out);
    case kGridSlotSelect: putHsz(out, data.selectText()); return 0;
    case kGridSlotMode: {
      // The opened state wins when both bits are set.
      const uint8_t state = data.state();
      *reinterpret_cast<int16_t*>(out) = (state & kGridStateOpened) != 0 ? 1 : (state & kGridStateMode2) != 0 ? 2 : 0;
      return 0;
    }
    case kGridSlotQueryType: *reinterpret_cast<uint8_t*>(out) = data.queryType(); return 0;
    default: return gridDefault(control, window, VBM_GETPROPERTY, slot, out);
  }
}

int32_t setRowHeight(VbcGridData data, win::HWND window, win::LPARAM value) {
  const int pixels = vbcHost().s30_yTwipsToPixels(static_cast<int32_t>(value));
  // A height that is unchanged or outside 1 to kGridRowHeightMax is passed over without an error
  // to Basic.
  if (pixels == data.rowHeight() || pixels > kGridRowHeightMax || pixels < 1) return 0;
  data.setRowHeight(static_cast<int16_t>(pixels));
  // Other heights change the number of rows that fit, so rows may be fetched and that may fail.
  const uint16_t err = vbcGridLayout(data, window);
  win::InvalidateRect(window, nullptr, win::TRUE);
  return vbcReportToBasic(err);
}

int32_t gridSetProperty(HCTL control, win::HWND window, VbcGridData data, win::WPARAM slot, win::LPARAM value) {
  const bool design = vbcIsDesignTime();
  switch (slot) {
    case kGridSlotCol:
      // A column out of range is ignored, with no error.
      if (value < 0 || value >= data.colCount()) return 0;
      return vbcGridSetCurrentCell(control, data, window, data.rec(), static_cast<int16_t>(value));
    case kGridSlotColHeader:
      if (design) return 0;
      // The list is taken from the instance data, not from the value passed in.
      vbcGridParseColumnList(data, vbcHszText(data.colHeader()), kGridListHeaders);
      win::InvalidateRect(window, nullptr, win::TRUE);
      return 0;
    case kGridSlotColWidth: {
      if (design) return 0;
      vbcGridParseColumnList(data, vbcHszText(data.colWidth()), kGridListWidths);
      // Unlike new headers, new widths move the columns and change the scroll limits.
      const uint16_t err = vbcGridLayout(data, window);
      win::InvalidateRect(window, nullptr, win::TRUE);
      return vbcReportToBasic(err);
    }
    case kGridSlotFormat: {
      const char* local = reinterpret_cast<const char*>(value);
      char* us = local != nullptr && *local != '\0' ? vbcGridFormatToUs(local) : nullptr;
      // A null conversion of a non-empty list has two causes, told apart by the length of the
      // input: too long, or no memory.
      if (local != nullptr && *local != '\0' && us == nullptr)
        return std::strlen(local) > kGridFormatMax ? kHostInvalidValue : vbcReportToBasic(kMsgNoMemory);
      // The US text is measured again, since conversion can change the length.
      if (us != nullptr && std::strlen(us) > kGridFormatMax) {
        vbcPoolFree(us);
        return kHostInvalidValue;
      }
      // The instance owns the text from here on, and the parser reads that stored copy; an empty
      // list arrives there as null.
      replaceFormat(data, us);
      vbcGridParseColumnList(data, data.formatText(), kGridListFormats);
      return 0;
    }
    case kGridSlotRec: return vbcGridSetCurrentCell(control, data, window, static_cast<int32_t>(value), data.col());
    case kGridSlotRowHeight: return setRowHeight(data, window, value);
    case kGridSlotQueryType: data.setQueryType(static_cast<uint8_t>(value)); return 0;
    // Assignments to these three are accepted and change nothing.
    case kGridSlotTables:
    case kGridSlotSelect:
    case kGridSlotMode: return 0;
    default: return gridDefault(control, window, VBM_SETPROPERTY, slot, value);
  }
}

int32_t gridCreated(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  gridDefault(control, window, VBM_CREATED, wParam, lParam);
  VbcGridData data(vbcInstanceData(control));
  if (!data.valid()) return 0;
  uint8_t& state = vbcCreationState();
  // Only a control that loaded no property is new and gets the current version; a loaded one keeps
  // the version it has.
  if ((state & kCreationPropertyLoaded) == 0) data.setVersion(kGridVersionNew);
  // Cleared at once, or the next control created would pass for a loaded one.
  state &= static_cast<uint8_t>(~kCreationPropertyLoaded);
  vbcPut16(data.bytes(), kOffKind, kKindGrid);
  data.setCreated();
  vbcRegisterControl(control, kKindGrid);
  // Success is checked by looking the control up in the list of its kind.
  if (vbcFindItemByHandle(control, vbcListForKind(kKindGrid)) == nullptr) return vbcReportToBasic(kMsgListInsert);
  return 0;
}

int32_t gridNcCreate(HCTL control, win::HWND window, win::WPARAM wParam, win::LPARAM lParam) {
  VbcGridData data(vbcInstanceData(control));
  // Answering 0 to WM_NCCREATE makes Windows give up creating the window.
  if (!data.valid()) return 0;
  vbcPut16(data.bytes(), kOffKind, kKindGrid);
  // Sets row height and character width before the grid itself is created; with no rows yet, it
  // does not start a layout.
  vbcGridSetFont(data, window);
  if (vbcGridCreate(control) == 0) return 0;
  // The later calls free the old list before storing a new one, so the pointer has to start as
  // null.
  data.setFormatText(nullptr);
  return gridDefault(control, window, win::WM_NCCREATE, wParam, lParam);
}

void gridNcDestroy(HCTL control) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return;
  // The statement is ended while the pool and the rows still exist.
  vbcGridEndSQL(data);
  // The format list comes from the vbc pool, so ending the grid's own pool would not free it.
  replaceFormat(data, nullptr);
  MEMTERM(data.pool());
  // Rows and select text lived in the pool that has just ended, so no pointer into it may stay
  // behind.
  data.setPool(nullptr);
  data.setColumns(nullptr);
  data.setRows(nullptr);
  data.setSelectText(nullptr);
  vbcUnregisterControl(control, kKindGrid);
}

int32_t gridLoadProperty(HCTL control, win::HWND window, VbcGridData data, win::WPARAM slot, win::LPARAM file) {
  // Set for any slot, so one loaded property is enough to mark the control as coming from a form.
  markLoaded();
  if (slot != kGridSlotFormat) return gridDefault(control, window, VBM_LOADPROPERTY, slot, file);
  // The old list goes before the read, so a failed or too long load leaves no format.
  replaceFormat(data, nullptr);
  char* text = nullptr;
  const uint16_t err = vbcLoadStringProperty(reinterpret_cast<VbFormFile*>(file), &text);
  if (err != 0) return vbcReportToBasic(err);
  if (text != nullptr && std::strlen(text) > kGridFormatMax) {
    vbcPoolFree(text);
    return kHostInvalidValue;
  }
  data.setFormatText(text);
  return 0;
}

// Cases that break still go on to the default procedure; those that return have answered the
// message in full.
int32_t gridHostMessage(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return gridDefault(control, window, message, wParam, lParam);
  switch (message) {
    case VBM_INITIALIZE:
      data.setHidden73(1);
      // Freed and set to null together, so that a later free does not meet the old pointer.
      MEMFREE(data.pool(), data.selectText());
      data.setSelectText(nullptr);
      // A mark left by an earlier control must not count for this one.
      vbcCreationState() &= static_cast<uint8_t>(~kCreationPropertyLoaded);
      break;
    case VBM_GETPROPERTY: return gridGetProperty(control, window, data, wParam, lParam);
    case VBM_SETPROPERTY: return gridSetProperty(control, window, data, wParam, lParam);
    case VBM_SAVEPROPERTY:
      if (wParam != kGridSlotFormat) break;
      // The form stores the US form, so it reads the same under other regional settings.
      return vbcSaveStringProperty(reinterpret_cast<VbFormFile*>(lParam), data.formatText());
    case VBM_LOADPROPERTY: return gridLoadProperty(control, window, data, wParam, lParam);
    case kVbmPopup:
      // The answer counts only when the popup was handled; otherwise the message goes to the
      // default.
      if (int32_t answer = 0; vbcAnswerKindPopup(kKindGrid, control, wParam, lParam, &answer)) return answer;
      break;
    case VBM_GETPROPERTYHSZ:
      if (wParam != kGridSlotFormat) break;
      // Gives the US text as stored, while VBM_GETPROPERTY converts it to local form.
      putHsz(lParam, data.formatText());
      return 0;
    case VBM_SETPROPERTYTEXT:
      markLoaded();
      if (wParam != kGridSlotFormat) break;
      // The text is already in US form, so it is stored without conversion.
      return vbcReportToBasic(setFormatUs(data, reinterpret_cast<const char*>(lParam)));
    default: break;
  }
  return gridDefault(control, window, message, wParam, lParam);
}

int32_t gridWindowMessage(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
  VbcGridData data = vbcGridDataOf(control);
  if (!data.valid()) return gridDefault(control, window, message, wParam, lParam);
  // Read as signed, since under capture the pointer can be left of or above the window.
  const int16_t x = win::GET_X_LPARAM(lParam);
  const int16_t y = win::GET_Y_LPARAM(lParam);
  switch (message) {
    case win::WM_SIZE:
      if (const uint16_t err = vbcGridLayout(data, window); err != 0) return vbcReportToBasic(err);
      win::InvalidateRect(window, nullptr, win::TRUE);
      break;
    case win::WM_SETFOCUS:
    case win::WM_KILLFOCUS:
      data.setFlags(message == win::WM_SETFOCUS ? static_cast<uint16_t>(data.flags() | kGridFocus)
                                                : static_cast<uint16_t>(data.flags() & ~kGridFocus));
      // Only the current cell is painted again, and only when it is in view.
      vbcGridInvalidateCell(data, window, static_cast<int16_t>(vbcGridCurrentRow(data)), data.col());
      break;
    case win::WM_PAINT:
      // A caller can hand over its own DC; BeginPaint is then left out, as the drawing does not go
      // to the window's update region.
      if (wParam != 0) {
        vbcGridPaint(data, window, reinterpret_cast<win::HDC>(wParam));
      } else {
        win::PAINTSTRUCT ps{};
        win::HDC dc = win::BeginPaint(window, &ps);
        vbcGridPaint(data, window, dc);
        win::EndPaint(window, &ps);
      }
      break;
    // Reports the background as erased: vbcGridPaint covers the whole client area, and erasing
    // first would flicker.
    case win::WM_ERASEBKGND: return 1;
    case win::WM_SETFONT:
      data.setFont(static_cast<win::HFONT>(wParam));
      // Measures the new font, lays the grid out again and repaints it.
      if (const uint16_t err = vbcGridSetFont(data, window); err != 0) return vbcReportToBasic(err);
      break;
    case win::WM_GETFONT: return data.font();
    case win::WM_HSCROLL:
      vbcGridHScroll(data, window, win::GET_WM_SCROLL_CODE(wParam), win::GET_WM_SCROLL_POS(wParam));
      break;
    case win::WM_VSCROLL:
      if (const uint16_t err = vbcGridVScroll(data, window, static_cast<uint16_t>(win::GET_WM_SCROLL_CODE(wParam)),
                                              win::GET_WM_SCROLL_POS(wParam));
          err != 0)
        return vbcReportToBasic(err);
      break;
    // The four mouse messages end here and do not reach the default procedure.
    case win::WM_MOUSEMOVE: vbcGridMouseMove(control, window, x, y); return 0;
    case win::WM_LBUTTONDOWN: vbcGridMouseDown(control, window, x, y); return 0;
    case win::WM_LBUTTONUP: vbcGridMouseUp(control, window, x, y); return 0;
    case win::WM_LBUTTONDBLCLK: vbcGridDoubleClick(control, window, x, y); return 0;
    case win::WM_KEYDOWN:
      // The default procedure goes first and can run Basic's key event, whose code may destroy the
      // window; hence the test before the key moves the cell.
      gridDefault(control, window, message, wParam, lParam);
      if (win::IsWindow(window)) vbcGridKeyDown(control, window, static_cast<uint16_t>(wParam));
      return 0;
    default: break;
  }
  return gridDefault(control, window, message, wParam, lParam);
}

}  // namespace

ZB_EXPORT int32_t DBGRIDCTLPROC(HCTL control, win::HWND window, win::UINT message, win::WPARAM wParam,
                                win::LPARAM lParam) noexcept {
  // Help is answered also for the model without a control.
  if (message == kVbmHelp) return vbcControlHelp(kKindGrid, control, window, wParam);
  // Without a control there is no instance data, so only the default procedure can answer.
  if (control == 0) return gridDefault(control, window, message, wParam, lParam);
  switch (message) {
    case win::WM_NCCREATE: return gridNcCreate(control, window, wParam, lParam);
    case win::WM_NCDESTROY:
      // The grid lets go of its statement and memory before the default handling of the same
      // message.
      gridNcDestroy(control);
      return gridDefault(control, window, message, wParam, lParam);
    case VBM_CREATED: return gridCreated(control, window, wParam, lParam);
    default: break;
  }
  // Host messages are numbered from VBM_CREATED up and Windows messages used here lie below, so
  // one comparison separates them.
  if (message >= VBM_CREATED) return gridHostMessage(control, window, message, wParam, lParam);
  return gridWindowMessage(control, window, message, wParam, lParam);
}
