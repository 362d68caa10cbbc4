// The driver's exported entries for results (dbf_results.h): handle and range checks, the entry
// guard, and the statement layer's work behind them.
#include "zbdbf01/dbf_results.h"

#include "zbdbf01/dbf_error.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/select/sel_catalog.h"
#include "zbdbf01/sql/select/sel_describe.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

// Carries a call from a raw handle to the statement layer and turns the outcome into a return
// code. Null handles are refused first, then column, marker or statement kind where the call
// depends on them. Fetching, reading data, setting parameters, executing and listing columns run
// inside dbfEntry, so that a raised error waits on a list for DBERROR. DBGETTYPEINFO and DBCOLUMNS
// make a new statement from a connection; the other entries start from a statement handle, which
// is of no use after DBENDSTMT.
DbfConnection* connectionOf(DrvConnHandle handle) {
  return reinterpret_cast<DbfConnection*>(handle);
}

// Runs work in the entry guard; its own result stands unless it raised.
template <class Work>
int16_t guarded(DbfConnection* connection, DbfStatement* statement, Work&& work) {
  int16_t result = kDrvOk;
  // Stays false when work raises, because the raise leaves the lambda before its last line.
  bool finished = false;
  const int16_t guard = dbfEntry(connection, statement, [&] {
    result = work();
    finished = true;
  });
  // The code of a finished work wins over the list's result, so a warning on the list does not
  // replace what selFetch returned. After a raise the guard's error code is the answer.
  return finished ? result : guard;
}

// The markers of INSERT, UPDATE and DELETE belong to the inner SELECT they were compiled into.
DbfStatement* paramOwner(DbfStatement* statement) {
  const bool changes = statement->kind == kStmtInsert || statement->kind == kStmtUpdate ||
                       statement->kind == kStmtDelete;
  // A changing statement without an inner SELECT falls through and counts as the owner of its own
  // markers.
  if (changes && statement->change != nullptr && statement->change->inner != nullptr) {
    return statement->change->inner;
  }
  return statement;
}

}  // namespace

ZB_EXPORT int16_t DBFETCH(DrvStmtHandle handle, uint16_t orientation, int32_t, int32_t row,
                          int32_t* fetched) noexcept {
  DbfStatement* statement = dbfStatementOf(handle);
  if (statement == nullptr) return kDrvNullHandle;
  if (statement->kind >= kStmtCreateTable) return kDrvNotSupported;
  // This range test needs kFetchNext and kFetchRelative to stay the lowest and highest orientation
  // codes.
  if (orientation < kFetchNext || orientation > kFetchRelative) return kDrvBadOrientation;
  // Gives selFetch a valid counter when the caller passes none.
  int32_t ignored = 0;
  int32_t* count = fetched != nullptr ? fetched : &ignored;
  *count = 0;
  return guarded(statement->connection, statement,
                 [&] { return selFetch(statement, orientation, row, count); });
}

ZB_EXPORT int16_t DBGETDATA(DrvStmtHandle handle, uint16_t column, void* buffer,
                            int32_t* length) noexcept {
  DbfStatement* statement = dbfStatementOf(handle);
  if (statement == nullptr) return kDrvNullHandle;
  if (statement->kind >= kStmtCreateTable) return kDrvNotSupported;
  // Columns count from 1: with a columnCount of 3, columns 1 to 3 pass, while 0 and 4 get
  // kDrvBadColumn. The 0x7FFF limit refuses numbers that would be negative as a signed 16-bit
  // value.
  if (column == 0 || column > 0x7FFF || column > statement->columnCount) return kDrvBadColumn;
  // A currentRow of 0 means that the statement stands on no row, so there is no data to read.
  if (statement->currentRow == 0) return kDrvNoCurrentRow;
  return dbfEntry(statement->connection, statement,
                  [&] { selGetData(statement, column, buffer, length); });
}

ZB_EXPORT int16_t DBNUMCOLS(DrvStmtHandle handle) noexcept {
  const DbfStatement* statement = dbfStatementOf(handle);
  return statement == nullptr ? kDrvNullHandle : selNumColumns(statement);
}

ZB_EXPORT int16_t DBDESCRIBECOL(DrvStmtHandle handle, uint16_t column, char* name,
                                uint16_t* nameLength, uint16_t* nativeType, int32_t* precision,
                                uint16_t* valueType, int32_t* displaySize,
                                int16_t* nullable) noexcept {
  const DbfStatement* statement = dbfStatementOf(handle);
  if (statement == nullptr) return kDrvNullHandle;
  return selDescribeColumn(statement, column, name, nameLength, nativeType, precision, valueType,
                           displaySize, nullable);
}

