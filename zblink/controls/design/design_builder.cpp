// The link to the query builder (see design_builder.h). The builder gets the task pool, so what it
// hands back (SQL text, parameter block) is freed there; the composed SQL is the link's own.
#include "zblink/controls/design/design_builder.h"

#include "platform/kernel/resource.h"
#include "platform/user/dialog.h"
#include "zblink/controls/ctl_binding.h"
#include "zblink/controls/ctl_compose.h"
#include "zblink/controls/ctl_connection.h"
#include "zblink/controls/ctl_decompose.h"
#include "zblink/controls/ctl_error.h"
#include "zblink/controls/ctl_library.h"
#include "zblink/controls/ctl_messages.h"
#include "zblink/controls/ctl_query.h"
#include "zblink/controls/ctl_registry.h"
#include "zblink/controls/ctl_services.h"
#include "zblink/controls/design/design_popup.h"
#include "zblink/controls/design/design_property_text.h"
#include "zblink/controls/grid/grid.h"
#include "zmutl01/include/zb_cmg.h"


namespace {

constexpr uint16_t kBuilderCompose = kComposeNoQbe | kComposeForBuilder;
constexpr uint16_t kGridDistinctSlot = 26;  // pDistinct, which the host keeps
constexpr size_t kBuilderGridTextBytes = 4096;

struct StartView {
  uint16_t bits;
  uint16_t view;
};
// The first match wins, so the order is a ranking: a request with both kPopupWhere and
// kPopupFields opens view 5.
constexpr StartView kStartViews[] = {
    {kPopupTables, 1}, {kPopupWhere, 5}, {kPopupFields, 3}, {kPopupCommandSql, 8},
};

// Falls back to the dialog when the control has no form or the form has no window.
win::HWND ownerWindow(HCTL control, win::HWND dialog) {
  const HCTL form = vbcFindFormOfControl(control);
  win::HWND window = form != 0 ? vbcHost().s11_getControlHwnd(form) : nullptr;
  return window != nullptr ? window : dialog;
}

// A ZGrid's SELECT for the builder, from its own properties: its column list as typed ("*" when
// none), tables and condition. No tables: a new query.
bool composeGridForBuilder(HCTL grid, char** sql) {
  char columns[kBuilderGridTextBytes], tables[kBuilderGridTextBytes], where[kBuilderGridTextBytes];
  int16_t distinct = 0;
  vbcHost().s5_getControlProperty(grid, kGridDistinctSlot, &distinct);
  VbcSelectParts parts;
  parts.distinct = distinct != 0;
  // An empty property text is passed on as null, which marks the part as missing.
  parts.columns = *vbcPropertyTextInto(grid, kGridSlotQueryExpr, columns, sizeof columns) ? columns : nullptr;
  parts.tables = *vbcPropertyTextInto(grid, kGridSlotTables, tables, sizeof tables) ? tables : nullptr;
  parts.where = *vbcPropertyTextInto(grid, kGridSlotWhere, where, sizeof where) ? where : nullptr;
  // Success with *sql still null, as composeForBuilder set it: the builder starts without a
  // statement, and a column list or condition typed without tables is not used.
  if (parts.tables == nullptr) return true;
  *sql = vbcPoolStrDup(vbcJoinSelectParts(parts).c_str());
  if (*sql == nullptr) vbcReportControlError(grid, kMsgNoMemory);
  return *sql != nullptr;
}

// The control's SELECT for the builder, its field controls bound first. False: nothing to run on
// (a failure has been reported, or the user declined).
bool composeForBuilder(HCTL control, char** sql, uint16_t* builderFlags) {
  *sql = nullptr;
  // The grid path leaves builderFlags as the caller set it, at kApplyItemsToFields.
  if (vbcControlKind(control) == kKindGrid) return composeGridForBuilder(control, sql);
  if (VbcQueryData query = vbcQueryData(control); query.valid()) {
    query.setState(static_cast<uint8_t>(query.state() | kQuerySetUp));
    const uint16_t id = vbcBindQueryFields(control);
    // kQuerySetUp is meant for the binding alone. It is taken off before the id is looked at, so a
    // failed binding does not leave it on.
    query.setState(static_cast<uint8_t>(query.state() & ~kQuerySetUp));
    if (id != 0) {
      vbcReportControlError(control, id);
      return false;
    }
  }
  const uint16_t id = vbcComposeSelect(control, sql, builderFlags, kBuilderCompose);
  if (id != 0) vbcReportControlError(control, id);  // the quiet id reports nothing
  return id == 0;
}

void applySaved(HCTL control, CmgConnection* connection, char* sql, uint16_t builderFlags) {
  if (const uint16_t id = vbcApplyBuilderSql(control, connection, sql, builderFlags); id != 0)
    vbcReportControlError(control, id);
}

void showManagerError(const CmgConnection* connection, win::HWND owner) {
  // Runs whenever the builder returned 0, which need not be an error: with an errorId of 0 no box
  // appears.
  const CmgContext* context = connection->manager;
  if (context == nullptr || context->errorId == 0) return;
  char caption[128] = "";
  win::LoadString(vbcModuleInstance(), kStrErrorCaption, caption, sizeof caption);
  win::MessageBox(owner, context->errorText != nullptr ? context->errorText : "", caption,
                  win::MB_TASKMODAL | win::MB_ICONEXCLAMATION);
}

}  // namespace

