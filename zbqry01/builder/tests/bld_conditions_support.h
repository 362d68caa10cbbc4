// What the condition dialog and expression combo tests share: typing into a box, the rows of the
// condition list with their connectors, and a dialog-only run opened on a clause view.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_combo_edit.h"
#include "zbqry01/builder/bld_conditions.h"
#include "zbqry01/builder/tests/bld_select_support.h"

namespace qrytest {

// The box's text replaced by typing.
inline void typeInto(win::HWND dialog, int id, const std::string& text) {
  win::SetFocus(win::GetDlgItem(dialog, id));
  win::InjectKey(win::VK_END);
  win::InjectKey(win::VK_HOME, win::kModShift);
  if (text.empty())
    win::InjectKey(win::VK_DELETE);
  else
    win::InjectText(text);
  win::PumpMessages();
}

// Each condition row as "connector|(( text ))" with its parentheses.
inline std::vector<std::string> conditionRows(McList* list) {
  const int32_t current = mclGetCurSel(list);
  std::vector<std::string> rows;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    char text[9000] = {};
    uint8_t connector = 0, open = 0, close = 0;
    int32_t left = 0, right = 0;
    mclGetCondition(list, i, text, sizeof text, &connector, &open, &close, &left, &right);
    rows.push_back(std::to_string(connector) + "|" + std::string(open, '(') + text + std::string(close, ')'));
  }
  mclSetCurSel(list, current);
  return rows;
}

// The edit's selection as start and end.
inline std::pair<int, int> editSelection(win::HWND dialog, int id) {
  const auto sel = static_cast<uint32_t>(win::SendDlgItemMessage(dialog, id, win::CB_GETEDITSEL, 0, 0));
  return {static_cast<int>(sel & 0xFFFF), static_cast<int>(sel >> 16)};
}

inline std::vector<std::string> boxTexts() {
  std::vector<std::string> texts;
  for (const win::MessageBoxCall& call : win::RecordedMessageBoxes()) texts.push_back(call.text);
  return texts;
}

class ConditionDialogTest : public SelectDialogTest {
 protected:
  void SetUp() override {
    SelectDialogTest::SetUp();
    for (uint16_t c : {kCmdWhere, kCmdHaving}) bldSetCommandDialog(c, &bldConditionDialog);
  }
  // A dialog-only run on the view (5 WHERE, 7 HAVING, 3 the select list) with the options word.
  int16_t runView(const char* sql, uint16_t view, std::string* out, uint16_t options = 0,
                  uint16_t flags = kSqlBldFlagDialogOnly) {
    char* sqlOut = nullptr;
    const int16_t result = ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, &sqlOut, nullptr, flags, &options, view);
    *out = sqlOut != nullptr ? sqlOut : "";
    return result;
  }
};

}  // namespace qrytest
