// CMGCOLUMNS: the columns of a table with their types, one per call. Database and file sources
// with a column catalog are read through DBCOLUMNS, their value types taken from the driver's
// type list; text and spreadsheet sources describe the result of "SELECT * FROM" the table.
#include <cstring>

#include "platform/kernel/memory.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_rows.h"
#include "zmutl01/foundation/utl_global.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

// Lists a table's columns one per call, keeping its place in the context's iteration slot. The
// first call finds the slot empty, connects if needed and opens a catalog statement or a prepared
// query; later calls take the next column from it. The end or a failure drops the statement, frees
// the state, empties the slot and returns an empty name, so a caller should go on until the name
// is empty. CMGFROMCLAUSE stands apart: it prepares a query of its own to get the driver's form of
// a FROM text.
constexpr int kMaxTypes = 100;
constexpr uint16_t kCatalogNameCapacity = 32;
// Leaves out the terminator: a name of 79 characters is ended at index 79, so the caller's buffer
// needs 80 bytes.
constexpr uint16_t kDescribeNameCapacity = 79;
constexpr uint16_t kPartSize = 80;
// The one value type whose length comes from the type list instead of the catalog row.
constexpr uint16_t kValueDateTime = 8;

// Maps a driver's native type number to the value type reported to the caller.
struct TypeEntry {
  uint16_t native;
  uint16_t valueType;
  int32_t length;
};

// In the context's iteration slot while the list is read.
struct ColumnIteration {
  // Owned by the iteration and dropped in endIteration, also when opening it failed halfway.
  DrvStatement* stmt;
  uint16_t mode;  // 0 reading the catalog, else the next result column to describe
  uint16_t typeCount;
  TypeEntry types[kMaxTypes];
};

bool textLike(const CmgConnection* conn) {
  return conn->dialect == kDialectText || conn->dialect == kDialectXls;
}

// Reads one numeric column. T must be as wide as the column's data, and the value starts at zero
// in case the driver writes nothing.
template <class T>
T numberColumn(DrvStatement* s, uint16_t column) {
  T value{};
  int32_t length = sizeof value;
  DBGETDATA(s, column, &value, &length);
  return value;
}

// Reads the driver's type list into the state. False with the error recorded.
bool readTypes(CmgConnection* conn, ColumnIteration* it) {
  DrvStatement* s = nullptr;
  int16_t status = DBGETTYPEINFO(conn->driver, 0, &s);
  if (cmgFailed(status)) {
    // The error is recorded before the statement is dropped, as the call takes the statement too.
    cmgDriverFailed(conn->manager, conn->driver, s, status);
    if (s != nullptr) DBENDSTMT(s, kEndStmtDrop);
    return false;
  }
  int32_t fetched = 0;
  // The count is tested first, so a full table fetches nothing more. Native types beyond the first
  // 100 entries get value type 0 later.
  while (it->typeCount < kMaxTypes && DBFETCH(s, kFetchNext, 1, 0, &fetched) == kDrvOk) {
    char name[kPartSize];
    int32_t length = kPartSize;
    DBGETDATA(s, 1, name, &length);
    TypeEntry& t = it->types[it->typeCount++];
    t.native = numberColumn<uint16_t>(s, 2);
    t.length = numberColumn<int32_t>(s, 3);
    t.valueType = numberColumn<uint16_t>(s, 4);
  }
  DBENDSTMT(s, kEndStmtDrop);
  return true;
}

// Opens the source's column catalog of the table. False with the error recorded.
bool openCatalog(CmgConnection* conn, const char* table, ColumnIteration* it) {
  CmgContext* ctx = conn->manager;
  // The type list is read and its statement dropped before the catalog statement is opened.
  if (!readTypes(conn, it)) return false;
  char database[kPartSize], owner[kPartSize], name[kPartSize];
  uint16_t flags = 0;
  const char* text = table;
  if (CMGTABLENAMEPARSE(conn, &text, database, owner, name, &flags, nullptr) != 0) return false;
  // File sources skip the switch of database. For the others an empty database part is passed as
  // null.
  if ((conn->flags & kConnFileSource) == 0) {
    const int16_t status = DBCONTEXT(conn->driver, database[0] != '\0' ? database : nullptr,
                                     kDrvTerminated, 0, kCtxSetDatabase);
    // -101: the driver cannot switch databases (no DBCONTEXT); its current one is read.
    if (cmgFailed(status) && status != kDrvNotSupported) {
      cmgDriverFailed(ctx, conn->driver, nullptr, status);
      return false;
    }
  }
  const int16_t status = DBCOLUMNS(conn->driver, owner, kDrvTerminated, name, kDrvTerminated,
                                   nullptr, 0, nullptr, 0, &it->stmt);
  if (cmgFailed(status)) {
    // The statement stays in the state; the caller's endIteration drops it.
    cmgDriverFailed(ctx, conn->driver, it->stmt, status);
    return false;
  }
  it->mode = 0;
  return true;
}

