// Record changes through a statement and transactions on a connection. The cursor engine writes
// the rows; the API converts the values put into the columns' types, chooses the key columns of a
// database source, and keeps its record numbering in step with inserts and deletes.
#include <cstring>

#include "zblink/api/api_error.h"
#include "zblink/api/api_messages.h"
#include "zblink/api/api_statement.h"
#include "zblink/include/zblink.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_msk.h"

namespace {

constexpr uint16_t kValueBytes = 101;  // zbPutBinary: bytes stored as they are

uint16_t valueTypeOf(uint16_t type) { return type == kValueChar2 ? kValueChar : type; }

// Whether a column of the native type may serve as a key in the dialect.
bool keyAllowed(const SqlColumn* col, uint16_t dialect) {
  const uint16_t native = col->nativeType;
  switch (native) {
    case 1: case 2: return col->precision <= 255;
    case 3: return dialect != kDialectProgress || col->precision <= 15;
    case 4: case 5: return true;
    case 6: case 7: return dialect != kDialectSqlBase;
    case 8: return dialect != kDialectTandem;
    case 116: return dialect != kDialectSqlServer;
    default: return (native >= 107 && native <= 112) || native == 115;
  }
}

// A database source finds the rows it changes by their key columns: chosen once per statement
// (unless the program named them), with a buffer for each key's old value made once per cursor.
void chooseKeys(int16_t handle) {
  ApiHandle& h = gApiHandles[handle];
  SqlCursor* c = apiCursor(handle);
  if ((c->conn->flags & kConnFileSource) != 0) return;
  if ((h.flags2 & kApiKeysChosen) == 0) {
    for (uint16_t i = 0; i < c->columnCount; ++i) {
      SqlColumn* col = c->columns[i];
      col->flags &= static_cast<uint16_t>(~kSqlColKey);
      if ((col->flags & kSqlColComputed) == 0 && keyAllowed(col, c->conn->dialect)) col->flags |= kSqlColKey;
    }
    h.flags2 |= kApiKeysChosen;
  }
  if ((c->state & kSqlStateOldValues) != 0) return;
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    SqlColumn* col = c->columns[i];
    if ((col->flags & kSqlColKey) != 0 && col->oldValue == nullptr)
      col->oldValue = static_cast<uint8_t*>(MEMALLOCZ(c->pool, col->width + 4u));
  }
  if (c->currentRow != 0) apiKeepOldKeys(c);
  c->state |= kSqlStateOldValues;
}

struct PutValue {
  uint16_t type;       // the argument's value type, or kValueBytes
  uint32_t precision;  // or the byte count of kValueBytes
  const char* format;
  const void* value;
};

// Converts the argument into the column's type in `out`; the length, or -3 when the conversion
// failed (its error taken), or -2 when a text holds no value.
int32_t convertForColumn(uint16_t slot, const SqlColumn* col, const PutValue& v, int32_t length, char* out) {
  const uint16_t type = valueTypeOf(col->type);
  const auto precision = static_cast<uint32_t>(col->displaySize);
  BcvMask mask{};
  int32_t outLength = col->width;
  int16_t rc = 0;
  if (v.type == kValueChar) {
    rc = static_cast<int16_t>(BCVMSKCP(&mask, v.format, type, precision, 0, 0, 0));
    if (rc == 0) rc = BCVCHRTO(out, &outLength, static_cast<const char*>(v.value), length, &mask);
    if (rc == kParseNoValue) return kSqlLengthNull;
  } else if (type == kValueChar) {
    rc = static_cast<int16_t>(BCVMSKCP(&mask, v.format, v.type, v.precision, 0, 0, 0));
    if (rc == 0) rc = BCVTOCHR(out, &outLength, v.value, v.type == kValueDateTime ? length : 0, &mask);
  } else {
    outLength = BCVMAXLEN(type, precision, 0);
    switch (type) {
      case kValueDecimal: rc = static_cast<int16_t>(BCVTODEC(out, precision, v.value, length, v.type, v.precision)); break;
      case kValueLong: rc = static_cast<int16_t>(BCVTOS32(out, v.value, length, v.type, v.precision)); break;
      case kValueShort: rc = static_cast<int16_t>(BCVTOS16(out, v.value, length, v.type, v.precision)); break;
      case kValueSingle: rc = static_cast<int16_t>(BCVTOF32(out, v.value, length, v.type, v.precision)); break;
      case kValueDouble: rc = static_cast<int16_t>(BCVTOF64(out, v.value, length, v.type, v.precision)); break;
      // A number put into a date-time column is a day number (with the time as its fraction).
      default: rc = static_cast<int16_t>(BCVTODAT(out, v.value, length, v.type, v.precision)); break;
    }
  }
  if (rc != 0) {
    apiTakeSharedError(slot);
    return kApiNoMemory;
  }
  return outLength;
}

