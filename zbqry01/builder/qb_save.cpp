// The hand-back of a run (save), edited text taken into the model, the grouping rule and the
// parameters' editing.
#include <cstring>
#include <string>

#include "zbqry01/builder/bld_param_dialog.h"
#include "zbqry01/builder/bld_run.h"
#include "zbqry01/builder/bld_tools.h"
#include "zbqry01/builder/query_builder.h"
#include "zbqry01/classes/bld_message_box.h"
#include "zbqry01/classes/bld_messages.h"
#include "zbqry01/include/zbqry01.h"
#include "zbqry01/query/qry_check.h"
#include "zbqry01/query/qry_messages.h"
#include "zbqry01/query/qry_parse.h"
#include "zmutl01/foundation/tok_token.h"

namespace {

constexpr uint16_t kSaveMsgNoParamsToEdit = 9048;

// Whether an item of the select list survives a grouping: a quoted literal, a plain arithmetic of
// numbers, an aggregate, or a grouped expression.
bool groupKeeps(const char* item, char quote, const BlockList& groupBy) {
  const size_t n = std::strlen(item);
  if (n >= 2 && quote != '\0' && item[0] == quote && item[n - 1] == quote) return true;
  if (n > 0 && std::strspn(item, "0123456789.+-/*") == n) return true;
  const char* at = item;
  std::string previous;
  for (;;) {
    TokenBuffer token;
    if (tokNextToken(token, &at, 0xB002) != 0 || token[0] == '\0') break;
    std::string upper(token);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "(" &&
        (previous == "SUM" || previous == "MIN" || previous == "MAX" || previous == "AVG" || previous == "COUNT"))
      return true;
    previous = upper;
  }
  for (int32_t i = 0; i < groupBy.Count(); ++i)
    if (std::strcmp(groupBy.TextAt(i), item) == 0) return true;
  return false;
}

bool groupListHas(const BlockList& list, const char* text) {
  for (int32_t i = 0; i < list.Count(); ++i)
    if (std::strcmp(list.TextAt(i), text) == 0) return true;
  return false;
}

}  // namespace

int QueryBuilder::SaveAndExit() {
  lastSave_ = save();
  if (lastSave_ == BldSaveResult::kSaved) {
    bldRun().result = 1;
    return 1;
  }
  if (lastSave_ == BldSaveResult::kNoSelectList) bldShowError(window_, kMsgNoSelectList);
  return 0;
}

// Either every output is written (SQL text, parameter block, options word) or, when memory ran
// out, none is; a marker that cannot be read keeps only the parameter block as it was.
BldSaveResult QueryBuilder::save() {
  BldRunState& run = bldRun();
  if (understood_) {
    if (model_->select.Count() == 0) appendAllFields();
    if (model_->select.Count() == 0) return BldSaveResult::kNoSelectList;
    generate(false);
  }
  const SaveOutcome outcome = qrySaveOutputs(*model_, sqlText_.Data(), run.sqlOut, run.paramsOut, true);
  // A marker that cannot be read has stopped the parameter block only (its message shown).
  if (outcome.error == kMsgOutOfMemory) return BldSaveResult::kNoMemory;
  if (run.options != nullptr)
    *run.options = static_cast<uint16_t>((largeIcons_ ? kSqlBldOptLargeIcons : 0) |
                                         (validate_ || validationSuspended_ ? kSqlBldOptValidate : 0) |
                                         (sampleValues_ ? kSqlBldOptSampleValues : 0));
  return BldSaveResult::kSaved;
}

// The text is parsed into a scratch model that takes the place of the query only when it parsed:
// a rejected edit leaves the query as it was.
int QueryBuilder::ApplySqlText(const char* text, bool keepText, win::HWND window) {
  const int32_t joinsBefore = model_->joins.Count();
  modified_ = true;
  const win::HWND before = env_.window;
  env_.window = window;
  ParseResult detail;
  const ApplyResult result = qryApplySqlText(model_, text, true, &detail);
  env_.window = before;
  noteTablesWithoutColumns(detail.tableWithoutColumns);
  if (result == ApplyResult::kRejected) return 0;
  if (result == ApplyResult::kKeepAsText) {
    parseFlag_ = detail.notSelect;
    understood_ = false;
    bldMainToolbarLayout(false);
    sqlText_.AssignText(text);
    RunCommand(kCmdSave);
    return 1;
  }
  if (!understood_) {
    understood_ = true;
    bldMainToolbarLayout(true);
    RunCommand(kCmdOverview);
  }
  if (!keepText) sqlText_.AssignText(text);
  SetHavingEnabled(model_->groupBy.Count() > 0 || model_->having.Count() > 0);
  if (model_->joins.Count() != joinsBefore) notify(kOvJoins);
  return 1;
}

int QueryBuilder::CheckGrouping() {
  QueryModel& m = *model_;
  if (m.groupBy.Count() == 0 || (bldRun().flags & kSqlBldFlagFixedSelect) != 0) return 0;
  if (m.select.Count() == 0) {
    m.select.CopyTexts(m.groupBy);
    return 1;
  }
  const char quote = env_.connection != nullptr ? env_.connection->literalQuote : '\'';
  BlockList kept;
  for (int32_t i = 0; i < m.select.Count(); ++i)
    if (groupKeeps(m.select.TextAt(i), quote, m.groupBy) && !kept.AppendText(m.select.TextAt(i))) return 0;
  if (kept.Count() == m.select.Count()) return 0;
  for (int32_t i = 0; i < m.groupBy.Count(); ++i)
    if (!groupListHas(kept, m.groupBy.TextAt(i)) && !kept.AppendText(m.groupBy.TextAt(i))) return 0;
  m.select.Clear();
  m.select.CopyTexts(kept);
  return 1;
}

int QueryBuilder::EditParameters(win::HWND window) {
  ParamList& params = model_->params;
  if (params.Count() == 0) {
    bldShowError(window, kSaveMsgNoParamsToEdit);
    return 0;
  }
  ParamList copy;
  if (!copy.CopyFrom(params)) {
    bldShowError(window, kMsgOutOfMemory);
    return 0;
  }
  const int result = bldEditParameter(params, nullptr, false);
  if (result == 0) {
    params.Clear();
    copy.MoveInto(params);
    notify(kOvParams);
  }
  return result;
}
