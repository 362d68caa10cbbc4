// Catalog pseudo-statements (see api_catalog.h). The manager writes each entry into buffers of
// its own size; the catalog's values are fixed-size, so every text is copied in cut to fit.
#include "zblink/api/api_catalog.h"

#include <cstring>
#include <span>

#include "zblink/api/api_error.h"
#include "zblink/api/api_messages.h"
#include "zblink/api/api_statement.h"
#include "zblink/include/zblink.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/include/zb_bcv.h"

namespace {

// Presents the connection manager's lists of sources, tables and columns as rows read through a
// statement handle. An exported call allocates a handle and a catalog of column buffers; each
// later fetch overwrites those buffers with the next entry, and the value call copies one of them
// out. The manager keeps a single walk position per program, so the program's listOwner records
// which handle it belongs to, and making or first fetching another catalog takes it over. Table
// and column lists start from arguments that the exported call stored in the catalog, so these
// must be in place before the first fetch.
constexpr uint16_t kCatalogSources = 1;
constexpr uint16_t kCatalogTables = 2;
constexpr uint16_t kCatalogColumns = 3;
constexpr uint16_t kListConnections = 4;  // zbSources: the open connections, not the configured sources
constexpr uint16_t kItemOwner = 7;
constexpr uint16_t kItemExtensions = 14;
constexpr size_t kManagerText = 512;      // room for any text the manager writes

// Width is the size in bytes of the value buffer. For text it includes the terminator, so the
// "T"/"F" columns are 2 wide and a 129-wide name holds 128 characters.
struct ColumnSpec {
  const char* name;
  uint16_t type;
  int32_t width;
};

constexpr ColumnSpec kSourceColumns[] = {
    {"Source", kValueChar, 33}, {"Auto Logon", kValueChar, 2}, {"Table/File", kValueChar, 2},
    {"Extension", kValueChar, 4}, {"HDBC", kValueShort, 2}};
constexpr ColumnSpec kTableColumns[] = {
    {"User", kValueChar, 129}, {"Table", kValueChar, 129}, {"Type", kValueShort, 2}};
// These seven fill ApiCatalog::columns exactly. allocCatalog does not check the count, so an
// eighth needs a larger kApiCatalogMaxColumns.
constexpr ColumnSpec kColumnColumns[] = {
    {"Column", kValueChar, 129}, {"Type", kValueShort, 2},   {"DBType", kValueShort, 2},
    {"Width", kValueLong, 4},    {"Attr1", kValueShort, 2},  {"Attr2", kValueShort, 2},
    {"Nullable", kValueChar, 2}};

// Column indexes.
enum : uint16_t { kSource = 0, kAutoLogon, kTableFile, kExtension, kHdbc };
// Each index enum must keep the order of its ColumnSpec table, because values are stored and read
// by position.
enum : uint16_t { kUser = 0, kTable, kTableType };
enum : uint16_t { kColumn = 0, kColType, kDbType, kWidth, kAttr1, kAttr2, kNullable };

ApiCatalog* catalogOf(int16_t handle) { return static_cast<ApiCatalog*>(gApiHandles[handle].cursor); }

void setText(ApiCatalog* c, uint16_t column, const char* text) {
  ApiCatalogColumn& col = c->columns[column];
  utlStrCopyN(col.value, text != nullptr ? text : "", static_cast<uint16_t>(col.width));
}

// T must be as wide as the column: int16_t for the 2-byte kValueShort, int32_t for the 4-byte
// kValueLong. apiCatalogValue later copies out the column's full width.
template <class T>
void setNumber(ApiCatalog* c, uint16_t column, T value) {
  std::memcpy(c->columns[column].value, &value, sizeof value);
}

void freeCatalog(MemPool pool, ApiCatalog* c) {
  for (uint16_t i = 0; i < c->columnCount; ++i) {
    MEMFREE(pool, c->columns[i].name);
    MEMFREE(pool, c->columns[i].value);
  }
  MEMFREE(pool, c->tableName);
  MEMFREE(pool, c);
}

ApiCatalog* allocCatalog(MemPool pool, uint16_t kind, uint16_t argument, std::span<const ColumnSpec> specs) {
  auto* c = static_cast<ApiCatalog*>(MEMALLOCZ(pool, sizeof(ApiCatalog)));
  if (c == nullptr) return nullptr;
  c->kind = kind;
  c->argument = argument;
  c->lastLength = -1;
  for (const ColumnSpec& spec : specs) {
    // The column is counted before its buffers are allocated, so when only one of the two
    // succeeds, freeCatalog still reaches it.
    ApiCatalogColumn& col = c->columns[c->columnCount++];
    col.type = spec.type;
    col.width = spec.width;
    col.name = MEMALLOCSTR(pool, spec.name);
    col.value = static_cast<char*>(MEMALLOCZ(pool, static_cast<uint32_t>(spec.width)));
    if (col.name == nullptr || col.value == nullptr) {
      freeCatalog(pool, c);
      return nullptr;
    }
  }
  return c;
}

// A catalog handle on the connection (null for sources), its result made and the manager's list
// walk reset; 0 with the error recorded.
int16_t makeCatalog(uint16_t slot, uint16_t kind, uint16_t argument, CmgConnection* conn,
                    std::span<const ColumnSpec> specs, ApiCatalog** made) {
  const int16_t handle = apiAllocHandle(slot, kApiStatement);
  if (handle == 0) {
    apiSetError(slot, kMsgHandleTableFull);
    return 0;
  }
  ApiCatalog* c = allocCatalog(gApiPrograms[slot].pool, kind, argument, specs);
  if (c == nullptr) {
    // The handle was taken first, so it has to be given back here or its table entry would stay
    // occupied.
    apiFreeHandle(handle);
    apiSetError(slot, kApiNoMemory);
    return 0;
  }
  ApiHandle& h = gApiHandles[handle];
  h.flags |= kApiCatalog | kApiNoCurrent | kApiNotFetched;
  h.connection = conn;
  h.cursor = c;
  // Dropping the old position makes the first fetch start at the head of the list. Any catalog
  // that was in mid-walk loses its place and ends at its next fetch.
  gApiPrograms[slot].manager->iteration = nullptr;
  gApiPrograms[slot].listOwner = handle;
  *made = c;
  return handle;
}

// Starts at 1 because 0 means that no handle was found. Entries of other programs are passed over
// even if they carry the same connection.
int16_t lowestHandleOf(uint16_t slot, const CmgConnection* conn) {
  for (int16_t h = 1; h < static_cast<int16_t>(kApiHandleCount); ++h) {
    const ApiHandle& e = gApiHandles[h];
    if ((e.flags & kApiValid) != 0 && e.program == slot && e.connection == conn) return h;
  }
  return 0;
}

int16_t fetchSource(uint16_t slot, ApiCatalog* c) {
  CmgContext* ctx = gApiPrograms[slot].manager;
  // The buffers keep the previous entry's values. Without this, a source after a file source would
  // inherit its extension and be reported as a file too.
  setText(c, kExtension, "");
  char name[kManagerText] = {};
  CmgConnection* conn = nullptr;
  // Kinds 0 to 3 list configured sources and go to the manager unchanged; from 4 up the low two
  // bits select among open connections, so 5 is passed as 1.
  if (c->argument < kListConnections) {
    CMGNAMES(ctx, c->argument & 3, name);
    if (apiTakeCmgError(slot)) return gApiPrograms[slot].errorCode;
    if (name[0] != '\0') conn = CMGCONFROMSTRING(ctx, 1, name);
  } else {
    conn = CMGCONNECTIONS(ctx, c->argument & 3);
    if (apiTakeCmgError(slot)) return gApiPrograms[slot].errorCode;
    if (conn != nullptr && conn->sourceName != nullptr) utlStrCopyN(name, conn->sourceName, sizeof name);
  }
  setText(c, kSource, name);
  if (name[0] == '\0') return kApiNoRecord;
  setNumber<int16_t>(c, kHdbc, conn != nullptr ? lowestHandleOf(slot, conn) : 0);
  if (conn != nullptr && (conn->flags & kConnKeptFile) != 0) {
    char extensions[kManagerText] = {};
    CMGGETINFO(conn, kItemExtensions, extensions);
    setText(c, kExtension, extensions);
  }
  // A non-empty extension is what marks a file source, so this must follow the extension lookup.
  // The two flags are always opposites.
  const bool file = c->columns[kExtension].value[0] != '\0';
  setText(c, kAutoLogon, file ? "T" : "F");
  setText(c, kTableFile, file ? "F" : "T");
  return 0;
}

int16_t fetchTable(uint16_t slot, int16_t handle, ApiCatalog* c) {
  uint16_t kind = c->argument;
  // The User and Table buffers work in both directions: the first call reads the owner and pattern
  // left by ZBTABLES, and the manager then writes the entry over them. Likewise kind goes in as
  // the requested kind and comes back as the entry's type.
  CMGLISTBOXNAMES(gApiPrograms[slot].manager, gApiHandles[handle].connection, c->columns[kUser].value,
                  c->columns[kTable].value, &kind);
  if (apiTakeCmgError(slot)) return gApiPrograms[slot].errorCode;
  setNumber<int16_t>(c, kTableType, static_cast<int16_t>(kind));
  return c->columns[kUser].value[0] == '\0' ? kApiNoRecord : 0;
}

int16_t fetchColumn(uint16_t slot, int16_t handle, ApiCatalog* c) {
  uint16_t type = 0;
  uint16_t nativeType = 0;
  int32_t length = 0;
  int32_t precision = 0;
  int16_t nullable = 0;
  char name[kManagerText] = {};
  CMGCOLUMNS(gApiHandles[handle].connection, c->tableName, name, &type, &length, &nativeType,
             &precision, &nullable);
  if (apiTakeCmgError(slot)) return gApiPrograms[slot].errorCode;
  setText(c, kColumn, name);
  if (name[0] == '\0') return kApiNoRecord;
  // For decimals and date-times the length is two packed numbers, not a byte count. A date-time
  // length of 0x00010006 gives Attr1 = 1 and Attr2 = 6; other types leave both at 0.
  const auto packed = static_cast<uint32_t>(length);
  int16_t attr1 = 0;
  int16_t attr2 = 0;
  if (type == kValueDecimal) {
    attr1 = static_cast<int16_t>(packed & 0xFFFF);
    attr2 = bcvScaleOf(packed);
  } else if (type == kValueDateTime) {
    attr1 = static_cast<int16_t>(packed >> 16);
    attr2 = static_cast<int16_t>(packed & 0xFFFF);
  }
  setNumber<int16_t>(c, kColType, static_cast<int16_t>(type));
  setNumber<int16_t>(c, kDbType, static_cast<int16_t>(nativeType));
  setNumber<int32_t>(c, kWidth, BCVMAXLEN(type, packed, 1));
  setNumber<int16_t>(c, kAttr1, attr1);
  setNumber<int16_t>(c, kAttr2, attr2);
  setText(c, kNullable, nullable != 0 ? "T" : "F");
  return 0;
}

int16_t fetchEntry(uint16_t slot, int16_t handle, ApiCatalog* c) {
  // A list whose connection or manager has gone ends without asking either.
  if (c->ended) return kApiNoRecord;
  // The manager walks one list at a time. A catalog whose walk another catalog took over ends
  // there (the walk state is of another kind); one that has not begun begins a walk of its own.
  ApiProgram& p = gApiPrograms[slot];
  // Suppose A and then B are made, so B owns the walk. Fetching A, not yet started, takes it over;
  // fetching B takes it back; the next fetch of A finds it started but no longer owner, and ends
  // it.
  if (p.listOwner != handle) {
    if (c->started) return kApiNoRecord;
    p.manager->iteration = nullptr;
    p.listOwner = handle;
  }
  c->started = true;
  switch (c->kind) {
    case kCatalogSources: return fetchSource(slot, c);
    case kCatalogTables: return fetchTable(slot, handle, c);
    default: return fetchColumn(slot, handle, c);
  }
}

}  // namespace

