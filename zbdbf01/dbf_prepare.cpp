// DBPREPARE: the driver's entry that turns SQL text into a statement (the work: sql/sel_prepare.h).
// A failure is posted on the connection and leaves no statement; warnings met on the way (an
// index that could not be opened) stay on the new statement for DBERROR.
#include "zbdbf01/dbf_error.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/sql/dbf_connection.h"
#include "zbdbf01/sql/sel_prepare.h"
#include "zbdbf01/storage/dbf_library_state.h"

namespace {

// While a call of a connection with Esc polling runs, the driver's long loops look at the keyboard.
class EscPolling {
 public:
  explicit EscPolling(const DbfConnection* connection)
      : on_((connection->modeFlags & kModeEscPolling) != 0) {
    if (on_) dbfLibrary().defaults |= kDefaultEscRunning;
  }
  ~EscPolling() {
    if (on_) dbfLibrary().defaults &= static_cast<uint8_t>(~kDefaultEscRunning);
  }
  EscPolling(const EscPolling&) = delete;
  EscPolling& operator=(const EscPolling&) = delete;

 private:
  bool on_;
};

}  // namespace

ZB_EXPORT int16_t DBPREPARE(DrvConnHandle handle, const char* sql, int16_t /*length*/,
                            DrvStmtHandle* statementOut) noexcept {
  auto* connection = reinterpret_cast<DbfConnection*>(handle);
  if (connection == nullptr) return kDrvNullHandle;
  if (statementOut != nullptr) *statementOut = 0;
  const EscPolling polling(connection);
  DbfStatement* statement = nullptr;
  dbfEntry(connection, nullptr, [&] { statement = selPrepare(connection, sql); });
  if (statement == nullptr) return kDrvError;  // posted on the connection
  if (statementOut != nullptr) *statementOut = reinterpret_cast<DrvStmtHandle>(statement);
  return dbfListResult(connection, statement);
}