int16_t putColumnValue(int16_t handle, int16_t column, const PutValue& v) {
  uint16_t slot = apiCheckColumn(handle, column);
  if (slot != 0 && apiIsCatalog(handle)) slot = apiCheckCursor(handle);
  if (slot == 0) return apiCurrentError();
  SqlCursor* c = apiCursor(handle);
  const SqlColumn* col = c->columns[column - 1];
  const auto index = static_cast<uint16_t>(column - 1);
  if ((col->flags & kSqlColNotUpdatable) != 0) {
    apiSetError(slot, kMsgReadOnlyColumn);
    return kMsgReadOnlyColumn;
  }
  const int32_t length = v.type == kValueChar   ? (v.value != nullptr ? static_cast<int32_t>(std::strlen(static_cast<const char*>(v.value))) : 0)
                         : v.type == kValueBytes ? static_cast<int32_t>(v.precision)
                                                 : col->width;
  const uint16_t type = valueTypeOf(col->type);
  const bool same = v.type == kValueBytes ||
                    (v.type == type && (type != kValueDecimal ||
                                        (v.precision & 0xFFFFFFu) == (static_cast<uint32_t>(col->displaySize) & 0xFFFFFFu)));
  if (v.value == nullptr || length <= 0) {
    SQLUPDATECOLUMN(c, index, nullptr, kSqlLengthNull);
  } else if (same) {
    SQLUPDATECOLUMN(c, index, v.value, length);
  } else {
    char out[kApiTextWork];
    const int32_t outLength = convertForColumn(slot, col, v, length, out);
    if (outLength == kApiNoMemory) return gApiPrograms[slot].errorCode;
    SQLUPDATECOLUMN(c, index, outLength == kSqlLengthNull ? nullptr : out, outLength);
  }
  apiTakeCmgError(slot);
  return gApiPrograms[slot].errorCode;
}

// The start of every row change: the statement checked and the entry line written.
template <class... Args>
uint16_t beginChange(int16_t handle, const char* format, Args... args) {
  const uint16_t slot = apiCheckCursor(handle);
  if (slot != 0) apiTrace(slot, format, handle, args...);
  return slot;
}

int16_t endChange(uint16_t slot, int16_t handle, const char* name) {
  gApiHandles[handle].flags2 &= static_cast<uint8_t>(~kApiJustDeleted);
  apiTraceReturn(slot, name);
  return gApiPrograms[slot].errorCode;
}

// On a connection with one result set at a time, the other statements are read to their end
// first; false when that failed (the call then ends without a return line).
bool drainFor(uint16_t slot, int16_t handle) {
  SqlCursor* c = apiCursor(handle);
  if (!apiOneResultSet(c->conn)) return true;
  return apiFlushPendingResults(slot, static_cast<int16_t>(apiHeader(c)->hdbc)) == 0;
}

int16_t lockCode(uint16_t result) {
  switch (result) {
    case kSqlLocked: return 0;
    case kSqlLockChanged: return kApiLockChanged;
    case kSqlLockSeveral: return kApiLockSeveral;
    case kSqlLockGone: return kApiLockNoMatch;
    default: return static_cast<int16_t>(result);
  }
}

// The transaction functions on a connection handle.
template <class Body>
int16_t onTransaction(int16_t hdbc, const char* entry, const char* name, Body body) {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, entry, hdbc);
  body(slot, gApiHandles[hdbc].connection);
  apiTraceReturn(slot, name);
  return gApiPrograms[slot].errorCode;
}