bool openQuery(CmgConnection* conn, const char* table, ColumnIteration* it) {
  CmgContext* ctx = conn->manager;
  const size_t n = std::strlen(table);
  // The text needs 14 characters for "SELECT * FROM ", n for the table and 1 for the terminator,
  // so n + 16 leaves one byte to spare.
  char* sql = static_cast<char*>(MEMALLOC(ctx->pool, static_cast<uint32_t>(n + 16)));
  if (sql == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return false;
  }
  std::strcpy(sql, "SELECT * FROM ");
  std::strcat(sql, table);
  // The query is only prepared, not executed here: its result columns are described and no rows
  // are fetched.
  const int16_t status = DBPREPARE(conn->driver, sql, kDrvTerminated, &it->stmt);
  MEMFREE(ctx->pool, sql);
  if (cmgFailed(status)) {
    cmgDriverFailed(ctx, conn->driver, it->stmt, status);
    return false;
  }
  // Result columns are numbered from 1, which also keeps the mode apart from 0, the catalog.
  it->mode = 1;
  return true;
}

// Where one column's description goes. No pointer is null, because CMGCOLUMNS puts its own locals
// in place of those the caller left out.
struct Outputs {
  char* name;
  uint16_t* valueType;
  int32_t* length;
  uint16_t* nativeType;
  int32_t* precision;
  int16_t* nullable;
};

// The next catalog row: 1 a column, 0 the end, -1 a failure (recorded).
int nextCatalogColumn(CmgConnection* conn, ColumnIteration* it, const Outputs& o) {
  if (const int got = cmgFetchNext(conn, it->stmt); got != 1) return got;
  cmgTextColumn(it->stmt, 3, o.name, kCatalogNameCapacity);
  *o.nativeType = numberColumn<uint16_t>(it->stmt, 4);
  // The length comes in two parts: this column holds the low 16 bits and the low byte of the scale
  // column the bits above. For example, 34464 with a scale of 1 gives 65536 + 34464 = 100000.
  const auto low = numberColumn<uint16_t>(it->stmt, 5);
  // The scale is a 16-bit column: a narrower buffer would be written past by the driver.
  const auto high = static_cast<uint8_t>(numberColumn<uint16_t>(it->stmt, 6));
  *o.length = *o.precision = static_cast<int32_t>(low | (uint32_t{high} << 16));
  *o.nullable = numberColumn<int16_t>(it->stmt, 8);
  *o.valueType = 0;
  // The first entry with the same native type wins; without a match the value type stays 0.
  for (int i = 0; i < it->typeCount; ++i) {
    if (it->types[i].native != *o.nativeType) continue;
    *o.valueType = it->types[i].valueType;
    // Only the length is replaced; the precision keeps the figure from the catalog.
    if (*o.valueType == kValueDateTime) *o.length = it->types[i].length;
    break;
  }
  return 1;
}

int nextResultColumn(CmgConnection* conn, ColumnIteration* it, const Outputs& o) {
  // Goes in as the room for the name and comes back as the name's length.
  uint16_t nameLength = kDescribeNameCapacity;
  const int16_t status = DBDESCRIBECOL(it->stmt, it->mode, o.name, &nameLength, o.nativeType,
                                       o.precision, o.valueType, o.length, o.nullable);
  // Asking for a column past the last one is how the end is found, so it is not recorded as an
  // error.
  if (status == kDrvBadColumn) return 0;
  if (cmgFailed(status)) {
    cmgDriverFailed(conn->manager, conn->driver, it->stmt, status);
    return -1;
  }
  // The reported length is held to the capacity: with 100 reported, the terminator still goes to
  // index 79.
  o.name[nameLength < kDescribeNameCapacity ? nameLength : kDescribeNameCapacity] = '\0';
  ++it->mode;
  return 1;
}

// The statement is dropped before the state that holds its pointer is freed. Clearing the slot
// makes the next call start a new listing.
void endIteration(CmgContext* ctx, ColumnIteration* it, char* name) {
  if (it != nullptr) {
    if (it->stmt != nullptr) DBENDSTMT(it->stmt, kEndStmtDrop);
    MEMFREE(ctx->pool, it);
  }
  ctx->iteration = nullptr;
  name[0] = '\0';
}

}  // namespace

