// The overview dialog.
#include "zbqry01/builder/bld_overview.h"

#include <string>

#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

// Shows the query in seven list panes and routes clicks on them to the builder's commands. ovInit
// measures the template's controls, creates the panes in table order, fills them and then shows
// them. Later the private messages from kOvTables to kOvFocusDefault make ovRefill fill one pane
// or all of them again and adapt the layout. The pane pointers and layout flags live in gOv, so
// one overview can exist at a time, and WM_DESTROY releases the panes.
constexpr int32_t kOvPaneTextMax = 512;

// One pane: its control id, the style handed to CreateListControl, the command run on a click and
// the string shown while the mouse is over it.
struct OvPaneInfo {
  int id;
  uint8_t style;
  uint16_t command;
  uint16_t status;
};
// In the order the panes are made.
constexpr OvPaneInfo kOvPanes[] = {
    {kOvIdTables, 0x20, kCmdTables, 10054}, {kOvIdJoins, 0x28, kCmdJoins, 10055},
    {kOvIdFields, 0x20, kCmdFields, 10056}, {kOvIdWhere, 0x28, kCmdWhere, 10058},
    {kOvIdSort, 0x30, kCmdSort, 10057},     {kOvIdGroup, 0x20, kCmdGroup, 10059},
    {kOvIdHaving, 0x28, kCmdHaving, 10060},
};
// Must keep the order of kOvPanes, because ovInit stores the pane made from row i in panes[i].
// kOvPaneCount also bounds that loop, so a new value needs a new row.
enum OvPane { kOvPTables, kOvPJoins, kOvPFields, kOvPWhere, kOvPSort, kOvPGroup, kOvPHaving, kOvPaneCount };

struct OvState {
  McList* panes[kOvPaneCount] = {};
  // The width of the where pane while the joins pane is shown; wideWidth is used when it is not.
  int narrowWidth = 0;
  int wideWidth = 0;
  int paneHeight = 0;
  bool joinsShown = false;
  bool bandShown = false;
};
OvState gOv;

QueryBuilder* ovBuilder() { return bldRun().builder; }