// A list that lost the walk to another catalog still answers true until its own next fetch marks
// it ended.
bool apiCatalogWalksConnections(const ApiCatalog& catalog) {
  return catalog.kind == kCatalogSources && catalog.argument >= kListConnections && catalog.started &&
         !catalog.ended;
}

int16_t apiCatalogFetch(uint16_t slot, int16_t handle, uint16_t mode, int32_t record) {
  ApiHandle& h = gApiHandles[handle];
  ApiCatalog* c = catalogOf(handle);
  h.flags &= static_cast<uint8_t>(~kApiNoCurrent);
  apiTraceFetch(slot, handle, mode, record);
  const int16_t rc = mode != kApiFetchNext ? kMsgNotRandom : fetchEntry(slot, handle, c);
  if (rc != 0) {
    // An error taken from the manager is already recorded under this code, and recording it again
    // is skipped. The codes for a wrong mode or the end of the list come back unrecorded and are
    // set here.
    if (gApiPrograms[slot].errorCode != rc) apiSetError(slot, rc);
    h.flags |= kApiNoCurrent;
    // The manager's list is over: it is not walked again.
    if (rc == kApiNoRecord) c->ended = true;
  }
  h.flags &= static_cast<uint8_t>(~kApiNotFetched);
  apiTraceReturn(slot, "zbFetch");
  return gApiPrograms[slot].errorCode;
}

