// Where the controller meets the query logic: parsing into a model, generating the SQL text, the
// check and the select list of all fields.
#include <string>
#include <vector>

#include "zbqry01/builder/query_builder.h"
#include "zbqry01/query/qry_check.h"
#include "zbqry01/query/qry_generate.h"
#include "zbqry01/query/qry_parse.h"

bool QueryBuilder::parseInto(QueryModel& model, const char* text, bool messages, win::HWND owner, bool* keepAsText) {
  const win::HWND before = env_.window;
  env_.window = owner;
  model.ClearClauses();
  const ParseResult result = qryParseSql(model, text, messages);
  env_.window = before;
  noteTablesWithoutColumns(result.tableWithoutColumns);
  if (keepAsText != nullptr) *keepAsText = result.notRepresentable || result.notSelect;
  parseFlag_ = result.notSelect;
  return result.parsed;
}

bool QueryBuilder::generate(bool formatted) {
  return qryGenerateSql(*model_, formatted ? SqlLayout::kFormatted : SqlLayout::kOneLine, sqlText_);
}

void QueryBuilder::checkQuery() { qryCheckQuery(*model_, understood_, sqlText_.Data()); }

void QueryBuilder::appendAllFields() {
  for (const std::string& name : qryFieldNames(*model_, nullptr, true))
    if (!model_->select.AppendText(name.c_str())) return;
}

// A table whose columns could not be read suspends validation against the database.
void QueryBuilder::noteTablesWithoutColumns(bool missing) {
  if (missing && validate_ && !validationSuspended_) {
    validate_ = false;
    validationSuspended_ = true;
  }
}
