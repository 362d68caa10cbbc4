// The SQL parser: SQL text read into a query model. The cursor engine's clause analysis splits
// the statement into clauses, its join splitter separates the join conditions from WHERE; the
// items of each clause are cut here with the shared tokenizer. A statement that the model cannot
// hold (UNION, COMPUTE, a nested outer join, ...) or that is not a plain SELECT is reported as
// such, so that the caller keeps the text as it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "zbqry01/query/qry_model.h"

struct ParseResult {
  bool parsed = false;
  bool notRepresentable = false;    // valid SQL the model cannot hold
  bool notSelect = false;           // not a plain SELECT (or SELECT ... INTO)
  bool tableWithoutColumns = false;  // a table's columns could not be read
  uint16_t error = 0;               // the first message id met (shown only when reporting)
};

enum class ConditionKind { kWhere = 1, kHaving = 2, kJoins = 3 };

// Frees a clause record of SQLPARSE (made in the current pool) and every text in it.
void qryFreeClauses(SqlClauses* clauses);

// Reads the text into the model, whose clause lists must be empty (ClearClauses). Messages are
// shown when report is set (the join splitter's always); errors of joins never.
ParseResult qryParseSql(QueryModel& model, const char* text, bool report);
// Cuts a condition text into conditions appended to the list of the kind; 0 or the message id.
uint16_t qrySplitConditions(QueryModel& model, std::string text, ConditionKind kind, bool report);

// An edited text: parsed into a scratch model that starts with copies of the live model's tables
// and parameter definitions; only a successful parse replaces the live model (the old one is
// deleted and the pointer set to the new one). On any failure the live model is untouched.
enum class ApplyResult {
  kApplied,    // the model now holds the text
  kRejected,   // an error was reported; the text stays in the editor
  kKeepAsText  // valid SQL the model cannot hold, or not a plain SELECT: keep the text as it is
};
ApplyResult qryApplySqlText(QueryModel*& model, const char* text, bool report, ParseResult* detail = nullptr);

// The column names of one table (by display name), or of every table in use (table null), as the
// field lists show them: with qualify, ambiguous columns carry their table's display name (and,
// without a table, every column when more than one table is in use).
std::vector<std::string> qryFieldNames(const QueryModel& model, const char* table, bool qualify);