// Column counts from 1 and is not range-checked here. The caller's buffer needs room for the
// column's width. For text, lastLength leaves out the terminator: "T" copies 2 bytes and reports
// 1.
void* apiCatalogValue(uint16_t slot, int16_t handle, int16_t column, void* buffer) {
  ApiCatalog* c = catalogOf(handle);
  const ApiCatalogColumn& col = c->columns[column - 1];
  if (buffer == nullptr) {
    if (apiEnsureScratch(slot, static_cast<uint32_t>(col.width)) != 0) return nullptr;
    buffer = gApiPrograms[slot].scratch;
  }
  if (col.type == kValueChar) {
    const size_t n = std::strlen(col.value);
    std::memcpy(buffer, col.value, n + 1);
    c->lastLength = static_cast<int32_t>(n);
  } else {
    std::memcpy(buffer, col.value, static_cast<size_t>(col.width));
    c->lastLength = col.width;
  }
  return buffer;
}

// Releases only the catalog's memory; the handle entry is freed separately with apiFreeHandle. The
// slot must be the one it was made under, since the memory belongs to that program's pool.
void apiCatalogFree(uint16_t slot, ApiCatalog* catalog) { freeCatalog(gApiPrograms[slot].pool, catalog); }

ZB_EXPORT int16_t ZBSOURCES(int16_t kind) noexcept {
  const uint16_t slot = apiGetProgram(true);
  if (slot == 0) return 0;
  apiClearError(slot);
  ApiCatalog* c = nullptr;
  return makeCatalog(slot, kCatalogSources, static_cast<uint16_t>(kind), nullptr, kSourceColumns, &c);
}

