// The list-box lister of database sources: databases, then tables with their owners, read from
// the driver's catalog or from the list cache file while the source, server, user, database and
// requested kinds still match; and CMGMODIFYLISTBOXCACHE, which keeps the cache current.
#include <cstring>

#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_list_cache.h"
#include "zmutl01/connmgr/cmg_listbox.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/connmgr/cmg_rows.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_match.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// The first call saves the filters, connects if needed and opens the cache; each call then runs
// step, which takes one name from a driver statement or from the loaded cache image. Rows from the
// driver are appended to the image before the owner, pattern and kind filters see them, so the
// cache can serve later listings with other filters. endListing is the common exit and writes a
// dirty image back. CMGMODIFYLISTBOXCACHE needs no listing: it loads the file, applies the same
// identity test, and changes one table entry.
enum class DbPhase : uint8_t { kDatabases, kTables, kEnd };

// Used in both directions: to build the type list for DBTABLES, and to turn the type text of a
// returned row into its bit.
struct TableKind {
  const char* type;
  uint16_t kind;
};
// The order of the type list passed to the driver.
constexpr TableKind kTableKinds[] = {
    {"BASE_TABLE", 0x01}, {"SYSTEM_TABLE", 0x08}, {"VIEW", 0x02},
    {"PROCEDURE", 0x04},  {"SYNONYM", 0x10},
};

// In the context's iteration slot.
struct DbListing {
  DbPhase phase;
  // Cleared again when the tables phase follows the databases, since both phases use it for their
  // one-time setup.
  bool started;  // the current phase has begun
  bool rebuilt;  // the cache's identity did not match: everything comes from the driver
  bool tablesFromDriver;
  bool dirty;
  bool dotDone;
  bool hasFile;
  dos::Handle file;
  uint16_t kind;
  // The filters come from text1 and text2 of the first call and are kept here because those
  // buffers are overwritten with results.
  char ownerFilter[kCacheNameSize];
  char pattern[kListTextSize];
  DrvStatement* stmt;
  // A byte offset into the image: the next database name in the first phase, the next table entry
  // in the second.
  uint32_t position;
  CacheHeader header;
  CacheImage image;
};

const char* orEmpty(const char* s) { return s != nullptr ? s : ""; }

void takeIdentity(CacheHeader* h, const CmgConnection* conn) {
  cacheCopyName(h->source, conn->sourceName, kCacheNameSize);
  cacheCopyName(h->server, conn->server, kCacheNameSize);
  cacheCopyName(h->user, conn->user, kCacheNameSize);
}

bool sameIdentity(const CacheHeader& h, const CmgConnection* conn) {
  // The current names go through the same copy and size limit as the stored ones, so a long name
  // is compared in the form in which it was saved.
  CacheHeader now{};
  takeIdentity(&now, conn);
  return std::strcmp(h.source, now.source) == 0 && std::strcmp(h.server, now.server) == 0 &&
         std::strcmp(h.user, now.user) == 0;
}

bool hasDatabases(const CmgConnection* conn) { return (conn->flags & kConnDatabases) != 0; }

// Opens or creates the cache file and loads it. False with the error recorded when the file can
// be neither opened nor created.
bool openCache(CmgContext* ctx, CmgConnection* conn, DbListing* s) {
  s->image.pool = ctx->pool;
  // Stays true without a cache file name, when the image lives in memory only, and after creating
  // a file, which has nothing to load yet.
  s->rebuilt = true;
  if (ctx->cacheFileName != nullptr && ctx->cacheFileName[0] != '\0') {
    char name[kListTextSize];
    utlStrCopyN(name, ctx->cacheFileName, sizeof name);
    uint16_t io = 0;
    if (utlOpenFile(name, kUtlOpenReadWrite, &s->file) == 0) {
      s->hasFile = true;
      s->rebuilt =
          !cacheLoad(s->file, &s->image, &s->header, &io) || !sameIdentity(s->header, conn);
    } else {
      utlStrCopyN(name, ctx->cacheFileName, sizeof name);
      if (uint16_t e = utlOpenFile(name, kUtlOpenCreate | kUtlOpenReadWrite, &s->file); e != 0) {
        cmgSetError(ctx, static_cast<int16_t>(e), ctx->cacheFileName);
        return false;
      }
      s->hasFile = true;
    }
  }
  if (s->rebuilt) {
    std::memset(&s->header, 0, sizeof s->header);
    takeIdentity(&s->header, conn);
    if (!cacheReset(&s->image, &s->header)) {
      cmgSetError(ctx, kCmgMsgNoMemory, nullptr);
      return false;
    }
    // Makes endListing write the new identity even if no name is ever fetched.
    s->dirty = true;
  }
  return true;
}