// The table name counts only on the call that starts a listing; later calls continue with the
// stored statement. An empty name means the end or a failure, and the recorded error tells them
// apart.
ZB_EXPORT void CMGCOLUMNS(CmgConnection* conn, const char* table, char* name,
                          uint16_t* valueType, int32_t* length, uint16_t* nativeType,
                          int32_t* precision, int16_t* nullable) noexcept {
  if (name == nullptr) return;
  // Set before the other checks, so that every early return reads as the end.
  name[0] = '\0';
  if (conn == nullptr || conn->manager == nullptr) return;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  auto* it = static_cast<ColumnIteration*>(ctx->iteration);
  if (it == nullptr) {
    // The driver pointer is tested again afterwards, so a logon that gave no connection ends the
    // call.
    if (conn->driver == nullptr) CMGCONNECT(conn, nullptr, kLogonDialogs);
    if (conn->driver == nullptr) return;
    // The zeroed memory matters: the type count must start at 0 and the statement at null for
    // endIteration.
    it = static_cast<ColumnIteration*>(MEMALLOCZ(ctx->pool, sizeof(ColumnIteration)));
    if (it == nullptr) {
      cmgSetError(ctx, kCmgErrNoMemory, nullptr);
      return;
    }
    ctx->iteration = it;
    const char* t = table != nullptr ? table : "";
    if (!(textLike(conn) ? openQuery(conn, t, it) : openCatalog(conn, t, it)))
      return endIteration(ctx, it, name);
  }
  // Stand in for outputs the caller passed as null.
  uint16_t vt = 0, nt = 0;
  int32_t len = 0, prec = 0;
  int16_t nul = 0;
  const Outputs o{name, valueType != nullptr ? valueType : &vt, length != nullptr ? length : &len,
                  nativeType != nullptr ? nativeType : &nt,
                  precision != nullptr ? precision : &prec, nullable != nullptr ? nullable : &nul};
  const int got = it->mode == 0 ? nextCatalogColumn(conn, it, o) : nextResultColumn(conn, it, o);
  if (got != 1) endIteration(ctx, it, name);
}

// The text must come from the given pool, because a longer clause replaces it with a new block and
// frees the old one. The caller must therefore use *text again after the call and not a saved
// pointer.
ZB_EXPORT void CMGFROMCLAUSE(CmgConnection* conn, MemPool pool, char** text,
                             uint32_t capacity) noexcept {
  if (conn == nullptr || conn->manager == nullptr || text == nullptr || *text == nullptr) return;
  CMGCLEARERROR(conn->manager);
  // Unlike CMGCOLUMNS, this does not connect: without an open driver the text stays as it is.
  if (!textLike(conn) || conn->driver == nullptr) return;
  const size_t n = std::strlen(*text);
  char* sql = static_cast<char*>(MEMALLOC(pool, static_cast<uint32_t>(n + 15 + 100)));
  if (sql == nullptr) return;
  std::strcpy(sql, "SELECT * FROM ");
  std::strcat(sql, *text);
  DrvStatement* stmt = nullptr;
  const int16_t status = DBPREPARE(conn->driver, sql, kDrvTerminated, &stmt);
  MEMFREE(pool, sql);
  // A text the driver cannot prepare is left unchanged and no error is recorded here.
  if (cmgFailed(status)) {
    if (stmt != nullptr) DBENDSTMT(stmt, kEndStmtDrop);
    return;
  }
  char* from = nullptr;
  // The record carries the address of from, through which the driver hands back its string; from
  // stays null if it gives none.
  DrvFromClauseRecord record{0, &from};
  DBSETOPTION(conn->driver, stmt, kOptFromClause, reinterpret_cast<DrvOptionValue>(&record));
  if (from != nullptr) {
    // The caller's buffer holds capacity bytes, its terminator included.
    if (std::strlen(from) + 1 > capacity) {
      // The old text is freed only once the copy exists, so running out of memory leaves the
      // caller with the old one.
      if (char* copy = MEMALLOCSTR(pool, from); copy != nullptr) {
        MEMFREE(pool, *text);
        *text = copy;
      }
    } else {
      std::strcpy(*text, from);
    }
    // The driver's string is a locked global block that is released here, after its text has been
    // copied.
    utlFreeLockedGlobal(from);
  }
  DBENDSTMT(stmt, kEndStmtDrop);
}