// The control's rectangle in the dialog's client coordinates, so that edges of different controls
// can be combined, as ovInit does for wideWidth.
win::RECT ovControlRect(win::HWND dialog, int id) {
  win::RECT r{};
  win::GetWindowRect(win::GetDlgItem(dialog, id), &r);
  win::POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
  win::MapWindowPoints(nullptr, dialog, corners, 2);
  return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

void ovSetDistinctLabel(win::HWND dialog) {
  win::SetDlgItemText(dialog, kOvIdDistinct, ovBuilder()->Model().distinct ? "(DISTINCT)" : "");
}

// The grouping band shown or not: the dialog taller or shorter by its height.
void ovBand(win::HWND dialog, bool show) {
  // The resize is relative to the current height, so repeating it would add up: with a band of 40,
  // a dialog of 300 grows to 340, and a second show would make it 380.
  if (show == gOv.bandShown) return;
  win::RECT band{};
  win::GetClientRect(win::GetDlgItem(dialog, kOvIdBand), &band);
  win::RECT own{};
  win::GetWindowRect(dialog, &own);
  const int delta = show ? band.bottom : -band.bottom;
  win::SetWindowPos(dialog, nullptr, 0, 0, own.right - own.left, own.bottom - own.top + delta,
                    win::SWP_NOMOVE | win::SWP_NOZORDER);
  gOv.bandShown = show;
}

// Acts only when the joins list changes between empty and filled. The where pane is narrowed
// before the joins appear and widened after they are gone, so the two do not overlap.
void ovJoinsAfterRefill(win::HWND dialog) {
  McList* joins = gOv.panes[kOvPJoins];
  McList* where = gOv.panes[kOvPWhere];
  if (joins == nullptr || where == nullptr) return;
  if (mclGetCount(joins) > 0 && !gOv.joinsShown) {
    win::ShowWindow(win::GetDlgItem(dialog, kOvIdJoinsLabel), win::SW_SHOW);
    mclResize(where, gOv.narrowWidth, gOv.paneHeight);
    mclShow(joins);
    gOv.joinsShown = true;
  } else if (mclGetCount(joins) == 0 && gOv.joinsShown) {
    win::ShowWindow(win::GetDlgItem(dialog, kOvIdJoinsLabel), win::SW_HIDE);
    // Only the windows go; the list stays in gOv.panes and is shown again by mclShow when joins
    // return.
    mclDestroyWindows(joins);
    mclResize(where, gOv.wideWidth, gOv.paneHeight);
    gOv.joinsShown = false;
  }
}

void ovInit(win::HWND dialog) {
  QueryBuilder& b = *ovBuilder();
  // Drops pointers and flags of an earlier dialog. bandShown starts false, so the ovBand call
  // below enlarges the dialog if grouping conditions are enabled.
  gOv = OvState{};
  win::ShowWindow(win::GetDlgItem(dialog, kOvIdJoins), win::SW_HIDE);
  const win::RECT tables = ovControlRect(dialog, kOvIdTables);
  const win::RECT where = ovControlRect(dialog, kOvIdWhere);
  const win::RECT joins = ovControlRect(dialog, kOvIdJoins);
  gOv.narrowWidth = tables.right - tables.left;
  // From the left edge of the where control to the right edge of the joins control: with edges at
  // 10 and 410 the wide pane is 400. The joins control is hidden by now, but its rectangle can
  // still be read.
  gOv.wideWidth = joins.right - where.left;
  gOv.paneHeight = where.bottom - where.top;
  ovBand(dialog, b.HavingEnabled());
  ovSetDistinctLabel(dialog);
  for (int i = 0; i < kOvPaneCount; ++i) {
    gOv.panes[i] = b.CreateListControl(dialog, kOvPanes[i].style, kOvPanes[i].id, kOvPaneTextMax);
    // The remaining entries stay null, which ovDestroy and ovJoinsAfterRefill allow for.
    if (gOv.panes[i] == nullptr) return;
  }
  McList** p = gOv.panes;
  // Filling comes before showing because the number of joins decides the layout.
  b.FillAllLists(p[kOvPTables], p[kOvPJoins], p[kOvPFields], p[kOvPWhere], p[kOvPSort], p[kOvPGroup], p[kOvPHaving]);
  mclShow(p[kOvPTables]);
  mclShow(p[kOvPFields]);
  if (mclGetCount(p[kOvPJoins]) > 0) {
    mclShow(p[kOvPJoins]);
    gOv.joinsShown = true;
    mclShow(p[kOvPWhere]);
  } else {
    win::ShowWindow(win::GetDlgItem(dialog, kOvIdJoinsLabel), win::SW_HIDE);
    mclShow(p[kOvPWhere]);
    mclResize(p[kOvPWhere], gOv.wideWidth, gOv.paneHeight);
  }
  mclShow(p[kOvPSort]);
  mclShow(p[kOvPGroup]);
  mclShow(p[kOvPHaving]);
}

void ovDestroy() {
  for (McList*& pane : gOv.panes) {
    if (pane != nullptr) mclDestroy(pane);
    pane = nullptr;
  }
}

void ovCommand(int id, win::UINT code) {
  QueryBuilder& b = *ovBuilder();
  if (id == win::IDOK) {
    b.RunCommand(kCmdSave);
  } else if (id == win::IDCANCEL) {
    b.RunCommand(kCmdLeave);
  } else if (id == kBldIdHelp) {
    bldHelpAtContext();
  } else {
    for (const OvPaneInfo& pane : kOvPanes) {
      if (pane.id != id) continue;
      // Other notification codes of a pane are ignored.
      if (code == MCLN_CLICK) {
        b.RunCommand(pane.command);
      } else if (code == MCLN_MOUSEMOVE) {
        const std::string text = bldLoadText(pane.status, 80);
        b.SetStatusText(text.empty() ? nullptr : text.c_str());
      }
    }
  }
}

// The private refill messages.
void ovRefill(win::HWND dialog, win::UINT message) {
  QueryBuilder& b = *ovBuilder();
  McList** p = gOv.panes;
  switch (message) {
    case kOvTables:
      b.FillTableList(p[kOvPTables]);
      break;
    case kOvJoins:
      b.FillJoins(p[kOvPJoins]);
      ovJoinsAfterRefill(dialog);
      break;
    case kOvFields:
      // One filler serves two panes: true fills the fields pane, false the group pane.
      // FillConditions is shared by where and having in the same way.
      b.FillFieldsOrGroups(p[kOvPFields], true);
      ovSetDistinctLabel(dialog);
      break;
    case kOvSort:
      b.FillOrderBy(p[kOvPSort]);
      break;
    case kOvWhere:
      b.FillConditions(p[kOvPWhere], true);
      break;
    case kOvGroup:
      b.FillFieldsOrGroups(p[kOvPGroup], false);
      break;
    case kOvHaving:
      b.FillConditions(p[kOvPHaving], false);
      break;
    case kOvAll:
      b.FillAllLists(p[kOvPTables], p[kOvPJoins], p[kOvPFields], p[kOvPWhere], p[kOvPSort], p[kOvPGroup], p[kOvPHaving]);
      ovSetDistinctLabel(dialog);
      ovJoinsAfterRefill(dialog);
      break;
    case kOvHavingShown:
      ovBand(dialog, b.HavingEnabled());
      break;
    case kOvFocusDefault:
      // Posted, so the focus moves only after the current message is done. The last argument 1
      // says that a window handle is passed; unlike SetFocus, this message also keeps the default
      // button's border right.
      win::PostMessage(dialog, win::WM_NEXTDLGCTL, reinterpret_cast<win::WPARAM>(win::GetDlgItem(dialog, win::IDOK)), 1);
      break;
    default:
      break;
  }
}

}  // namespace

win::HWND bldCreateOverview(QueryBuilder& builder) {
  return win::CreateDialog(bldRun().instance, kBldMainDialog, builder.Window(), &MAINDLGPROC);
}

ZB_EXPORT win::BOOL MAINDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  // The panes go with the dialog, also when the builder that made them is already gone.
  if (message == win::WM_DESTROY) {
    ovDestroy();
    return 1;
  }
  // The functions below dereference ovBuilder() without a check, so they depend on this test.
  if (ovBuilder() == nullptr) return 0;
  switch (message) {
    case win::WM_INITDIALOG:
      ovInit(dialog);
      return 1;
    case win::WM_COMMAND:
      ovCommand(static_cast<int>(win::GET_WM_COMMAND_ID(wParam)), win::GET_WM_COMMAND_CMD(wParam));
      return 1;
    case win::WM_MOUSEMOVE:
      ovBuilder()->SetStatusText(nullptr);
      return 1;
    default:
      // The first and last private message bound the range; a refill message numbered outside it
      // would never reach ovRefill.
      if (message >= kOvTables && message <= kOvFocusDefault) {
        ovRefill(dialog, message);
        return 1;
      }
      return 0;
  }
}
