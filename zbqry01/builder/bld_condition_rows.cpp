// Condition rows of the WHERE and HAVING dialogs: building, loading and enabling; the joins dialog
// stores its rows the same way.
#include "zbqry01/builder/bld_condition_rows.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "zbqry01/builder/bld_combo_edit.h"
#include "zbqry01/builder/bld_dialogs.h"
#include "zbqry01/builder/bld_editor.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/query/qry_expr_check.h"
#include "zbqry01/query/qry_text.h"

namespace {

// Turns the four boxes of a condition dialog into one list row and back. Applying a row joins the
// field, operator and value texts, runs the expression check on the result and stores it with two
// split offsets; loading cuts the stored text at those offsets and gives each piece to its box. A
// connector has to suit its row's position: none or NOT in row 0, a binary one further down, so
// inserting and loading both adjust it. The last row is the empty one for adding, and it is
// recognised by its index alone.
constexpr uint16_t kCrMsgNoOperator = 9054;

// The connector box's later-row items in order, and what each stands for.
constexpr uint8_t kCrBinary[] = {kConnAnd, kConnOr, kConnAndNot, kConnOrNot};

std::string crUpperTrim(std::string_view text) {
  std::string out(qryTrim(text));
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which a plain char above 127 can have.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Item 0 tells the two sets apart: the first-row set starts with an empty string of length 0, the
// later-row set with AND of length 3. A box without items answers CB_ERR, which is not 0 and so
// counts as the later-row form.
bool crFirstRowForm(win::HWND connector) {
  return win::SendMessage(connector, win::CB_GETLBTEXTLEN, 0, 0) == 0;
}

// Works by position, so kCrBinary and the item order in bldFillConnectorCombo must change
// together. Position 2 of the later-row items gives kConnAndNot; no selection (-1) gives kConnAnd
// there and kConnNone in the first-row form.
uint8_t crConnectorOf(win::HWND connector) {
  const auto p = win::SendMessage(connector, win::CB_GETCURSEL, 0, 0);
  if (crFirstRowForm(connector)) return p == 1 ? kConnNot : kConnNone;
  return p >= 0 && p < 4 ? kCrBinary[p] : kConnAnd;
}

bool crBinary(uint8_t connector) {
  for (uint8_t b : kCrBinary)
    if (connector == b) return true;
  return false;
}

// The value of an IN or NOT IN goes in parentheses where it has none.
std::string crInList(const std::string& value) {
  const std::string_view trimmed = qryTrim(value);
  std::string out = value;
  // Each end is tested by itself: 1, 2 becomes (1, 2), a value that already opens with a
  // parenthesis gets only the closing one, and an empty value becomes ().
  if (trimmed.empty() || trimmed.front() != '(') out.insert(0, "(");
  if (trimmed.empty() || trimmed.back() != ')') out += ")";
  return out;
}

// The row with its split points kept inside its text.
bool crReadRow(McList* list, int32_t n, McCondition* row) {
  if (!mclReadCondition(list, n, row)) return false;
  const auto length = static_cast<int32_t>(row->text.size());
  // The left length is clamped first because it is the lower bound of the right offset. After this
  // 0 <= left <= right <= length holds, which the substr calls on the row rely on. For a text of
  // 10 characters, offsets 12 and 4 become 10 and 10.
  row->leftLength = std::clamp<int32_t>(row->leftLength, 0, length);
  row->rightOffset = std::clamp<int32_t>(row->rightOffset, row->leftLength, length);
  return true;
}

// Row 0 gets a binary connector so that it can follow a row inserted before it.
void crDemoteFirstRow(McList* list) {
  McCondition row;
  if (!crReadRow(list, 0, &row)) return;
  // NOT turns into AND NOT so that the negation survives; a connector that is already binary is
  // not written back.
  const uint8_t to = row.connector == kConnNot ? kConnAndNot : row.connector == kConnNone ? kConnAnd : row.connector;
  if (to != row.connector) mclReplaceCondition(list, 0, row.text.c_str(), to, row.leftLength, row.rightOffset);
}

void crEnable(win::HWND dialog, int id, bool on) { win::EnableWindow(win::GetDlgItem(dialog, id), on); }

}  // namespace

std::string bldConditionRowText(McList* list, int32_t n) {
  McCondition row;
  return crReadRow(list, n, &row) ? row.text : std::string();
}

void bldFillConnectorCombo(win::HWND combo, bool firstRow) {
  win::SendMessage(combo, win::CB_RESETCONTENT, 0, 0);
  const std::vector<const char*> names =
      firstRow ? std::vector<const char*>{"", "NOT"} : std::vector<const char*>{"AND", "OR", "AND NOT", "OR NOT"};
  for (const char* name : names)
    win::SendMessage(combo, win::CB_ADDSTRING, 0, reinterpret_cast<win::LPARAM>(name));
}

int bldApplyConditionRow(McList* list, win::HWND dialog, win::HWND connector, win::HWND field, win::HWND op,
                         win::HWND value, bool insert, bool having, QueryBuilder& builder) {
  const int32_t current = mclGetCurSel(list);
  if (current < 0) return 0;
  const uint8_t conn = crConnectorOf(connector);
  std::string opText = bldWindowText(op);
  // Past this test the operator text has at least one character, which the front() and back()
  // calls below need.
  if (qryTrim(opText).empty()) {
    bldShowError(builder.Window(), kCrMsgNoOperator);
    return 0;
  }
  const std::string fieldText = bldWindowText(field);
  // Nothing before the operator (EXISTS): no blank either.
  if (opText.front() != ' ' && !fieldText.empty()) opText.insert(0, " ");
  if (opText.back() != ' ') opText += " ";
  std::string valueText = bldWindowText(value);
  const std::string bare = crUpperTrim(opText);
  if (bare == "IN" || bare == "NOT IN") valueText = crInList(valueText);
  std::string text = fieldText + opText + valueText;
  // Field QTY, operator >= and value 5 give the text QTY >= 5: left is 3, the operator with its
  // two blanks takes 4, so right is 7.
  const auto left = static_cast<int32_t>(fieldText.size());
  const auto right = left + static_cast<int32_t>(opText.size());
  ExprCheckContext check{builder.Model(), builder.Validate()};
  const std::string before = text;
  if (bldCheckConditionValue(text, left, right, dialog, having, check) == 0) return 0;
  // The check can rewrite the text, but both offsets stay as computed, so whatever now stands from
  // the right offset on goes back to the value box.
  if (text != before) bldComboLoad(value, text.substr(static_cast<size_t>(right)).c_str());
  // Has to come before the row is stored: afterwards index 0 would be the new row, not the one
  // that needs a binary connector.
  if (insert && current == 0) crDemoteFirstRow(list);
  bldStoreConditionRow(list, current, insert, text.c_str(), conn, left, right);
  return 1;
}

void bldStoreConditionRow(McList* list, int32_t n, bool insert, const char* text, uint8_t connector, int32_t left,
                          int32_t right) {
  if (insert) {
    mclInsertCondition(list, n, text, connector, 0, 0, left, right);
    mclSetCurSel(list, n + 1);
  } else if (n == mclGetCount(list) - 1) {
    // Filling the empty row and adding its successor are drawn as one change. Row n is selected
    // explicitly afterwards, so the row just filled is the current one.
    mclSetRedraw(list, false);
    mclReplaceCondition(list, n, text, connector, left, right);
    mclAddCondition(list, "", kConnAnd, 0, 0, 0, 0);
    mclSetCurSel(list, n);
    mclSetRedraw(list, true);
  } else {
    mclReplaceCondition(list, n, text, connector, left, right);
  }
}

void bldLoadConditionRow(McList* list, win::HWND connector, win::HWND field, win::HWND op, win::HWND value) {
  // Both boxes must have been through bldComboSubclass; otherwise nothing is loaded, not even the
  // connector.
  if (bldComboState(field) == nullptr || bldComboState(value) == nullptr) return;
  const int32_t current = mclGetCurSel(list);
  McCondition row;
  if (current < 0 || !crReadRow(list, current, &row)) {
    // The later-row items have no blank one, so there the box is cleared with -1 instead of going
    // to item 0.
    win::SendMessage(connector, win::CB_SETCURSEL, crFirstRowForm(connector) ? 0 : static_cast<win::WPARAM>(-1), 0);
    bldComboLoad(field, "");
    bldComboLoad(value, "");
    win::SetWindowText(op, "");
    return;
  }
  uint8_t conn = row.connector;
  // Deleting or inserting rows can leave a connector that no longer suits the position. It is
  // corrected here and written back to the list, so that the box and the row agree.
  if (current == 0 && crBinary(conn)) conn = kConnNone;
  if (current > 0 && !crBinary(conn)) conn = kConnAnd;
  if (conn != row.connector)
    mclReplaceCondition(list, current, row.text.c_str(), conn, row.leftLength, row.rightOffset);
  win::SendMessage(connector, win::CB_SETCURSEL,
                   static_cast<win::WPARAM>(win::SendMessage(connector, win::CB_FINDSTRINGEXACT, static_cast<win::WPARAM>(-1),
                                                             reinterpret_cast<win::LPARAM>(mclConnectorName(conn)))),
                   0);
  const auto opLength = static_cast<size_t>(row.rightOffset - row.leftLength);
  const std::string opPart(qryTrim(std::string_view(row.text).substr(static_cast<size_t>(row.leftLength), opLength)));
  // A right offset of 0 means the row holds neither field nor operator, as the empty last row
  // does; the box then offers its first operator.
  if (row.rightOffset == 0)
    win::SendMessage(op, win::CB_SETCURSEL, 0, 0);
  else
    win::SetWindowText(op, opPart.c_str());
  bldComboLoad(field, row.text.substr(0, static_cast<size_t>(row.leftLength)).c_str());
  bldComboLoad(value, row.text.substr(static_cast<size_t>(row.rightOffset)).c_str());
  for (win::HWND combo : {field, value}) win::SendMessage(combo, win::CB_SETEDITSEL, 1, win::MAKELONG(0, kCbeExpressionMax));
}

void bldConditionDlgEnable(win::HWND dialog, McList* list, int replaceId, int deleteId, int insertId, int addParensId,
                           int deleteParensId, int fieldId, int opId, int valueId, bool modified) {
  const int32_t n = mclGetCount(list);
  const int32_t c = mclGetCurSel(list);
  const int32_t s = mclGetSelCount(list);
  const win::HWND field = win::GetDlgItem(dialog, fieldId);
  const std::string bare = crUpperTrim(bldWindowText(win::GetDlgItem(dialog, opId)));
  bool hasField = win::GetWindowTextLength(field) > 0;
  // EXISTS takes no left operand: the field box is emptied and disabled, and hasField is set so
  // that its emptiness does not hold back Replace and Insert.
  if (bare == "EXISTS" || bare == "NOT EXISTS") {
    if (hasField) bldComboLoad(field, "");
    win::EnableWindow(field, false);
    hasField = true;
  } else if (s == 1) {
    win::EnableWindow(field, true);
  }
  if (s > 1) {
    for (int id : {deleteId, replaceId, insertId}) crEnable(dialog, id, false);
    std::vector<int32_t> selected(static_cast<size_t>(s));
    mclGetSelItems(list, selected.data(), s);
    crEnable(dialog, deleteParensId, mclCanDeleteParens(list) != 0);
    // The empty last row must not end up inside parentheses: with 5 rows, a selection ending in
    // row 4 turns the button off.
    crEnable(dialog, addParensId, selected.back() != n - 1);
    return;
  }
  // A real row is any but the empty last one: with 4 rows, rows 0 to 2.
  const bool real = c >= 0 && c != n - 1 && n > 1;
  crEnable(dialog, deleteId, real);
  crEnable(dialog, addParensId, real);
  crEnable(dialog, deleteParensId, real && mclCanDeleteParens(list) != 0);
  const bool all = hasField && !bare.empty() && win::GetWindowTextLength(win::GetDlgItem(dialog, valueId)) > 0;
  crEnable(dialog, replaceId, c >= 0 && all && modified && c != n - 1);
  // Insert, unlike Replace, is open to the last row too: the new condition goes in before it and
  // the empty row stays at the end.
  crEnable(dialog, insertId, c >= 0 && all);
}
