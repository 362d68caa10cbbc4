// Checking a query with the data source's driver (prepared, never executed), and handing the
// results of a save back to the builder's caller.
#pragma once

#include <cstdint>

#include "zbqry01/query/qry_model.h"

// The driver prepares the text; 1 valid, 0 not valid or not checked (a message says why). Only a
// plain SELECT is sent, and only to a driver that can prepare without running; with
// rejectAliases (builder flag 0x1) a select list with aliases is refused with 9052.
int qryValidateWithDatabase(const QueryEnv& env, const char* text, bool rejectAliases);

// The "Validity Check" command: refuses a query with parameters (9059), an understood query
// without select items (9051); else checks the formatted SQL of the model (understood) or the
// text as it stands, and says so when it is valid. 1 when valid.
int qryCheckQuery(const QueryModel& model, bool understood, const char* sqlText);

// Counts the parameter uses of the text into the model's list (a new name opens the parameter
// dialog). 0, or 9050 (a marker without a valid name) or 9033 (an unmatched quote).
uint16_t qryCountParameters(QueryModel& model, const char* sqlText);

// What a save wrote into the caller's outputs.
struct SaveOutcome {
  bool sqlWritten = false;
  bool paramsWritten = false;
  uint16_t error = 0;  // 0; 9006: nothing was written; 9050 or 9033: the SQL only
};

// Hands the SQL text and the parameter block of the used parameters to the caller, in the
// caller's pool: a block big enough is reused, a null pointer or a small block gets a new one.
// Both outputs are prepared before either is written, so that memory running out changes
// neither. A marker without a valid name (9050) or an unmatched quote (9033) stops the parameter
// block only: the SQL is written and the block left as it was. With builder flag 0x20 the
// parameter block is never touched; an empty parameter list writes no block. The error is shown
// when report is set.
SaveOutcome qrySaveOutputs(QueryModel& model, const char* sqlText, char** sqlOut, void** paramsOut, bool report);