ZB_EXPORT int16_t ZBTABLES(int16_t hdbc, const char* owner, const char* pattern, int16_t kind) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return 0;
  CmgConnection* conn = gApiHandles[hdbc].connection;
  ApiCatalog* c = nullptr;
  const int16_t handle = makeCatalog(slot, kCatalogTables, static_cast<uint16_t>(kind), conn, kTableColumns, &c);
  if (handle == 0) return 0;
  // A named owner is used as given. An empty one means the connection's current owner, except on a
  // kConnKeptFile connection, where User stays empty. A null owner also leaves it empty, without
  // asking the manager.
  if (owner != nullptr && owner[0] != '\0') {
    setText(c, kUser, owner);
  } else if (owner != nullptr && (conn->flags & kConnKeptFile) == 0) {
    char current[kManagerText] = {};
    CMGGETINFO(conn, kItemOwner, current);
    setText(c, kUser, current);
  }
  setText(c, kTable, pattern);
  return handle;
}

ZB_EXPORT int16_t ZBCOLUMNS(int16_t hdbc, const char* table) noexcept {
  const uint16_t slot = apiCheckHandle(hdbc, kApiConnection);
  if (slot == 0) return 0;
  ApiCatalog* c = nullptr;
  const int16_t handle =
      makeCatalog(slot, kCatalogColumns, 0, gApiHandles[hdbc].connection, kColumnColumns, &c);
  if (handle == 0) return 0;
  // The whole name goes to the manager; the "Column" value shows it cut to fit.
  c->tableName = MEMALLOCSTR(gApiPrograms[slot].pool, table != nullptr ? table : "");
  // By now the handle and the catalog both exist, so both are undone before the error is set.
  if (c->tableName == nullptr) {
    apiCatalogFree(slot, c);
    apiFreeHandle(handle);
    apiSetError(slot, kApiNoMemory);
    return 0;
  }
  setText(c, kColumn, table);
  return handle;
}
