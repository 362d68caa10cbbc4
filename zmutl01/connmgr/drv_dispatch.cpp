// The DB exports of ZMUTL01: forwarders that take the manager's handle records, call the bound
// entry of the connection's driver with the driver's own handles, and return the driver's result.
// An empty slot answers -101 without a call (a statement maker then also hands out no statement);
// a null record answers -6. Forwarders record no error: the caller decides what a result means.
#include "platform/kernel/types.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

// Passes database calls on to the functions of the connection's driver, largely through three
// templates: for calls on a connection, for calls on a statement and for calls that make a
// statement. A template gets the driver entry as a compile-time argument, checks the handle before
// the entry, and puts the driver's own handle first in the call. Statement records begin in
// makeStatement, which takes them from the manager's pool, and end in DBENDSTMT, which returns
// them there. When a driver lacks either prepare or immediate execution, the prepare and execute
// calls make do with the other.
bool usable(const DrvHandle* h) { return h != nullptr && h->driverConnection != 0; }
// The check follows the statement to its connection, so a statement whose connection has no driver
// handle counts as unusable too.
bool usable(const DrvStatement* s) { return s != nullptr && usable(s->handle); }

// Member points to a slot of DrvEntryTable, and the slot's own type fixes the arguments. A handle
// that has not connected yet has no driver connection and gets the same answer as a null one.
template <auto Member, class... Args>
int16_t onConnection(DrvHandle* h, Args... args) {
  if (!usable(h)) return kDrvNullHandle;
  auto* fn = h->entries.*Member;
  return fn == nullptr ? kDrvNotSupported : fn(h->driverConnection, args...);
}

// The driver receives its own statement handle here, not the connection's.
template <auto Member, class... Args>
int16_t onStatement(DrvStatement* s, Args... args) {
  if (!usable(s)) return kDrvNullHandle;
  auto* fn = s->handle->entries.*Member;
  return fn == nullptr ? kDrvNotSupported : fn(s->driverStatement, args...);
}

// Statement makers: a DrvStatement record receives the driver's statement handle and is handed
// out only when the driver made a statement.
template <auto Member, class... Args>
int16_t makeStatement(DrvHandle* h, DrvStatement** out, Args... args) {
  // Cleared before anything can fail, so that the caller cannot take an old pointer for a new
  // statement.
  if (out != nullptr) *out = nullptr;
  if (!usable(h) || out == nullptr) return kDrvNullHandle;
  auto* fn = h->entries.*Member;
  // Tested before the allocation, so this way out has nothing to free.
  if (fn == nullptr) return kDrvNotSupported;
  auto* rec = static_cast<DrvStatement*>(MEMALLOCZ(h->manager->pool, sizeof(DrvStatement)));
  if (rec == nullptr) return kDrvNoMemory;
  // The place for the new statement handle goes last, after the caller's arguments.
  const int16_t result = fn(h->driverConnection, args..., &rec->driverStatement);
  // The handle decides, not the result: a driver that reports a failure but made a statement still
  // hands it out, and the caller must end it. A success without a handle leaves *out null.
  if (rec->driverStatement != 0) {
    rec->handle = h;
    *out = rec;
  } else {
    MEMFREE(h->manager->pool, rec);
  }
  return result;
}

// A null statement becomes 0, so the error and option calls can be made for the connection alone.
DrvStmtHandle driverStatementOf(const DrvStatement* s) {
  return s != nullptr ? s->driverStatement : 0;
}

}  // namespace

// The answer is a value, not a status: 0 also stands for an unusable handle or an empty slot.
ZB_EXPORT uint32_t DBGETCAPABILITY(DrvHandle* h, uint16_t cls, uint32_t item) noexcept {
  if (!usable(h) || h->entries.getCapability == nullptr) return 0;
  return h->entries.getCapability(h->driverConnection, cls, item);
}

// The statement pointer moves ahead of the driver's arguments, because makeStatement takes those
// as its variable tail.
ZB_EXPORT int16_t DBGETTYPEINFO(DrvHandle* h, int16_t type, DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::getTypeInfo>(h, stmt, type);
}

ZB_EXPORT int16_t DBCONTEXT(DrvHandle* h, const char* text, int16_t length, uint16_t reserved,
                            uint16_t operation) noexcept {
  return onConnection<&DrvEntryTable::context>(h, text, length, reserved, operation);
}

