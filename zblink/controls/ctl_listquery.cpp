// List queries: a Query whose controls name it through pListQName pours its whole result into the
// list parts of their DB_Combo and DB_List controls, one item per record.
#include "platform/user/controls.h"
#include "platform/user/queue.h"
#include "platform/user/window.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_events.h"
#include "zblink/controls/ctl_field.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/ctl_window.h"
#include "zblink/include/zblink.h"

namespace {

// Fills list controls from a query's result: vbcFillListQueries empties the controls in the
// query's cells, then for each row of cells fetches the records from number 1 upwards and adds
// each column's value to its control. Items go in through the control's own AddItem method, so its
// sorting and selection rules apply. The query's data is looked up again around the fetch event,
// since the handler may change the query.
constexpr uint8_t kDropdownList = 2;

// Empties a list control; an editable combo keeps its text, set back quietly.
void clearListControl(HCTL control) {
  win::HWND window = vbcHost().s11_getControlHwnd(control);
  const uint8_t* data = vbcInstanceData(control);
  if (!window || !data) return;
  if (vbcGet16(data, kOffKind) == kKindList) {
    win::SendMessage(window, win::LB_RESETCONTENT, 0, 0);
    return;
  }
  if (vbcGet8(data, kOffComboStyle) == kDropdownList) {
    win::SendMessage(window, win::CB_RESETCONTENT, 0, 0);
    return;
  }
  // The text is saved first because resetting the combo also empties its edit field. FF_RESTORE is
  // up for both messages, and the flags are read again before it is cleared so that other bits
  // changed meanwhile survive.
  char text[512] = {};
  win::GetWindowText(window, text, sizeof text);
  vbcSetFieldFlags(control, static_cast<uint16_t>(vbcFieldFlags(control) | FF_RESTORE));
  win::SendMessage(window, win::CB_RESETCONTENT, 0, 0);
  win::SendMessage(window, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>(text));
  vbcSetFieldFlags(control, static_cast<uint16_t>(vbcFieldFlags(control) & ~FF_RESTORE));
}

// The current record's value of the control's list column as a new item: 0 or an id.
uint16_t addListItem(int16_t hstmt, HCTL control) {
  char* text = nullptr;
  vbcSetFieldFlags(control, static_cast<uint16_t>(vbcFieldFlags(control) | FF_LISTFILL));
  const uint16_t id = vbcReadColumnValue(vbcTaskSlot()->taskPool, hstmt, &text, control);
  vbcSetFieldFlags(control, static_cast<uint16_t>(vbcFieldFlags(control) & ~FF_LISTFILL));
  // A null value is no failure: a null text pointer is added as an empty item, so the record still
  // gets its entry.
  if (id != 0 && id != kMsgDataNull) return id;
  VbMethodArgs args{1, {reinterpret_cast<intptr_t>(text ? text : ""), 0}};
  const int32_t added = vbcHost().s14_sendControlMsg(control, VBM_METHOD, VB_METH_ADDITEM,
                                                     reinterpret_cast<win::LPARAM>(&args));
  // The arguments point into this text, so it is freed only after the message returns.
  vbcPoolFree(text);
  return added != 0 ? uint16_t{kMsgListAdd} : uint16_t{0};
}

}  // namespace

void vbcClearListQueries(HCTL control) {
  VbcQueryData query = vbcQueryData(control);
  // Without a row table the loop does not run; cells without a control are skipped.
  for (uint16_t r = 0; query.rows() && r < query.rowCount(); ++r)
    for (uint16_t c = 0; c < query.columnCount(); ++c)
      if (const HCTL field = query.rows()[r].cells[c]) clearListControl(field);
}

uint16_t vbcFillListQueries(HCTL control) {
  vbcClearListQueries(control);
  for (uint16_t r = 0; r < vbcQueryData(control).rowCount(); ++r) {
    for (int32_t record = 1;; ++record) {
      VbcQueryData query = vbcQueryData(control);
      // With 3 records, the fetch of record 4 fails and ends this row's loop; the next row starts
      // again at 1.
      if (ZBFETCHRANDOM(query.hstmt(), record) != 0) break;
      if (vbcFireFetch(control, 0) == -1) return kVbcQuiet;
      query = vbcQueryData(control);
      if (query.hstmt() == 0) return kMsgQueryInvalid;
      for (uint16_t c = 0; c < query.columnCount(); ++c)
        if (const HCTL field = query.rows()[r].cells[c])
          if (const uint16_t id = addListItem(query.hstmt(), field)) return id;
    }
    // A failed fetch is the normal end only when the error is ZB_NO_RECORD.
    if (ZBERR() != ZB_NO_RECORD) return kMsgDbError;
  }
  return 0;
}