void endListing(CmgContext* ctx, void* listing) {
  auto* s = static_cast<DbListing*>(listing);
  // The order matters: the image is stored before its file closes, and both it and the handle are
  // members of the listing, which cmgDropListing frees last.
  if (s->stmt != nullptr) DBENDSTMT(s->stmt, kEndStmtDrop);
  if (s->hasFile) {
    if (s->dirty) cacheStore(s->file, &s->image, s->header);
    utlCloseFile(s->file);
  }
  cacheFree(&s->image);
  cmgDropListing(ctx, s);
}

// The next database name: 1 found, 0 none left, -1 failure (recorded).
int nextDatabase(CmgConnection* conn, DbListing* s, char* out) {
  if (!s->started) {
    s->started = true;
    s->position = kCacheHeaderSize;
    // In every other case stmt stays null, the fetch loop is skipped and the names come from the
    // image.
    if (s->rebuilt && hasDatabases(conn)) {
      const int16_t status = DBDATABASES(conn->driver, &s->stmt);
      if (cmgFailed(status)) {
        cmgDriverFailed(conn->manager, conn->driver, s->stmt, status);
        return -1;
      }
    }
  }
  while (s->stmt != nullptr) {
    const int got = cmgFetchNext(conn, s->stmt);
    if (got == 0) {
      // The tables phase reuses this field for its own statement, so the finished one is ended
      // here. After a failed fetch it is left for endListing.
      DBENDSTMT(s->stmt, kEndStmtDrop);
      s->stmt = nullptr;
    }
    if (got != 1) return got;
    cmgTextColumn(s->stmt, 1, out, kCacheNameSize);
    if (out[0] == '\0') continue;  // no name: nothing to list or keep
    if (!cacheAppendDatabase(&s->image, &s->header, out)) {
      cmgSetError(conn->manager, kCmgMsgNoMemory, nullptr);
      return -1;
    }
    s->position = s->header.tableOffset;
    return 1;
  }
  // Database names lie one after another, each with its terminator, from the end of the header up
  // to tableOffset. A name of 5 letters moves position by 6.
  if (s->position >= s->header.tableOffset) return 0;
  utlStrCopyN(out, reinterpret_cast<const char*>(s->image.data + s->position), kCacheNameSize);
  s->position += static_cast<uint32_t>(
      std::strlen(reinterpret_cast<const char*>(s->image.data + s->position)) + 1);
  return 1;
}

// Starts the tables phase: from the cache when it holds what is asked, else from the driver.
// False when the listing ends (nothing asked, or a failure recorded).
bool startTables(CmgConnection* conn, DbListing* s) {
  const uint16_t asked = s->kind & kListTableKinds;
  const char* database = orEmpty(conn->database);
  // The cache may hold more kinds than asked. With 0x0B stored, asking for 0x03 gives 0x0B & 0x03
  // = 0x03 and is served; asking for 0x04 gives 0 and goes to the driver.
  const bool cached = !s->rebuilt && (s->header.kind & asked) == asked &&
                      (!hasDatabases(conn) || std::strcmp(s->header.database, database) == 0);
  s->started = true;
  s->position = s->header.tableOffset;
  if (cached) return true;
  // Kinds 0x03 give 'BASE_TABLE','VIEW' with the quotes. All five types take 52 characters with
  // quotes plus 4 commas, so 57 bytes with the terminator.
  char types[96] = "";
  for (const TableKind& k : kTableKinds) {
    if ((asked & k.kind) == 0) continue;
    if (types[0] != '\0') std::strcat(types, ",");
    std::strcat(types, "'");
    std::strcat(types, k.type);
    std::strcat(types, "'");
  }
  // Leaves before the cached tables are cleared, so a request for no table kind does not discard
  // them.
  if (types[0] == '\0') return false;
  s->tablesFromDriver = s->dirty = true;
  s->header.kind = s->kind;
  cacheCopyName(s->header.owner, s->ownerFilter, kCacheNameSize);
  cacheClearTables(&s->image, &s->header);
  if (hasDatabases(conn)) {
    cacheCopyName(s->header.database, database, kCacheNameSize);
    // DBTABLES gets no database argument, so the driver is switched to the wanted database first.
    DBCONTEXT(conn->driver, database, kDrvTerminated, 0, kCtxSetDatabase);
  }
  const int16_t status =
      DBTABLES(conn->driver, nullptr, 0, nullptr, 0, types, kDrvTerminated, &s->stmt);
  if (cmgFailed(status)) {
    cmgDriverFailed(conn->manager, conn->driver, s->stmt, status);
    return false;
  }
  return true;
}