uint16_t vbcBuilderStartView(uint16_t requestBits) {
  for (const StartView& s : kStartViews)
    if ((requestBits & s.bits) != 0) return s.view;
  return 0;
}

// Mode 0 composes the SQL from the control, applies what the builder saved and returns null. Mode
// 1 starts from pendingSql, does not apply the result and returns the saved text, a block of the
// task pool that passes to the caller. Null in mode 1 means a failure or nothing saved.
char* vbcRunQueryBuilder(win::HWND dialog, uint16_t mode) {
  VbcTaskSlot* slot = vbcTaskSlot();
  if (slot == nullptr) return nullptr;
  const HCTL control = slot->pendingControl;
  int16_t hdbc = 0;
  // The connection is settled before any SQL is composed, so these early returns have nothing to
  // free.
  if (const uint16_t id = vbcGetQueryConnection(control, &hdbc); id != 0) {
    vbcReportControlError(control, id);
    return nullptr;
  }
  CmgConnection* connection = vbcManagerConnection(hdbc);
  if (connection == nullptr) {
    vbcReportControlError(control, kMsgNoConnection);
    return nullptr;
  }
  const win::HWND owner = ownerWindow(control, dialog);
  const uint16_t view = vbcBuilderStartView(slot->requestBits);
  uint16_t builderFlags = kApplyItemsToFields;
  char* sqlIn = slot->pendingSql;
  if (mode == 0 && !composeForBuilder(control, &sqlIn, &builderFlags)) return nullptr;
  const uint16_t flags = vbcControlKind(control) == kKindQuery ? kBuilderFlagsQuery : kBuilderFlagsOther;
  uint16_t options = kBuilderOptions;
  char* sqlOut = nullptr;
  void* paramsOut = nullptr;
  const int16_t saved = CMGSQLBUILDER(connection, slot->taskPool, owner, sqlIn, nullptr, &sqlOut, &paramsOut, flags,
                                      &options, view);
  // The builder may hand back its input pointer. The two are compared before sqlIn is freed, so
  // that the branch for nothing saved neither frees one block twice nor frees the slot's
  // pendingSql.
  const bool outIsIn = sqlOut == sqlIn;
  // In mode 0 sqlIn was composed for this call and ends here; in other modes it is the slot's text
  // and stays.
  if (mode == 0) vbcPoolFree(sqlIn);
  vbcPoolFree(paramsOut);
  if (saved == 0) {
    if (!outIsIn) vbcPoolFree(sqlOut);
    showManagerError(connection, owner);
    return nullptr;
  }
  if (mode == 1) return sqlOut;
  applySaved(control, connection, sqlOut, builderFlags);
  vbcPoolFree(sqlOut);
  return nullptr;
}