ZB_EXPORT int16_t DBGETINFO(DrvHandle* h, uint16_t item, char* buffer,
                            uint16_t* length) noexcept {
  return onConnection<&DrvEntryTable::getInfo>(h, item, buffer, length);
}

ZB_EXPORT int16_t DBPREPARE(DrvHandle* h, const char* sql, int16_t length,
                            DrvStatement** stmt) noexcept {
  // A driver without a prepare step executes statements when it makes them.
  if (usable(h) && h->entries.prepare == nullptr)
    return makeStatement<&DrvEntryTable::execImmediate>(h, stmt, sql, length);
  // An unusable handle also comes here, for makeStatement to clear *stmt and answer -6.
  return makeStatement<&DrvEntryTable::prepare>(h, stmt, sql, length);
}

ZB_EXPORT int16_t DBSETPARAM(DrvStatement* s, uint16_t word, uint16_t param,
                             uint16_t valueType, uint16_t nativeType, int32_t precision,
                             int32_t scaleWidth, const void* value, int16_t length) noexcept {
  return onStatement<&DrvEntryTable::setParam>(s, word, param, valueType, nativeType, precision,
                                               scaleWidth, value, length);
}

// Lets a caller use DBPREPARE and then DBEXECUTE with either kind of driver. Where there is no
// prepare step, a failure of the run was already in the result of DBPREPARE.
ZB_EXPORT int16_t DBEXECUTE(DrvStatement* s) noexcept {
  // Without a prepare step the statement ran when it was made.
  if (usable(s) && s->handle->entries.prepare == nullptr) return kDrvOk;
  return onStatement<&DrvEntryTable::execute>(s);
}

ZB_EXPORT int16_t DBEXECIMMEDIATE(DrvHandle* h, const char* sql, int16_t length,
                                  DrvStatement** stmt) noexcept {
  // An unusable handle takes this branch so that its entries are not read.
  if (!usable(h) || h->entries.execImmediate != nullptr)
    return makeStatement<&DrvEntryTable::execImmediate>(h, stmt, sql, length);
  const int16_t prepared = makeStatement<&DrvEntryTable::prepare>(h, stmt, sql, length);
  // A warning does not stop the run, and the result of DBEXECUTE then replaces it.
  if (prepared != kDrvOk && prepared != kDrvWarning) return prepared;
  // If the run fails, the statement stays with the caller, who must still end it. A prepare that
  // made no statement leaves *stmt null, which gives -6 here.
  return DBEXECUTE(stmt != nullptr ? *stmt : nullptr);
}

ZB_EXPORT int16_t DBNATIVESQL(DrvStatement* s, char* buffer, uint16_t* length) noexcept {
  return onStatement<&DrvEntryTable::nativeSql>(s, buffer, length);
}

ZB_EXPORT int16_t DBNUMCOLS(DrvStatement* s) noexcept {
  return onStatement<&DrvEntryTable::numCols>(s);
}

ZB_EXPORT int16_t DBDESCRIBECOL(DrvStatement* s, uint16_t column, char* name,
                                uint16_t* nameLength, uint16_t* nativeType, int32_t* precision,
                                uint16_t* valueType, int32_t* displaySize,
                                int16_t* nullable) noexcept {
  return onStatement<&DrvEntryTable::describeCol>(s, column, name, nameLength, nativeType,
                                                  precision, valueType, displaySize, nullable);
}

ZB_EXPORT int16_t DBBINDCOL(DrvStatement* s, uint16_t column, uint16_t word1, void* buffer,
                            int32_t* length, uint16_t word2) noexcept {
  return onStatement<&DrvEntryTable::bindCol>(s, column, word1, buffer, length, word2);
}

// The end of the rows comes back as the driver's own status, which cmgFetchNext tells apart from a
// failure.
ZB_EXPORT int16_t DBFETCH(DrvStatement* s, uint16_t orientation, int32_t rowCount, int32_t row,
                          int32_t* fetched) noexcept {
  return onStatement<&DrvEntryTable::fetch>(s, orientation, rowCount, row, fetched);
}

// As cmgTextColumn uses it, length carries the buffer size in and the text length out.
ZB_EXPORT int16_t DBGETDATA(DrvStatement* s, uint16_t column, void* buffer,
                            int32_t* length) noexcept {
  return onStatement<&DrvEntryTable::getData>(s, column, buffer, length);
}

