// What the select-list, grouping and sort-order dialog tests share: a run opened on one of the
// dialogs, and the user's input on its lists, buttons and expression combo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/user/user.h"
#include "zbqry01/builder/bld_select.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/builder/tests/bld_test_support.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"

namespace qrytest {

inline std::vector<std::string> listRows(McList* list) {
  std::vector<std::string> texts;
  for (int32_t i = 0; i < mclGetCount(list); ++i) {
    char text[600] = {};
    mclGetText(list, i, text, sizeof text);
    texts.push_back(text);
  }
  return texts;
}

inline void clickListRow(McList* list, int32_t row) {
  win::POINT p{40, static_cast<int16_t>(row * list->rowHeight + list->rowHeight / 2)};
  win::InjectClick(list->rows, &p);
  win::PumpMessages();
}

inline void clickControl(win::HWND dialog, int id) {
  win::InjectClick(win::GetDlgItem(dialog, id));
  win::PumpMessages();
}

// The expression combo's text replaced by typing.
inline void typeExpression(win::HWND dialog, const char* text) {
  win::SetFocus(win::GetDlgItem(dialog, kSelIdExpression));
  win::InjectKey(win::VK_END);
  win::InjectKey(win::VK_HOME, win::kModShift);
  win::InjectText(text);
  win::PumpMessages();
}

inline std::string controlText(win::HWND dialog, int id) {
  char text[600] = {};
  win::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

inline bool controlEnabled(win::HWND dialog, int id) { return win::IsWindowEnabled(win::GetDlgItem(dialog, id)) != 0; }
inline bool controlShown(win::HWND dialog, int id) { return win::IsWindowVisible(win::GetDlgItem(dialog, id)) != 0; }

class SelectDialogTest : public BuilderDbf {
 protected:
  void SetUp() override {
    BuilderDbf::SetUp();
    for (uint16_t c : {kCmdFields, kCmdSort, kCmdGroup}) bldSetCommandDialog(c, &bldSelectDialog);
  }
  // A dialog-only run opened at the view; the SQL handed back (empty when none).
  int16_t run(const char* sql, uint16_t view, std::string* out, uint16_t flags = kSqlBldFlagDialogOnly) {
    char* sqlOut = nullptr;
    uint16_t options = 0;
    const int16_t result = ZBSQLBLD(conn_, pool_, nullptr, sql, nullptr, &sqlOut, nullptr, flags, &options, view);
    *out = sqlOut != nullptr ? sqlOut : "";
    return result;
  }
};

}  // namespace qrytest