ZB_EXPORT int16_t DBBINDCOL(DrvStmtHandle handle, uint16_t column, uint16_t, void* buffer,
                            int32_t* length, uint16_t) noexcept {
  DbfStatement* statement = dbfStatementOf(handle);
  // Runs outside dbfEntry, so the code from selBindColumn is passed on without a look at the error
  // list.
  return statement == nullptr ? kDrvNullHandle : selBindColumn(statement, column, buffer, length);
}

ZB_EXPORT int16_t DBSETPARAM(DrvStmtHandle handle, uint16_t, uint16_t param, uint16_t valueType,
                             uint16_t, int32_t precision, int32_t, const void* value,
                             int16_t length) noexcept {
  DbfStatement* statement = dbfStatementOf(handle);
  if (statement == nullptr) return kDrvNullHandle;
  DbfStatement* owner = paramOwner(statement);
  // Markers count from 1 and are checked against the owner: an UPDATE whose inner SELECT holds two
  // markers accepts 1 and 2 and refuses 3.
  if (param < 1 || param > owner->paramCount || owner->params == nullptr) return kDrvBadColumn;
  // Starts as true so that a raise, which skips the assignment, returns the guard's error; only a
  // false from selSetParam becomes kDrvNoMemory.
  bool stored = true;
  // The guard gets the caller's statement and not owner, so DBERROR finds the error under the
  // handle the caller holds.
  const int16_t result = dbfEntry(statement->connection, statement, [&] {
    stored = selSetParam(owner, param, valueType, precision, value, length);
  });
  return stored ? result : kDrvNoMemory;
}

ZB_EXPORT int32_t DBCOUNT(DrvStmtHandle handle) noexcept {
  const DbfStatement* statement = dbfStatementOf(handle);
  return statement == nullptr ? kDrvNullHandle : selCount(statement);
}

ZB_EXPORT int16_t DBEXECUTE(DrvStmtHandle handle) noexcept {
  DbfStatement* statement = dbfStatementOf(handle);
  if (statement == nullptr) return kDrvNullHandle;
  if (statement->kind >= kStmtCreateTable) {
    // dbfEntry takes its result from the list, so entries of an earlier run must go first or they
    // would count against this one.
    dbfFreeErrors(statement->connection, statement);
    return dbfEntry(statement->connection, statement, [&] { dbfExecuteStatement(statement); });
  }
  // Of the kinds below kStmtCreateTable, only a SELECT can be executed.
  if (statement->kind != kStmtSelect) return kDrvNotSupported;
  return dbfEntry(statement->connection, statement, [&] { selExecute(statement); });
}

ZB_EXPORT int16_t DBENDSTMT(DrvStmtHandle handle, uint16_t) noexcept {
  DbfStatement* statement = dbfStatementOf(handle);
  if (statement == nullptr) return kDrvNullHandle;
  utlClearPendingError();
  // Called outside dbfEntry, which would afterwards ask for the list result of the statement that
  // has just been ended.
  dbfEndStatement(statement);
  return kDrvOk;
}

ZB_EXPORT int16_t DBGETTYPEINFO(DrvConnHandle handle, int16_t, DrvStmtHandle* stmt) noexcept {
  DbfConnection* connection = connectionOf(handle);
  if (connection == nullptr) return kDrvNullHandle;
  DbfStatement* statement = nullptr;
  // Catches directly, so nothing is posted: a raised error of whatever id becomes kDrvNoMemory,
  // and *stmt keeps its old value.
  if (utlCatch([&] { statement = selMakeTypeList(connection); })) {
    utlClearPendingError();
    return kDrvNoMemory;
  }
  *stmt = reinterpret_cast<DrvStmtHandle>(statement);
  return kDrvOk;
}

ZB_EXPORT int16_t DBCOLUMNS(DrvConnHandle handle, const char* owner, int16_t ownerLength,
                            const char* table, int16_t tableLength, const char*, int16_t,
                            const char*, int16_t, DrvStmtHandle* stmt) noexcept {
  DbfConnection* connection = connectionOf(handle);
  if (connection == nullptr) return kDrvNullHandle;
  DbfStatement* statement = nullptr;
  // There is no statement yet, so errors go to the connection's list.
  const int16_t result = dbfEntry(connection, nullptr, [&] {
    statement = selMakeColumnList(connection, owner, ownerLength, table, tableLength);
  });
  *stmt = reinterpret_cast<DrvStmtHandle>(statement);
  // After a failure *stmt has been set to 0, and the null statement gives kDrvError whatever the
  // list says.
  return statement == nullptr ? kDrvError : result;
}