// Written out by hand because onStatement returns 16 bits: a count of 70000 would come back as
// 4464. Negative statuses share the result with the count.
ZB_EXPORT int32_t DBCOUNT(DrvStatement* s) noexcept {
  if (!usable(s)) return kDrvNullHandle;
  auto* fn = s->handle->entries.count;
  return fn == nullptr ? kDrvNotSupported : fn(s->driverStatement);
}

ZB_EXPORT int16_t DBENDSTMT(DrvStatement* s, uint16_t option) noexcept {
  // Only null is refused here, since a statement on an unusable connection must still have its
  // record freed.
  if (s == nullptr) return kDrvNullHandle;
  const int16_t result = onStatement<&DrvEntryTable::endStmt>(s, option);
  // The record goes whatever the driver answered.
  if (s->handle != nullptr && s->handle->manager != nullptr) {
    // The pool is read before the record is cleared, as it is reached through the record's handle.
    // For the same reason statements must be ended before DBCLOSE, which frees that handle.
    MemPool pool = s->handle->manager->pool;
    *s = DrvStatement{};
    MEMFREE(pool, s);
  }
  return result;
}

ZB_EXPORT int16_t DBTRANSACT(DrvHandle* h, uint16_t operation) noexcept {
  return onConnection<&DrvEntryTable::transact>(h, operation);
}

ZB_EXPORT int16_t DBDATABASES(DrvHandle* h, DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::databases>(h, stmt);
}

ZB_EXPORT int16_t DBTABLES(DrvHandle* h, const char* t1, int16_t l1, const char* t2, int16_t l2,
                           const char* types, int16_t typesLength,
                           DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::tables>(h, stmt, t1, l1, t2, l2, types, typesLength);
}

ZB_EXPORT int16_t DBCOLUMNS(DrvHandle* h, const char* owner, int16_t ownerLength,
                            const char* table, int16_t tableLength, const char* t3, int16_t l3,
                            const char* t4, int16_t l4, DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::columns>(h, stmt, owner, ownerLength, table,
                                                tableLength, t3, l3, t4, l4);
}

ZB_EXPORT int16_t DBINDEXES(DrvHandle* h, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                            uint16_t e, uint16_t f, uint16_t g, uint16_t i, uint16_t j,
                            uint16_t k, DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::indexes>(h, stmt, a, b, c, d, e, f, g, i, j, k);
}

ZB_EXPORT int16_t DBPRIMARYKEYS(DrvHandle* h, uint16_t a, uint16_t b, uint16_t c, uint16_t d,
                                uint16_t e, uint16_t f, DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::primaryKeys>(h, stmt, a, b, c, d, e, f);
}

// After a failed connect this answers -6, as there is no driver connection; takeResult reads that
// error from the connect block instead.
ZB_EXPORT int16_t DBERROR(DrvHandle* h, DrvStatement* s, int16_t* kind, int32_t* native,
                          char* buffer, uint16_t* length) noexcept {
  return onConnection<&DrvEntryTable::error>(h, driverStatementOf(s), kind, native, buffer,
                                             length);
}

// With a null statement the driver gets 0 in its place, as when CMGDLGCLEAROPTIONS clears the
// options of a connection.
ZB_EXPORT int16_t DBSETOPTION(DrvHandle* h, DrvStatement* s, uint16_t option,
                              DrvOptionValue value) noexcept {
  return onConnection<&DrvEntryTable::setOption>(h, driverStatementOf(s), option, value);
}

// The answer is not written when the handle is unusable or the slot is empty, so the status must
// be checked first.
ZB_EXPORT int16_t DBGETOPTION(DrvHandle* h, DrvStatement* s, uint16_t option,
                              int32_t* answer) noexcept {
  return onConnection<&DrvEntryTable::getOption>(h, driverStatementOf(s), option, answer);
}

// If the driver makes a statement for the lock, the caller has to end it; with a null stmt the
// driver is not called.
ZB_EXPORT int16_t DBLOCK(DrvHandle* h, const char* t1, const char* t2, const char* t3,
                         DrvStatement** stmt) noexcept {
  return makeStatement<&DrvEntryTable::lock>(h, stmt, t1, t2, t3);
}