struct Table {
  char owner[kCacheOwnerSize];
  char name[kCacheTableSize];
  uint16_t kind;
};

// The next table entry from the driver (appended to the cache) or the cache: 1, 0 end, -1 failure.
int nextTableEntry(CmgConnection* conn, DbListing* s, Table* t) {
  while (s->tablesFromDriver) {
    if (const int got = cmgFetchNext(conn, s->stmt); got != 1) return got;
    char type[kCacheNameSize];
    cmgTextColumn(s->stmt, 1, t->owner, kCacheOwnerSize);
    cmgTextColumn(s->stmt, 2, t->name, kCacheTableSize);
    cmgTextColumn(s->stmt, 3, type, kCacheNameSize);
    if (t->name[0] == '\0') continue;  // no name: nothing to list or keep
    // A type that is not in the table keeps kind 0. Its row is still cached, but wanted rejects it
    // and later reads from the cache skip it.
    t->kind = 0;
    for (const TableKind& k : kTableKinds)
      if (std::strcmp(type, k.type) == 0) t->kind = k.kind;
    if (!cacheAppendTable(&s->image, &s->header, t->owner, t->name, t->kind)) {
      cmgSetError(conn->manager, kCmgMsgNoMemory, nullptr);
      return -1;
    }
    return 1;
  }
  while (s->position < s->header.tableEnd) {
    const CacheEntry e = cacheEntryAt(s->image, s->position);
    // Moved on before the test below, so that a removed entry is passed over and not read again.
    s->position = e.next;
    if (static_cast<uint8_t>(e.owner[0]) == kCacheRemoved || e.kind == 0) continue;
    cacheCopyName(t->owner, e.owner, kCacheOwnerSize);
    cacheCopyName(t->name, e.name, kCacheTableSize);
    t->kind = e.kind;
    return 1;
  }
  return 0;
}

bool wanted(const CmgConnection* conn, const DbListing* s, const Table& t) {
  // The bits of the entry and the request must overlap: a view (0x02) is dropped when 0x81 was
  // asked, as 0x02 & 0x81 is 0.
  if ((t.kind & s->kind & kListTableKinds) == 0) return false;
  if (s->ownerFilter[0] != '\0' && (conn->flags & kConnNoOwners) == 0) {
    const CmgNameCompare same = conn->nameCompare != nullptr ? conn->nameCompare : &utlStrCmp;
    if (same(t.owner, s->ownerFilter) != 0) return false;
  }
  return s->pattern[0] == '\0' || utlWildcardMatch(t.name, s->pattern, '*', 0) != 0;
}

void present(CmgConnection* conn, Table* t, char* text1, char* text2) {
  // Done after filtering, so an owner filter is compared with the stored "PUBLIC" and not with the
  // name shown in its place.
  if (std::strcmp(t->owner, "PUBLIC") == 0)
    cacheCopyName(t->owner, conn->databaseOwner, kCacheOwnerSize);
  utlStrCopyN(text1, t->owner, kListTextSize);
  const size_t n = std::strlen(t->name);
  // The two quotes and the terminator must fit in 129 bytes: a name of 126 characters fills them
  // exactly, and a longer one goes out unquoted.
  if (conn->nameQuote != '\0' && CMGISVALIDNAME(conn, t->name) == 0 && n + 2 < kListTextSize) {
    text2[0] = conn->nameQuote;
    std::memcpy(text2 + 1, t->name, n);
    text2[n + 1] = conn->nameQuote;
    text2[n + 2] = '\0';
  } else {
    utlStrCopyN(text2, t->name, kListTextSize);
  }
}

// One call of the listing: true when an entry was written.
bool step(CmgConnection* conn, DbListing* s, char* text1, char* text2, uint16_t* kind) {
  if (s->phase == DbPhase::kDatabases) {
    // The extra ".." entry comes once, before the first database name, and only when the
    // connection has a database set.
    if (!s->dotDone && (conn->dialect == kDialectOracle || conn->dialect == kDialectDb2) &&
        conn->database != nullptr && conn->database[0] != '\0') {
      s->dotDone = true;
      utlStrCopyN(text1, "..", kListTextSize);
      *kind = kListDatabases;
      return true;
    }
    const int got = nextDatabase(conn, s, text1);
    if (got < 0) return false;
    if (got == 1) {
      *kind = kListDatabases;
      return true;
    }
    s->phase = DbPhase::kTables;
    s->started = false;
  }
  if (s->phase != DbPhase::kTables) return false;
  if (!s->started && !startTables(conn, s)) return false;
  Table t;
  while (true) {
    const int got = nextTableEntry(conn, s, &t);
    if (got != 1) return false;
    if (!wanted(conn, s, t)) continue;
    present(conn, &t, text1, text2);
    *kind = t.kind;
    return true;
  }
}

}  // namespace

