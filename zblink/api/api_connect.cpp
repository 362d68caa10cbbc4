// Library setup and connections: the settings later slots make their manager context with,
// logging on and off through the program's manager context, and the connection's current
// database and owner.
#include <cstring>

#include "zblink/api/api_error.h"
#include "zblink/include/zblink.h"
#include "zblink/api/api_messages.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_driver.h"
#include "platform/user/window.h"

namespace {

// Opens and closes connections for the calling program and passes its settings and names to the
// connection manager. Settings go into gApiSettings first, because a slot's manager context is
// made with them later. A connect reserves a handle, logs on through the slot's context and stores
// the connection under that handle. The later calls turn the handle back into a slot with
// apiCheckHandle and work on the stored connection. Failures are recorded in the slot, and the
// functions return its error code, except that ZBCONNECT returns a handle, with 0 for failure.
constexpr uint16_t kOptionTransactionMode = 0x4032;
constexpr uint16_t kItemDatabase = 6;
constexpr uint16_t kInfoTextSize = 256;

// The trace line of zbConnect shows the string with its password items masked.
void traceConnect(uint16_t slot, const char* text) {
  // Tested first so that an untraced connect makes no masked copy.
  if (gApiPrograms[slot].trace == 0) return;
  char* masked = cmgMaskSecrets(gApiPrograms[slot].pool, text);
  // When masking gives null the line shows an empty string, never the raw text, which may hold a
  // password.
  apiTrace(slot, "zbConnect (%s)", masked != nullptr ? masked : "");
  MEMFREE(gApiPrograms[slot].pool, masked);
}

// A file source's driver keeps its changes in a transaction of its own while connected.
bool setTransactionMode(uint16_t slot, CmgConnection* conn) {
  // Other sources need no option, so they count as success.
  if ((conn->flags & kConnFileSource) == 0) return true;
  const int16_t rc = DBSETOPTION(conn->driver, nullptr, kOptionTransactionMode, DrvOptionValue{});
  if (rc == 0) return true;
  // The messages are read through conn->driver, so they must be taken before CMGLOGOFF ends the
  // connection. After false the caller has only the handle left to free.
  apiTakeDriverErrors(slot, rc, conn->driver, nullptr);
  CMGLOGOFF(conn);
  return false;
}

// Returns the new handle, or 0 with the error recorded in the slot. The handle is reserved before
// the logon, so a full table fails without opening a connection, and each later failure has to
// give it back.
int16_t connectOn(uint16_t slot, const char* text) {
  const int16_t handle = apiAllocHandle(slot, kApiConnection);
  if (handle == 0) {
    apiSetError(slot, kMsgHandleTableFull);
    return 0;
  }
  CmgContext* ctx = gApiPrograms[slot].manager;
  ctx->ownerWindow = win::GetActiveWindow();
  // A plain, case-sensitive search of the whole string: "DSN=a;DLG=1" gives kLogonDialogs,
  // "DSN=a;DLG=0" gives 0.
  const uint16_t flags = std::strstr(text, "DLG=1") != nullptr ? kLogonDialogs : 0;
  CmgConnection* conn = CMGLOGON(ctx, nullptr, text, flags);
  if (apiTakeCmgError(slot) || conn == nullptr) {
    // A null connection without a manager error still needs a code, or the caller would see handle
    // 0 beside error 0.
    if (gApiPrograms[slot].errorCode == 0) apiSetError(slot, kApiNoMemory);
    apiFreeHandle(handle);
    return 0;
  }
  gApiHandles[handle].connection = conn;
  if (!setTransactionMode(slot, conn)) {
    apiFreeHandle(handle);
    return 0;
  }
  return handle;
}

}  // namespace

// An empty or null argument keeps the earlier setting. autoRegister counts only together with a
// section name: without one it is ignored.
ZB_EXPORT int16_t ZBSETZBXINFO(const char* prefix, int16_t autoRegister,
                               const char* section) noexcept {
  if (section != nullptr && section[0] != '\0') {
    gApiSettings.autoRegister = static_cast<uint16_t>(autoRegister);
    // A longer name is cut: the manager then finds no such section and says so at logon.
    utlStrCopyN(gApiSettings.section, section, kApiSectionSize);
  }
  if (prefix != nullptr && prefix[0] != '\0') {
    // Just two characters are kept: "ab7" stores 'a' and 'b', and "a" stores 'a' and its
    // terminator.
    gApiSettings.dllPrefix[0] = prefix[0];
    gApiSettings.dllPrefix[1] = prefix[1];
  }
  return 0;
}

