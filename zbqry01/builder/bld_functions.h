// The function chooser: a small modal list of the data source's SQL functions ("NAME()"), opened
// from the clause dialogs' "Add Function" buttons.
#pragma once

#include <string>

#include "platform/user/user.h"
#include "zmutl01/include/zb_base.h"

class QueryBuilder;
class McList;

inline constexpr const char* kBldFunctionsDialog = "SQLBLD_FUNCTIONS";
constexpr int kFnIdList = 100;

// 1 with the chosen function's text in *chosen, else 0 (9073 when the source has no functions).
int bldChooseFunction(std::string* chosen, int unused, win::HWND owner, QueryBuilder& builder);
// The chooser's list while it is open (null otherwise), for scripts.
McList* bldFunctionDlgList();

ZB_EXPORT win::BOOL FUNCDLGPROC(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) noexcept;