void cmgListDatabaseNames(CmgContext* ctx, CmgConnection* conn, char* text1, char* text2,
                          uint16_t* kind) {
  auto* s = static_cast<DbListing*>(ctx->iteration);
  if (s == nullptr) {
    s = static_cast<DbListing*>(cmgNewListing(ctx, sizeof(DbListing), &endListing, text1, text2));
    if (s == nullptr) return;
    s->kind = *kind;
    cacheCopyName(s->ownerFilter, text1, kCacheNameSize);
    cacheCopyName(s->pattern, text2, kListTextSize);
    s->phase = (s->kind & kListDatabases) != 0 ? DbPhase::kDatabases : DbPhase::kTables;
    if (conn->driver == nullptr) CMGCONNECT(conn, nullptr, kLogonDialogs);
    if (conn->driver == nullptr || !openCache(ctx, conn, s)) {
      text1[0] = text2[0] = '\0';
      // The error is saved around the cleanup so that the client sees why the listing could not
      // start.
      const int16_t id = ctx->errorId;
      endListing(ctx, s);
      ctx->errorId = id;
      return;
    }
  }
  // Both texts empty mark the end: an entry never looks like it.
  do {
    text1[0] = text2[0] = '\0';
    if (!step(conn, s, text1, text2, kind)) {
      // A step that fails may already have written a name into text1, which would hide the end
      // from the client.
      text1[0] = text2[0] = '\0';
      return endListing(ctx, s);
    }
  } while (text1[0] == '\0' && text2[0] == '\0');
}

ZB_EXPORT int16_t CMGMODIFYLISTBOXCACHE(CmgConnection* conn, uint16_t operation,
                                        const char* database, const char* owner,
                                        const char* table) noexcept {
  if (conn == nullptr || conn->manager == nullptr) return 0;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  if (conn->extensionList != nullptr || ctx->cacheFileName == nullptr) return 0;
  char name[kListTextSize];
  utlStrCopyN(name, ctx->cacheFileName, sizeof name);
  dos::Handle file = 0;
  if (uint16_t e = utlOpenFile(name, kUtlOpenReadWrite, &file); e != 0)
    return static_cast<int16_t>(e);
  CacheImage image{ctx->pool, nullptr, 0, 0};
  CacheHeader header{};
  uint16_t io = 0;
  int16_t result = 0;
  char db[kCacheNameSize];
  cacheCopyName(db, database, kCacheNameSize);
  // The cache is touched only if it describes this connection, was filled with base tables (0x01)
  // and, where databases are used, belongs to the given one. Otherwise the call changes nothing.
  const bool applies = cacheLoad(file, &image, &header, &io) && sameIdentity(header, conn) &&
                       (header.kind & 0x01) != 0 &&
                       (!hasDatabases(conn) || std::strcmp(header.database, db) == 0);
  if (io != 0) result = static_cast<int16_t>(io);
  if (applies && operation == 0) {
    if (cacheAppendTable(&image, &header, owner, table, 0x01))
      result = static_cast<int16_t>(cacheStore(file, &image, header));
  } else if (applies) {
    // Any operation other than 0 removes the first base table whose owner and name match without
    // regard to case. The entry is only marked, which nextTableEntry recognizes and skips.
    for (uint32_t p = header.tableOffset; p < header.tableEnd;) {
      const CacheEntry e = cacheEntryAt(image, p);
      p = e.next;
      if (e.kind == 1 && static_cast<uint8_t>(e.owner[0]) != kCacheRemoved &&
          utlStrCmpI(e.owner, orEmpty(owner)) == 0 && utlStrCmpI(e.name, orEmpty(table)) == 0) {
        cacheMarkRemoved(&image, e);
        result = static_cast<int16_t>(cacheStore(file, &image, header));
        break;
      }
    }
  }
  cacheFree(&image);
  dos::Commit(file);
  utlCloseFile(file);
  return result;
}
