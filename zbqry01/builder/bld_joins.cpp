// The joins dialog.
//
// A join row only changes when the user edited the sides or the operator since the row was
// loaded: choosing a row loads it (possibly into other tables, when its column is ambiguous or
// missing) and leaves it as it was on OK.
#include "zbqry01/builder/bld_joins.h"

#include <algorithm>
#include <string>

#include "platform/gdi/draw.h"
#include "platform/gdi/objects.h"
#include "zbqry01/builder/bld_condition_rows.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_help.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/query/qry_text.h"
#include "zbqry01/resources/qry_builder_ids.h"

namespace {

// Edits the query's joins as a list of condition rows, each a left column, an operator and a right
// column in one text with two offsets that mark the cuts. The procedures share gJn, which
// bldJoinsDialog sets before the dialog starts. jnLoadRow splits the chosen row into the combos
// and column lists, and jnApplyRow joins them into a row again. The query itself is not written
// before OK, when jnSaveJoins replaces its joins with the rows of the list. The two panes between
// the column lists and the operator are subclassed to draw the connecting lines.
constexpr uint16_t kJnMsgExpressionChanged = 9009;
constexpr uint16_t kJnMsgLeftAmbiguous = 9075;
constexpr uint16_t kJnMsgRightAmbiguous = 9076;
constexpr uint16_t kJnMsgLeftMissing = 9077;
constexpr uint16_t kJnMsgRightMissing = 9078;
constexpr int32_t kJnRowTextMax = 512;
constexpr uint16_t kJnDialectSqlServer = 5;
constexpr uint16_t kJnDialectExtended = 6;
constexpr uint16_t kJnDialectIngres = 13;
constexpr uint16_t kJnDialectInformix = 16;

// One half of the dialog: its table combo and column list, and the messages for a column named
// without a table that several tables have, or none. The same code serves both halves through
// this.
struct JnSide {
  int tableId;
  int columnsId;
  uint16_t ambiguous;
  uint16_t missing;
};
constexpr JnSide kJnLeft = {kJnIdLeftTable, kJnIdLeftColumns, kJnMsgLeftAmbiguous, kJnMsgLeftMissing};
constexpr JnSide kJnRight = {kJnIdRightTable, kJnIdRightColumns, kJnMsgRightAmbiguous, kJnMsgRightMissing};

// The dialog that runs (one at a time).
struct JnState {
  QueryBuilder* builder = nullptr;
  win::HWND dialog = nullptr;
  McList* joins = nullptr;
  McList* left = nullptr;
  McList* right = nullptr;
  // True while the user's edits of the sides or the operator are not yet in the selected row. jnOk
  // asks about them, and loading, inserting, replacing or deleting a row clears it.
  bool modified = false;
  // The panes' own window procedure, kept once for both; null while they are not subclassed.
  win::WNDPROC panePrevious = nullptr;
};
JnState gJn;

McList*& jnColumns(const JnSide& side) { return side.tableId == kJnIdLeftTable ? gJn.left : gJn.right; }

// Under this dialect names keep their case; elsewhere jnCase puts the text in capitals, both when
// a row is loaded and when one is built.
bool jnKeepsCase() { return gJn.builder->Env().Dialect() == kJnDialectSqlServer; }

std::string jnCase(std::string text) { return jnKeepsCase() ? text : qryUpper(text); }

std::string jnComboText(int id) {
  const win::HWND combo = win::GetDlgItem(gJn.dialog, id);
  const auto at = win::SendMessage(combo, win::CB_GETCURSEL, 0, 0);
  if (at < 0) return {};
  const auto length = win::SendMessage(combo, win::CB_GETLBTEXTLEN, static_cast<win::WPARAM>(at), 0);
  if (length <= 0) return {};
  // One character more than the length, for the terminator that CB_GETLBTEXT writes; the resize
  // below drops it again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  win::SendMessage(combo, win::CB_GETLBTEXT, static_cast<win::WPARAM>(at), reinterpret_cast<win::LPARAM>(text.data()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// The table in use shown under this name (case-blind); null when none.
TableItem* jnTable(const std::string& display) {
  // The list is read through its cursor, so this lookup leaves it on the table found, or on the
  // last one when none matches.
  TableList& tables = gJn.builder->Model().tables;
  for (int32_t i = 0; i < tables.Count(); ++i) {
    tables.SeekIndex(i);
    TableItem* t = tables.Item();
    if (t->inUse && qryEqualI(t->DisplayName(), display)) return t;
  }
  return nullptr;
}

void jnFillTableCombo(int id) {
  TableList& tables = gJn.builder->Model().tables;
  for (int32_t i = 0; i < tables.Count(); ++i) {
    tables.SeekIndex(i);
    const TableItem* t = tables.Item();
    if (t->inUse)
      win::SendDlgItemMessage(gJn.dialog, id, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(t->DisplayName()));
  }
}

// The column list of the side refilled with the table's columns (none for no table).
void jnFillColumns(const JnSide& side, TableItem* table) {
  McList* list = jnColumns(side);
  mclSetRedraw(list, false);
  mclResetContent(list);
  if (table != nullptr) {
    ColumnList& columns = table->columns;
    for (int32_t i = 0; i < columns.Count(); ++i) {
      columns.SeekIndex(i);
      if (mclAddString(list, columns.Item()->name.Data()) < 0) break;
    }
  }
  if (mclGetCount(list) > 0) mclSetCurSel(list, 0);
  mclSetRedraw(list, true);
}

void jnRepaintPanes() {
  for (const int id : {kJnIdLeftPane, kJnIdRightPane}) win::InvalidateRect(win::GetDlgItem(gJn.dialog, id), nullptr, 1);
}

// The first pair of equal columns (case-blind): the given list offers its current row only, the
// other all its rows; the lists not given take the pair's rows, or row 0 without a pair.
void jnMatchColumns(McList* given) {
  McList* lists[2] = {gJn.left, gJn.right};
  int32_t found[2] = {-1, -1};
  // The range of rows to try, both ends included. A given list without a selection yields -1 and
  // an empty list ends at -1; in both cases the loops find no pair.
  const auto range = [&](McList* list, int32_t* first, int32_t* last) {
    *first = list == given ? mclGetCurSel(list) : 0;
    *last = list == given ? *first : mclGetCount(list) - 1;
  };
  int32_t l0 = 0, l1 = 0, r0 = 0, r1 = 0;
  range(gJn.left, &l0, &l1);
  range(gJn.right, &r0, &r1);
  // The left list leads: its first row with an equal on the right wins. With ID, NAME on the left
  // and CODE, ID on the right and no list given, rows 0 and 1 are chosen.
  for (int32_t l = l0; l >= 0 && l <= l1 && found[0] < 0; ++l) {
    const std::string a = bldRowText(gJn.left, l);
    for (int32_t r = r0; r >= 0 && r <= r1; ++r)
      if (qryEqualI(a, bldRowText(gJn.right, r))) {
        found[0] = l;
        found[1] = r;
        break;
      }
  }
  for (int i = 0; i < 2; ++i) {
    if (lists[i] == given) continue;
    if (found[i] >= 0)
      mclSetCurSel(lists[i], found[i]);
    else if (mclGetCount(lists[i]) > 0)
      mclSetCurSel(lists[i], 0);
  }
  jnRepaintPanes();
}

// "TABLE.COLUMN", the table in the connection's name quotes when its last part is no valid name.
std::string jnSideText(const JnSide& side) {
  // With the quote character " and a table ORDER ITEMS that the connection rejects as a name,
  // column ID gives "ORDER ITEMS".ID. jnLoadSide takes these quotes off again before it looks for
  // the table.
  std::string table = jnCase(jnComboText(side.tableId));
  CmgConnection* connection = gJn.builder->Env().connection;
  const std::string last = table.substr(static_cast<size_t>(bldLastNamePart(table.c_str(), false)));
  if (connection != nullptr && connection->nameQuote != '\0' && CMGISVALIDNAME(connection, last.c_str()) == 0)
    table = std::string(1, connection->nameQuote) + table + connection->nameQuote;
  McList* list = jnColumns(side);
  const int32_t at = mclGetCurSel(list);
  return table + "." + (at >= 0 ? bldRowText(list, at) : std::string());
}

// An empty name, or one not in the combo, gives index -1, which clears the combo's selection. The
// column list is refilled in the same step, so it shows no columns of the former table.
void jnSelectTable(const JnSide& side, const std::string& name) {
  const win::HWND combo = win::GetDlgItem(gJn.dialog, side.tableId);
  const auto at = name.empty() ? -1
                               : win::SendMessage(combo, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                                  reinterpret_cast<win::LPARAM>(name.c_str()));
  win::SendMessage(combo, win::CB_SETCURSEL, static_cast<win::WPARAM>(at), 0);
  jnFillColumns(side, name.empty() ? nullptr : jnTable(name));
}

// One side of a loaded row into its combo and column list.
void jnLoadSide(const JnSide& side, std::string text) {
  McList* list = jnColumns(side);
  // The blank row at the end of the list has no sides; the tables and columns on show stay as they
  // are.
  if (text.empty()) return;
  std::string column = text;
  const size_t dot = text.find('.');
  const char quote = gJn.builder->Env().connection != nullptr ? gJn.builder->Env().connection->nameQuote : '\0';
  if (dot != std::string::npos) {
    std::string table = text.substr(0, dot);
    if (quote != '\0' && table.size() >= 2 && table.front() == quote && table.back() == quote)
      table = table.substr(1, table.size() - 2);
    column = text.substr(dot + 1);
    // The table is chosen again only when it differs, as choosing it refills the column list.
    if (!qryEqualI(table, jnComboText(side.tableId))) jnSelectTable(side, table);
  } else {
    // No table in the text: the tables in the query are asked for the column. With several the
    // user is told and the first is taken; with none the user is told and the side is left without
    // a table.
    int16_t count = 0;
    const char* first = gJn.builder->Model().tables.TablesWithColumn(column.c_str(), &count);
    if (count > 1) bldShowError(gJn.dialog, side.ambiguous);
    if (count == 0) bldShowError(gJn.dialog, side.missing);
    jnSelectTable(side, first != nullptr ? first : "");
  }
  // Row 0 stands in when the table has no column of this name.
  int32_t row = 0;
  for (int32_t i = 0; i < mclGetCount(list); ++i)
    if (qryEqualI(bldRowText(list, i), column)) {
      row = i;
      break;
    }
  if (mclGetCount(list) > 0) mclSetCurSel(list, row);
}

// Shows the selected row in the controls and leaves its text alone; the one thing it may write is
// the connector. Without a selection it does nothing. Clearing gJn.modified is left to the caller.
void jnLoadRow() {
  McList* joins = gJn.joins;
  const int32_t at = mclGetCurSel(joins);
  McCondition row;
  if (at < 0 || !mclReadCondition(joins, at, &row)) return;
  // Row 0 carries no connector and each later row carries AND. Deleting the first row breaks this,
  // as the next one moves up with its AND, so the connector is put right here.
  if ((at == 0) != (row.connector == 0))
    mclReplaceCondition(joins, at, row.text.c_str(), at == 0 ? 0 : kMclAnd, row.leftLength, row.rightOffset);
  const std::string copy = jnCase(row.text);
  const auto size = static_cast<int32_t>(copy.size());
  // Both offsets are held within the text, since substr throws past its end. For "A.ID = B.ID"
  // with offsets 4 and 7 the parts are "A.ID", " = " and "B.ID".
  const size_t l = static_cast<size_t>(std::min<int32_t>(std::max(row.leftLength, 0), size));
  const size_t r = static_cast<size_t>(std::min<int32_t>(std::max(row.rightOffset, 0), size));
  jnLoadSide(kJnLeft, copy.substr(0, l));
  const std::string op = r > l ? copy.substr(l, r - l) : std::string();
  const win::HWND combo = win::GetDlgItem(gJn.dialog, kJnIdOperator);
  auto opAt = win::SendMessage(combo, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                               reinterpret_cast<win::LPARAM>(op.c_str()));
  // An operator the combo does not offer under this dialect shows as the first entry. The row
  // keeps its own operator until the user replaces it.
  win::SendMessage(combo, win::CB_SETCURSEL, static_cast<win::WPARAM>(opAt < 0 ? 0 : opAt), 0);
  jnLoadSide(kJnRight, copy.substr(r));
  jnRepaintPanes();
}

// Builds a row from the controls and puts it in at the selection, as a new row or in place of the
// one there. Without a selection it does nothing.
void jnApplyRow(bool insert) {
  McList* joins = gJn.joins;
  const int32_t at = mclGetCurSel(joins);
  if (at < 0) return;
  if (insert && at == 0) {
    // The former first row gets AND behind the new one.
    const std::string text = bldRowText(joins, 0);
    uint8_t connector = 0, open = 0, close = 0;
    int32_t leftLength = 0, rightOffset = 0;
    mclGetCondition(joins, 0, nullptr, 0, &connector, &open, &close, &leftLength, &rightOffset);
    if (connector == 0) mclReplaceCondition(joins, 0, text.c_str(), kMclAnd, leftLength, rightOffset);
  }
  const uint8_t connector = at == 0 ? 0 : kMclAnd;
  const std::string left = jnSideText(kJnLeft);
  const std::string op = jnComboText(kJnIdOperator);
  const std::string row = left + op + jnSideText(kJnRight);
  // The offsets by which jnLoadRow cuts the row later. Left "ORDERS.ID" and operator " = " give 9
  // and 12; the operator brings its own blanks.
  const auto leftLength = static_cast<int32_t>(left.size());
  const auto rightOffset = static_cast<int32_t>(left.size() + op.size());
  bldStoreConditionRow(joins, at, insert, row.c_str(), connector, leftLength, rightOffset);
}

// Every row but the empty ones into the query's joins.
bool jnSaveJoins() {
  BlockList saved;
  McList* joins = gJn.joins;
  for (int32_t i = 0; i < mclGetCount(joins); ++i) {
    const std::string text = bldRowText(joins, i);
    if (text.empty()) continue;
    uint8_t connector = 0, open = 0, close = 0;
    int32_t leftLength = 0, rightOffset = 0;
    mclGetCondition(joins, i, nullptr, 0, &connector, &open, &close, &leftLength, &rightOffset);
    // The connector goes by what has been saved, not by the row number: when row 0 is empty and
    // skipped, the next row becomes the first condition and must not start with AND.
    ConditionItem* item = ConditionItem::Make(saved.Count() == 0 ? 0 : kConnAnd, open, close,
                                              static_cast<uint16_t>(leftLength), static_cast<uint16_t>(rightOffset),
                                              text.c_str(), static_cast<int32_t>(text.size()));
    if (item == nullptr || !saved.AppendBlock(item)) return false;
  }
  BlockList& model = gJn.builder->Model().joins;
  model.Clear();
  if (!model.CopyConditions(saved)) return false;
  gJn.builder->SetModified(true);
  return true;
}

// Offers the operators the data source understands. Outer joins are written either with
// kOuterJoinMark, when the join style is 2, or with *= and =*, which three dialects do not get.
// The blanks around each operator belong to the entry: jnApplyRow puts it between the sides
// unchanged, and jnLoadRow searches for it with them.
void jnFillOperators() {
  const uint16_t dialect = gJn.builder->Env().Dialect();
  const bool outerMark = gJn.builder->Env().OuterJoinStyle() == 2;
  const bool sqlServer = dialect == kJnDialectSqlServer;
  const bool starOuter =
      !outerMark && dialect != kJnDialectIngres && dialect != kJnDialectExtended && dialect != kJnDialectInformix;
  const struct {
    const char* text;
    bool shown;
  } items[] = {{" = ", true},         {sqlServer ? " != " : " <> ", true}, {" > ", true},      {" >= ", true},
               {" < ", true},         {" <= ", true},                      {kOuterJoinMark, outerMark},
               {" *= ", starOuter},   {" =* ", starOuter},                 {" !> ", sqlServer}, {" !< ", sqlServer}};
  for (const auto& item : items)
    if (item.shown)
      win::SendDlgItemMessage(gJn.dialog, kJnIdOperator, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(item.text));
  win::SendDlgItemMessage(gJn.dialog, kJnIdOperator, win::CB_SETCURSEL, 0, 0);
}

void jnEnable() {
  bldListDlgEnable(gJn.dialog, gJn.joins, kJnIdReplace, kJnIdDelete, kJnIdInsert, 0, gJn.modified, false);
}

// Adds a blank row behind the query's joins and selects it, as the place for a new join.
// jnSaveJoins skips it if it stays empty.
void jnFillJoins() {
  gJn.builder->FillJoins(gJn.joins);
  const bool any = mclGetCount(gJn.joins) > 0;
  mclAddCondition(gJn.joins, "", any ? kMclAnd : 0, 0, 0, 0, 0);
  mclSetCurSel(gJn.joins, mclGetCount(gJn.joins) - 1);
  mclShow(gJn.joins);
}

// Returns false when a list control cannot be made, and JOINDLGPROC then ends the dialog with 0.
// The tables must be selected before the columns are filled, as the columns are those of the table
// shown in the combo.
bool jnInit(win::HWND dialog) {
  QueryBuilder& b = *gJn.builder;
  gJn.dialog = dialog;
  bldCenterWindow(b.Window(), dialog);
  jnFillTableCombo(kJnIdLeftTable);
  jnFillTableCombo(kJnIdRightTable);
  gJn.left = b.CreateListControl(dialog, MCLS_SINGLESEL, kJnIdLeftColumns, kJnRowTextMax);
  gJn.right = b.CreateListControl(dialog, MCLS_SINGLESEL, kJnIdRightColumns, kJnRowTextMax);
  gJn.joins = b.CreateListControl(dialog, MCLS_CONDITION, kJnIdJoins, kJnRowTextMax);
  if (gJn.left == nullptr || gJn.right == nullptr || gJn.joins == nullptr) return false;
  const auto tableCount = win::SendDlgItemMessage(dialog, kJnIdRightTable, win::CB_GETCOUNT, 0, 0);
  win::SendDlgItemMessage(dialog, kJnIdLeftTable, win::CB_SETCURSEL, 0, 0);
  // With two tables or more the right side starts on the second, so a new join does not begin
  // between a table and itself.
  win::SendDlgItemMessage(dialog, kJnIdRightTable, win::CB_SETCURSEL, tableCount > 1 ? 1 : 0, 0);
  jnFillColumns(kJnLeft, jnTable(jnComboText(kJnIdLeftTable)));
  jnFillColumns(kJnRight, jnTable(jnComboText(kJnIdRightTable)));
  mclShow(gJn.left);
  mclShow(gJn.right);
  jnFillJoins();
  jnFillOperators();
  for (const int id : {kJnIdLeftPane, kJnIdRightPane}) {
    const auto before = win::SetWindowLong(win::GetDlgItem(dialog, id), win::GWL_WNDPROC,
                                           reinterpret_cast<win::LONG_PTR>(&RECTWNDPROC));
    // Kept from the first pane only; by the second pass it is set.
    if (gJn.panePrevious == nullptr) gJn.panePrevious = reinterpret_cast<win::WNDPROC>(before);
  }
  // More than the blank row means the query has joins already. Without any, the first pair of
  // equally named columns of the two tables is proposed.
  if (mclGetCount(gJn.joins) > 1)
    jnLoadRow();
  else
    jnMatchColumns(nullptr);
  // Filling the controls is no edit, so OK does not ask about a proposed pair the user never
  // touched, and does not save it.
  gJn.modified = false;
  jnEnable();
  return true;
}

// Ends the dialog for OK, Cancel and a failed start. The list pointers are nulled as they go,
// since a pane may still be painted and jnPaint checks for null.
void jnEnd(int result) {
  for (McList** list : {&gJn.joins, &gJn.left, &gJn.right}) {
    mclDestroy(*list);
    *list = nullptr;
  }
  // Null when the start failed before the panes were subclassed; there is then nothing to put
  // back.
  if (gJn.panePrevious != nullptr)
    for (const int id : {kJnIdLeftPane, kJnIdRightPane})
      win::SetWindowLong(win::GetDlgItem(gJn.dialog, id), win::GWL_WNDPROC,
                         reinterpret_cast<win::LONG_PTR>(gJn.panePrevious));
  gJn.panePrevious = nullptr;
  win::EndDialog(gJn.dialog, result);
}

// Edits not yet in a row are offered first: Yes replaces the selected row with them, No drops
// them, Cancel goes back to the dialog. When the save runs out of memory the dialog stays open
// too, with its rows.
void jnOk() {
  if (gJn.modified) {
    const int answer = bldAskYesNoCancel(gJn.dialog, kJnMsgExpressionChanged, nullptr);
    if (answer == win::IDCANCEL) return;
    if (answer == win::IDYES) jnApplyRow(false);
  }
  if (!jnSaveJoins()) {
    bldShowError(gJn.dialog, kMsgOutOfMemory);
    return;
  }
  jnEnd(1);
}

void jnTableChosen(const JnSide& side) {
  jnFillColumns(side, jnTable(jnComboText(side.tableId)));
  // The other side is the given one, so its column stays and the new table's list moves to match.
  // With CUST_ID chosen on the right and a new left table of NAME, CUST_ID, the left goes to row
  // 1.
  jnMatchColumns(side.tableId == kJnIdLeftTable ? gJn.right : gJn.left);
  gJn.modified = true;
  jnEnable();
}

// Each case that changes the selected row or the controls sets or clears gJn.modified before
// jnEnable, which passes the flag on to the button states.
void jnCommand(int id, unsigned code) {
  switch (id) {
    case kJnIdJoins:
      if (code != MCLN_SELCHANGE) return;
      // A row chosen is only shown: nothing to save until the user edits it.
      jnLoadRow();
      gJn.modified = false;
      jnEnable();
      return;
    case kJnIdInsert:
      jnApplyRow(true);
      jnLoadRow();
      gJn.modified = false;
      jnEnable();
      return;
    case kJnIdReplace:
      jnApplyRow(false);
      gJn.modified = false;
      jnEnable();
      return;
    case kJnIdDelete:
      if (mclGetCurSel(gJn.joins) >= 0) {
        const int32_t at = mclGetCurSel(gJn.joins);
        mclDeleteFirstSelected(gJn.joins);
        // The selection stays at the same place, or moves to the new last row: with three rows and
        // row 2 deleted, min(2, 1) gives 1. An emptied list gives -1, and jnLoadRow then does
        // nothing.
        mclSetCurSel(gJn.joins, std::min(at, mclGetCount(gJn.joins) - 1));
        gJn.modified = false;
        jnLoadRow();
        jnEnable();
      }
      return;
    case kJnIdLeftTable:
    case kJnIdRightTable:
      if (code == win::CBN_SELCHANGE) jnTableChosen(id == kJnIdLeftTable ? kJnLeft : kJnRight);
      return;
    case kJnIdLeftColumns:
    case kJnIdRightColumns:
      // Scrolling moves the chosen row on the screen, so the pane's line is drawn anew, but only a
      // new selection counts as an edit.
      if (code != MCLN_SELCHANGE && code != MCLN_VSCROLL) return;
      if (code == MCLN_SELCHANGE) gJn.modified = true;
      {
        const win::HWND pane = win::GetDlgItem(gJn.dialog, id == kJnIdLeftColumns ? kJnIdLeftPane : kJnIdRightPane);
        win::InvalidateRect(pane, nullptr, 1);
        win::UpdateWindow(pane);
      }
      jnEnable();
      return;
    case kJnIdOperator:
      if (code == win::CBN_SELCHANGE) {
        gJn.modified = true;
        jnEnable();
      }
      return;
    case win::IDOK:
      jnOk();
      return;
    case win::IDCANCEL:
      jnEnd(0);
      return;
    case kBldIdHelp:
      bldHelpAtContext();
      return;
    default:
      return;
  }
}

// Draws a bent line in one pane from the chosen column's row to the operator combo, with its
// vertical part at half the pane's width.
void jnPaint(win::HWND pane) {
  win::PAINTSTRUCT paint{};
  const win::HDC dc = win::BeginPaint(pane, &paint);
  const bool leftSide = win::GetDlgCtrlID(pane) == kJnIdLeftPane;
  McList* list = leftSide ? gJn.left : gJn.right;
  win::RECT client{};
  win::GetClientRect(pane, &client);
  const int w = client.right / 2;
  const int h = client.bottom;
  const win::HGDIOBJ pen = win::SelectObject(dc, win::GetStockObject(win::BLACK_PEN));
  if (list != nullptr) {
    const int item = mclGetItemHeight(list);
    // The middle of the chosen row, counted from the top of the list. With items 16 high, row 5
    // chosen and row 2 on top it is 8 + 3 * 16 = 56. Without a selection it is negative.
    int r = item / 2 + (mclGetCurSel(list) - mclGetTopIndex(list)) * item;
    const bool visible = r >= 0 && r <= h;
    // A row scrolled out of view is held at the upper or lower edge. The line then ends there,
    // without the stub that would point to a row.
    r = r < 0 ? 0 : r > h ? h : r;
    // The operator's middle, in the coordinates of the side's column list (as the pane's).
    const win::HWND combo = win::GetDlgItem(gJn.dialog, kJnIdOperator);
    win::RECT op{};
    win::GetClientRect(combo, &op);
    win::POINT middle{0, static_cast<int16_t>(op.bottom / 2)};
    win::MapWindowPoints(combo, win::GetDlgItem(gJn.dialog, leftSide ? kJnIdLeftColumns : kJnIdRightColumns),
                         &middle, 1);
    const int o = middle.y;
    if (leftSide) {
      if (visible) {
        win::MoveTo(dc, 0, r);
        win::LineTo(dc, w, r);
      }
      win::MoveTo(dc, w, r);
      win::LineTo(dc, w, o);
      win::LineTo(dc, client.right, o);
    } else {
      win::MoveTo(dc, 0, o);
      win::LineTo(dc, w, o);
      win::LineTo(dc, w, r);
      if (visible) win::LineTo(dc, client.right, r);
    }
  }
  // The former pen goes back before EndPaint gives up the device context.
  win::SelectObject(dc, pen);
  win::EndPaint(pane, &paint);
}

}  // namespace

int bldJoinsDialog(QueryBuilder& builder, uint16_t) {
  // Saved and put back around the modal call, so a joins dialog started while another runs leaves
  // the outer one's state intact.
  const JnState before = gJn;
  gJn = JnState{};
  gJn.builder = &builder;
  const BldRunState& run = bldRun();
  const int result = win::DialogBox(run.instance, kBldJoinsDialog, builder.Window(), &JOINDLGPROC);
  gJn = before;
  return result == 1 ? 1 : 0;
}

ZB_EXPORT win::BOOL JOINDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) noexcept {
  if (gJn.builder == nullptr) return 0;
  switch (message) {
    case win::WM_INITDIALOG:
      if (!jnInit(dialog)) jnEnd(0);
      return 1;
    case win::WM_COMMAND:
      jnCommand(static_cast<int>(win::GET_WM_COMMAND_ID(wParam)), win::GET_WM_COMMAND_CMD(wParam));
      return 1;
    case win::WM_CLOSE:
      // Closing goes the way of Cancel, through jnEnd, so the lists are destroyed and the panes
      // get their procedure back.
      win::SendMessage(dialog, win::WM_COMMAND, win::MAKE_WM_COMMAND_WPARAM(win::IDCANCEL, 0), 0);
      return 1;
    default:
      return 0;
  }
}

// The window procedure of both panes: it does the background and the painting itself and hands the
// rest to the panes' former procedure. jnPaint tells left from right by the pane's control id.
ZB_EXPORT win::LRESULT RECTWNDPROC(win::HWND window, win::UINT message, win::WPARAM wParam,
                                   win::LPARAM lParam) noexcept {
  switch (message) {
    case win::WM_ERASEBKGND: {
      win::RECT r{};
      win::GetClientRect(window, &r);
      ++r.right;
      ++r.bottom;
      const win::HBRUSH brush = win::CreateSolidBrush(win::GetSysColor(win::COLOR_WINDOW));
      // For WM_ERASEBKGND wParam holds the device context. Returning 1 says the background is
      // done.
      win::FillRect(reinterpret_cast<win::HDC>(wParam), &r, brush);
      win::DeleteObject(brush);
      return 1;
    }
    case win::WM_PAINT:
      jnPaint(window);
      return 1;
    default:
      if (gJn.panePrevious == nullptr) return win::DefWindowProc(window, message, wParam, lParam);
      return win::CallWindowProc(gJn.panePrevious, window, message, wParam, lParam);
  }
}