template <void (*kEnd)(CmgConnection*)>
void endTransaction(uint16_t slot, int16_t hdbc, CmgConnection* conn, uint32_t drainFlag) {
  if (conn->transactionMode == 0) {
    apiSetError(slot, kMsgNoTransaction);
    return;
  }
  if ((conn->flags & drainFlag) != 0 && apiFlushPendingResults(slot, hdbc) != 0) return;
  kEnd(conn);
  apiTakeCmgError(slot);
}

}  // namespace

ZB_EXPORT int16_t ZBSETKEY(int16_t hstmt, int16_t column) noexcept {
  uint16_t slot = apiCheckColumn(hstmt, column);
  if (slot != 0 && apiIsCatalog(hstmt)) slot = apiCheckCursor(hstmt);
  if (slot == 0) return apiCurrentError();
  apiTrace(slot, "zbSetKey (%i, %i)", hstmt, column);
  apiCursor(hstmt)->columns[column - 1]->flags |= kSqlColKey;
  gApiHandles[hstmt].flags2 |= kApiKeysChosen;
  apiTraceReturn(slot, "zbSetKey");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBPUTCHAR(int16_t hstmt, int16_t column, const char* format, const char* text) noexcept {
  return putColumnValue(hstmt, column, {kValueChar, 0, format, text});
}
ZB_EXPORT int16_t ZBPUTBINARY(int16_t hstmt, int16_t column, const void* bytes, int32_t length) noexcept {
  return putColumnValue(hstmt, column, {kValueBytes, static_cast<uint32_t>(length < 0 ? 0 : length), nullptr, bytes});
}
ZB_EXPORT int16_t ZBPUTDECIMAL(int16_t hstmt, int16_t column, int16_t precision, int16_t scale,
                               const void* decimal) noexcept {
  return putColumnValue(hstmt, column,
                        {kValueDecimal, bcvMakePrecision(static_cast<uint16_t>(precision), static_cast<int8_t>(scale)),
                         nullptr, decimal});
}
ZB_EXPORT int16_t ZBPUTDOUBLE(int16_t hstmt, int16_t column, double value) noexcept {
  return putColumnValue(hstmt, column, {kValueDouble, 0, nullptr, &value});
}
ZB_EXPORT int16_t ZBPUTFLOAT(int16_t hstmt, int16_t column, float value) noexcept {
  return putColumnValue(hstmt, column, {kValueSingle, 0, nullptr, &value});
}
ZB_EXPORT int16_t ZBPUTINT(int16_t hstmt, int16_t column, int16_t value) noexcept {
  return putColumnValue(hstmt, column, {kValueShort, 0, nullptr, &value});
}
ZB_EXPORT int16_t ZBPUTLONG(int16_t hstmt, int16_t column, int32_t value) noexcept {
  return putColumnValue(hstmt, column, {kValueLong, 0, nullptr, &value});
}
ZB_EXPORT int16_t ZBPUTNULL(int16_t hstmt, int16_t column) noexcept {
  return putColumnValue(hstmt, column, {kValueLong, 0, nullptr, nullptr});
}

ZB_EXPORT int16_t ZBNEW(int16_t hstmt, int32_t record) noexcept {
  const uint16_t slot = beginChange(hstmt, "zbNew (%i, %li)", record);
  if (slot == 0) return apiCurrentError();
  if (!drainFor(slot, hstmt)) return gApiPrograms[slot].errorCode;
  SqlCursor* c = apiCursor(hstmt);
  SQLOPENSLOT(c);
  if (!apiTakeCmgError(slot)) {
    apiHeader(c)->currentRecord = static_cast<uint32_t>(record);
    gApiHandles[hstmt].flags2 |= kApiNewPending;
  }
  return endChange(slot, hstmt, "zbNew");
}

ZB_EXPORT int16_t ZBINSERT(int16_t hstmt, int32_t record) noexcept {
  const uint16_t slot = beginChange(hstmt, "zbInsert (%i, %li)", record);
  if (slot == 0) return apiCurrentError();
  SqlCursor* c = apiCursor(hstmt);
  SQLINSERTRECORD(c, static_cast<uint32_t>(record), 1);
  if (!apiTakeCmgError(slot)) {
    gApiHandles[hstmt].flags2 &= static_cast<uint8_t>(~kApiNewPending);
    apiHeader(c)->currentRecord = static_cast<uint32_t>(record);
  }
  return endChange(slot, hstmt, "zbInsert");
}

ZB_EXPORT int16_t ZBUPDATE(int16_t hstmt) noexcept {
  const uint16_t slot = beginChange(hstmt, "zbUpdate (%i)");
  if (slot == 0) return apiCurrentError();
  chooseKeys(hstmt);
  SqlCursor* c = apiCursor(hstmt);
  apiHeader(c)->modifiedCount = SQLUPDATERECORD(c);
  apiTakeCmgError(slot);
  return endChange(slot, hstmt, "zbUpdate");
}

ZB_EXPORT int16_t ZBDELETE(int16_t hstmt) noexcept {
  const uint16_t slot = beginChange(hstmt, "zbDelete (%i)");
  if (slot == 0) return apiCurrentError();
  if (!drainFor(slot, hstmt)) return gApiPrograms[slot].errorCode;
  chooseKeys(hstmt);
  ApiHandle& h = gApiHandles[hstmt];
  SqlCursor* c = apiCursor(hstmt);
  ApiStmtHeader* header = apiHeader(c);
  // A new record not yet inserted is only dropped.
  if ((h.flags2 & kApiNewPending) == 0) {
    header->modifiedCount = SQLDELETERECORD(c);
    if (apiTakeCmgError(slot)) {
      apiTraceReturn(slot, "zbDelete");
      return gApiPrograms[slot].errorCode;
    }
  }
  if (header->currentRecord > 0) --header->currentRecord;
  h.flags2 = static_cast<uint8_t>((h.flags2 & ~kApiNewPending) | kApiJustDeleted);
  apiTraceReturn(slot, "zbDelete");
  return gApiPrograms[slot].errorCode;
}

ZB_EXPORT int16_t ZBLOCKREC(int16_t hstmt) noexcept {
  const uint16_t slot = beginChange(hstmt, "zbLockRec (%i)");
  if (slot == 0) return apiCurrentError();
  chooseKeys(hstmt);
  if (!drainFor(slot, hstmt)) return gApiPrograms[slot].errorCode;
  const uint16_t result = SQLLOCKRECORD(apiCursor(hstmt), 1);
  if (!apiTakeCmgError(slot)) {
    if (const int16_t code = lockCode(result); code != 0) apiSetError(slot, code, "");
  }
  return endChange(slot, hstmt, "zbLockRec");
}

ZB_EXPORT int16_t ZBBEGINTRAN(int16_t hdbc) noexcept {
  return onTransaction(hdbc, "zbBeginTran (%i)", "zbBeginTran", [](uint16_t slot, CmgConnection* conn) {
    if (conn->transactionMode != 0) {
      apiSetError(slot, kMsgTransactionOpen);
      return;
    }
    CMGSTARTTRANSACTION(conn, kTransAutomatic);
    if (apiTakeCmgError(slot) || conn->transactionMode != kTransDeferred) return;
    // The batch holds the cursors' row changes; the statements run meanwhile go into the driver's
    // transaction, so that the rollback undoes them too and the commit writes them with the batch.
    CMGSTARTTRANSACTION(conn, kTransDriver);
    if (!apiTakeCmgError(slot)) conn->transactionMode = kTransDeferred;
  });
}

ZB_EXPORT int16_t ZBCOMMIT(int16_t hdbc) noexcept {
  return onTransaction(hdbc, "zbCommit (%i)", "zbCommit", [hdbc](uint16_t slot, CmgConnection* conn) {
    endTransaction<&CMGCOMMIT>(slot, hdbc, conn, kConnDrainDialect);
  });
}

ZB_EXPORT int16_t ZBROLLBACK(int16_t hdbc) noexcept {
  return onTransaction(hdbc, "zbRollback (%i)", "zbRollback", [hdbc](uint16_t slot, CmgConnection* conn) {
    endTransaction<&CMGROLLBACK>(slot, hdbc, conn, kConnDrainOthers);
  });
}
