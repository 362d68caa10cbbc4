// The option, transaction and native-SQL entries of the driver: DBSETOPTION, DBGETOPTION,
// DBTRANSACT, DBCONTEXT and DBNATIVESQL. The work is in sql/ (dbf_options.h, transact.h);
// these check the handles and run it inside the entry guard.
#include <cstdint>
#include <vector>

#include "zbdbf01/dbf_dialog.h"
#include "zbdbf01/dbf_error.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/sql/options/dbf_options.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/txn/transact.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_messages.h"

namespace {

void runDialog(DbfConnection* connection, const DrvDialogRecord* record) {
  if (record == nullptr) utlRaise(kMsgNoOptions);
  dbfRunOptionsDialog(connection, record->ownerWindow, record->kind);
}

}  // namespace

ZB_EXPORT int16_t DBSETOPTION(DrvConnHandle handle, DrvStmtHandle stmt, uint16_t option,
                              DrvOptionValue value) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  // The dialog options carry the caller's own values in the statement's place.
  const bool connectionOption = option == 0x4015 || option == 0x4017 || option == 0x4018;
  DbfStatement* statement = connectionOption ? nullptr : dbfStatementOf(stmt);
  dbfFreeErrors(connection, statement);
  return dbfEntry(connection, statement, [&] {
    // The options dialog is the one option that needs the window system, which sql/ does not see.
    if (option == kOptDialog) {
      runDialog(connection, reinterpret_cast<const DrvDialogRecord*>(value));
      return;
    }
    dbfSetOption(connection, statement, option, value);
  });
}

ZB_EXPORT int16_t DBGETOPTION(DrvConnHandle handle, DrvStmtHandle stmt, uint16_t option,
                              int32_t* answer) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  const int32_t value = dbfGetOption(connection, dbfStatementOf(stmt), option);
  if (answer != nullptr) *answer = value;
  return kDrvOk;
}

ZB_EXPORT int16_t DBTRANSACT(DrvConnHandle handle, uint16_t operation) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  if (!(connection->modeFlags & kModeTransactions)) return kDrvOk;
  dbfFreeErrors(connection, nullptr);
  std::vector<DbfTransactFailure> failures;
  const int16_t result = dbfEntry(connection, nullptr, [&] {
    failures = dbfEndTransaction(connection, operation == kTransCommit);
    // The records the transaction changed are the file's now, or its old ones again: a statement
    // standing on one reads it afresh at its next fetch.
    for (uint16_t i = 0; i < connection->statementCount; ++i) selForgetCurrentRow(connection->statements[i]);
  });
  if (result == kDrvError) return result;
  int16_t worst = result;
  for (const DbfTransactFailure& f : failures) {
    if (f.id == kMsgNoTransaction) {
      dbfPostError(connection, nullptr, kSeverityWarning, f.id, nullptr);
      worst = worst < kDrvWarning ? kDrvWarning : worst;
      continue;
    }
    if (f.id != 0) dbfPostError(connection, nullptr, kSeverityError, f.id, f.text.c_str());
    dbfPostError(connection, nullptr, kSeverityError, kMsgTableNotCommitted, f.table.c_str());
    worst = kDrvError;
  }
  // The result is the failures', also when no memory was left to queue their texts.
  return worst;
}

ZB_EXPORT int16_t DBCONTEXT(DrvConnHandle handle, const char*, int16_t, uint16_t,
                            uint16_t operation) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  if (operation == kCtxBeginTransaction) dbfBeginTransaction(connection);
  return kDrvOk;
}

ZB_EXPORT int16_t DBNATIVESQL(DrvStmtHandle stmt, char*, uint16_t* length) noexcept {
  if (stmt == 0) return kDrvNullHandle;
  // The driver keeps no native form of a statement.
  if (length != nullptr) *length = 0;
  return kDrvOk;
}