ZB_EXPORT int16_t ZBLIBINIT(const char* prefix, int16_t autoRegister,
                            const char* section) noexcept {
  ZBSETZBXINFO(prefix, autoRegister, section);
  // An existing slot is released after the settings are stored and before a new one is made, so
  // the new slot starts from the new settings.
  if (const uint16_t old = apiFindProgram(); old != 0) apiReleaseProgram(old, false);
  const uint16_t slot = apiGetProgram(true);
  if (slot == 0) return gApiPrograms[0].errorCode;
  apiClearError(slot);
  gApiPrograms[slot].useCount = kApiUsePinned;
  return 0;
}

ZB_EXPORT int16_t ZBLIBTERM() noexcept {
  if (const uint16_t slot = apiFindProgram(); slot != 0) {
    apiClearError(slot);
    apiReleaseProgram(slot, true);
  }
  return 0;
}

ZB_EXPORT int16_t ZBSETDLLPREFIX(const char* prefix) noexcept {
  const uint16_t slot = apiGetProgram(false);
  if (slot == 0) {
    apiSetError(0, kMsgProgramLimit);
    return kMsgProgramLimit;
  }
  CMGSETDLLPREFIX(gApiPrograms[slot].manager, prefix);
  return 0;
}

ZB_EXPORT int16_t ZBCONNECT(const char* connectString) noexcept {
  const uint16_t slot = apiBeginCall();
  if (slot == 0) return 0;
  const char* text = connectString != nullptr ? connectString : "";
  traceConnect(slot, text);
  const int16_t handle = connectOn(slot, text);
  // A failed connect ends its use of the slot here; after a successful one that is left to
  // ZBDISCONNECT.
  if (handle == 0) apiEndUse(slot);
  apiTrace(slot, "zbConnect returns (%i)", handle);
  if (handle == 0) apiTraceDBErr(slot, "zbConnect");
  return handle;
}

ZB_EXPORT int16_t ZBDISCONNECT(int16_t hdbc) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbDisconnect (%i)", hdbc);
  CmgConnection* conn = gApiHandles[hdbc].connection;
  // An open transaction refuses the disconnect: connection and handle stay valid, and the caller
  // can end the transaction and call again.
  if (conn->transactionMode != 0) {
    apiSetError(slot, kMsgTransactionOpen);
  } else {
    // Statements and listings go first, while the connection they belong to still exists.
    apiCloseStatements(slot, hdbc);
    // Catalogs outlive the connection, but their listing ends with it.
    apiEndCatalogListings(slot, conn);
    CMGLOGOFF(conn);
    if (!apiTakeCmgError(slot)) {
      apiFreeHandle(hdbc);
      apiTraceReturn(slot, "zbDisconnect");
      // Copied before apiEndUse, so the result does not depend on what becomes of the slot there.
      const int16_t code = gApiPrograms[slot].errorCode;
      apiEndUse(slot);
      return code;
    }
  }
  apiTraceReturn(slot, "zbDisconnect");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBSETDB(int16_t hdbc, const char* database) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbSetDB (%i, %s)", hdbc, database);
  DrvHandle* driver = gApiHandles[hdbc].connection->driver;
  if (const int16_t rc = DBCONTEXT(driver, database, -1, 0, kCtxSetDatabase); rc != 0)
    apiTakeDriverErrors(slot, rc, driver, nullptr);
  apiTraceReturn(slot, "zbSetDB");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBSETCURRENT(int16_t hdbc, int16_t item, const char* text) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return apiCurrentError();
  // The manager takes a text it may change: it gets a copy, cut to what its items hold.
  char copy[kInfoTextSize];
  utlStrCopyN(copy, text != nullptr ? text : "", sizeof copy);
  CMGSETINFO(gApiHandles[hdbc].connection, static_cast<uint16_t>(item), copy);
  apiTakeCmgError(slot);
  return gApiPrograms[slot].errorCode;
}

// The buffer's size is not passed, so the caller must provide enough room for the item, and at
// least three bytes for a drive such as "c:".
ZB_EXPORT int16_t ZBGETCURRENT(int16_t hdbc, int16_t item, char* buffer) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return apiCurrentError();
  if (buffer == nullptr) return 0;
  CmgConnection* conn = gApiHandles[hdbc].connection;
  CMGGETINFO(conn, static_cast<uint16_t>(item), buffer);
  apiTakeCmgError(slot);
  // A file source's database is a drive: it reads like "c:".
  if (item == kItemDatabase && (conn->flags & kConnKeptFile) != 0 && buffer[0] != '\0' &&
      buffer[1] == '\0') {
    buffer[1] = ':';
    buffer[2] = '\0';
  }
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBMAKEVALIDNAME(int16_t hdbc, char* name) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return apiCurrentError();
  // The name is handed over in the caller's own buffer; a null name is skipped.
  if (name != nullptr) CMGMAKEVALIDNAME(gApiHandles[hdbc].connection, name);
  return gApiPrograms[slot].errorCode;
}
