// The guard every exported entry runs in: a raised error is posted on the error list
// (sql/statement/dbf_error_list.h) of the call's statement or connection, and the list decides the result.
#pragma once

#include <cstdint>
#include <utility>

#include "zbdbf01/sql/statement/dbf_error_list.h"
#include "zmutl01/foundation/utl_error.h"

// Raises 3944 for a floating-point fault (a NaN or infinite result of the run-time library).
[[noreturn]] void dbfRaiseFloatingPoint();

// Runs the body of an exported entry: an error raised inside is posted with severity 3 on the
// statement's list (the connection's when statement is null) and the result is 3; otherwise the
// list decides the result.
template <class Work>
int16_t dbfEntry(DbfConnection* connection, DbfStatement* statement, Work&& work) {
  utlClearPendingError();
  bool raised = false;
  try {
    raised = utlCatch(std::forward<Work>(work));
  } catch (...) {
    // Anything but the library's own exception (a bad allocation) is reported as no memory.
    utlClearPendingError();
    dbfPostError(connection, statement, kSeverityError, 30043, nullptr);
    return kSeverityError;
  }
  if (raised) {
    uint16_t id = utlPendingErrorId();
    if (id != 0) dbfPostError(connection, statement, kSeverityError, id, utlPendingErrorText());
    utlClearPendingError();
    return kSeverityError;
  }
  return dbfListResult(connection, statement);
}
