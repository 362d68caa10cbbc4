// The driver's error list and the guard every exported entry runs in. Errors and warnings are
// queued on the statement of the call (or on the connection when there is none); DBERROR reads
// them from the front, each once. An entry's result follows from its list: 3 when it holds an
// error, else 1 when it holds anything, else 0.
#pragma once

#include <cstdint>
#include <utility>

#include "zbdbf01/sql/dbf_connection.h"
#include "zmutl01/foundation/utl_error.h"

struct DbfStatement;

constexpr uint16_t kSeverityWarning = 1;
constexpr uint16_t kSeverityError = 3;

struct DbfError {
  DbfError* next;
  uint16_t severity;   // 1 warning, 3 error
  uint16_t messageId;  // an id of the driver's string table
  char* detail;        // appended to the message text; may be empty
};

// The list an owner keeps: a statement's when one is given, else the connection's.
DbfError*& dbfErrorList(DbfConnection* connection, DbfStatement* statement);
MemPool dbfErrorPool(DbfConnection* connection, DbfStatement* statement);

// Appends a node and clears the pending error. A node that cannot be allocated is dropped.
void dbfPostError(DbfConnection* connection, DbfStatement* statement, uint16_t severity,
                  uint16_t messageId, const char* detail);
// Frees every node of the statement's list (the connection's when no statement is given).
void dbfFreeErrors(DbfConnection* connection, DbfStatement* statement);
// 3, 1 or 0 by the list's contents.
int16_t dbfListResult(DbfConnection* connection, DbfStatement* statement);

// Reads and removes the first node of the list: its text (message and detail, cut to the buffer)
// into buffer, its length into *length. -5 when the list is empty.
int16_t dbfTakeError(DbfConnection* connection, DbfStatement* statement, int16_t* kind,
                     int32_t* native, char* buffer, uint16_t* length);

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
