// DBPREPARE: the driver's entry that turns SQL text into a statement (the work: sql/select/sel_prepare.h).
// A failure is posted on the connection and leaves no statement; warnings met on the way (an
// index that could not be opened) stay on the new statement for DBERROR. The statement's names
// (tables, index files, the production indexes looked for) are resolved in one look at their
// folders.
#include "platform/dos/file.h"
#include "zbdbf01/dbf_error.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/select/sel_esc_polling.h"
#include "zbdbf01/sql/select/sel_prepare.h"

ZB_EXPORT int16_t DBPREPARE(DrvConnHandle handle, const char* sql, int16_t /*length*/,
                            DrvStmtHandle* statementOut) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  if (statementOut != nullptr) *statementOut = 0;
  const SelEscPolling polling(connection);
  const dos::FolderLook look;
  DbfStatement* statement = nullptr;
  dbfEntry(connection, nullptr, [&] { statement = selPrepare(connection, sql); });
  if (statement == nullptr) return kDrvError;  // posted on the connection
  if (statementOut != nullptr) *statementOut = reinterpret_cast<DrvStmtHandle>(statement);
  return dbfListResult(connection, statement);
}
