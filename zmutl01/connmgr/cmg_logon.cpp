// Logon and logoff: finding or making the connection record of a data source, taking the row
// options out of the connection string, reusing connections, and the client's current connection.
#include <cstring>

#include "platform/kernel/profile.h"
#include "zmutl01/connmgr/cmg_connect.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

constexpr uint16_t kSourceValueSize = 80;

uint64_t clientBit(const CmgContext* ctx) { return uint64_t{1} << (ctx->clientNumber & 63); }

struct RowOptionKey {
  const char* key;
  bool (*apply)(uint32_t& options, char first);
};
// In the order they are taken out of the string.
constexpr RowOptionKey kRowOptionKeys[] = {
    {"REREADAFTERINSERT",
     [](uint32_t& o, char c) { if (c != '0') o |= kRowOptRereadInsert; return true; }},
    {"REREADAFTERUPDATE",
     [](uint32_t& o, char c) { if (c != '0') o |= kRowOptRereadUpdate; return true; }},
    {"COMPAREAFTERLOCK",
     [](uint32_t& o, char c) { if (c == '0') o &= ~kRowOptCompareLock; return true; }},
};

// Takes the row options out of the work copy. False with the error recorded on a tokenizer error
// (the detail is the rest of the string).
bool takeRowOptions(CmgContext* ctx, char* work, uint32_t* options) {
  *options = kRowOptCompareLock;
  for (const RowOptionKey& k : kRowOptionKeys) {
    CmgItem item;
    if (!cmgFindItem(work, k.key, &item)) continue;
    char token[kTokenBufferSize];
    if (uint16_t err = cmgItemToken(item, kTokModeSql | kTokKeepCaseFlag, token); err != 0) {
      cmgSetError(ctx, static_cast<int16_t>(err), item.value);
      return false;
    }
    k.apply(*options, token[0]);
    cmgRemoveItem(work, item, true);
  }
  return true;
}

// UID= must name the record's user and SRVR= its server, both exactly (without case).
bool matchesIdentity(const CmgConnection* rec, const char* work) {
  CmgItem item;
  if (cmgFindItem(work, "UID", &item)) {
    char token[kTokenBufferSize];
    if (cmgItemToken(item, kTokModeSql, token) != 0) return false;
    if (utlStrCmpI(token, rec->user != nullptr ? rec->user : "") != 0) return false;
  }
  if (cmgFindItem(work, "SRVR", &item)) {
    char server[256];
    cmgItemValue(item, server, sizeof server);
    if (utlStrCmpI(server, rec->server != nullptr ? rec->server : "") != 0) return false;
  }
  return true;
}

void freeRecord(CmgContext* ctx, CmgConnection* rec) {
  cmgFreeConnectTexts(rec);
  cmgFree(ctx, rec->sourceName);
  cmgFree(ctx, rec->extensionList);
  MEMFREE(ctx->pool, rec);
}

void unlinkRecord(CmgContext* ctx, CmgConnection* rec) {
  for (CmgConnection** p = &ctx->connections; *p != nullptr; p = &(*p)->next) {
    if (*p == rec) {
      *p = rec->next;
      return;
    }
  }
}

bool inList(const CmgContext* ctx, const CmgConnection* rec) {
  for (const CmgConnection* c = ctx->connections; c != nullptr; c = c->next)
    if (c == rec) return true;
  return false;
}

// The source name of the logon: the caller's, else LOGN= of the string; the old name of the
// database manager source is mapped to its new one.
bool sourceNameOf(const char* source, const char* work, char* name, uint16_t size) {
  name[0] = '\0';
  if (source != nullptr) {
    // A name cut to fit could be another source's: a name that does not fit names none.
    if (std::strlen(source) >= size) return false;
    utlStrCopyN(name, source, size);
  } else if (CmgItem item; cmgFindItem(work, "LOGN", &item)) {
    char token[kTokenBufferSize];
    if (cmgItemToken(item, kTokModeSql | kTokKeepCaseFlag, token) == 0)
      utlStrCopyN(name, token, size);
  }
  char oldName[kUtlStringBufferSize];
  utlLoadString(oldName, kCmgStrEEDataMgr);
  if (oldName[0] != '\0' && utlStrCmpI(name, oldName) == 0) {
    char newName[kUtlStringBufferSize];
    utlLoadString(newName, kCmgStrDatabaseManager);
    utlStrCopyN(name, newName, size);
  }
  return true;
}

struct LogonState {
  CmgContext* ctx;
  char* work;
  uint16_t flags;
  uint32_t rowOptions;
};

// Connects a record (new or listed). Null when it stays unconnected: a listed record stays when
// it is a kept file source and is removed otherwise; a new record is freed.
CmgConnection* connectRecord(LogonState& s, CmgConnection* rec) {
  CMGCONNECT(rec, s.work, s.flags);
  CmgContext* ctx = s.ctx;
  if (rec->driver == nullptr) {
    const int16_t id = ctx->errorId;
    if (!inList(ctx, rec) || (rec->flags & kConnKeptFile) == 0) {
      unlinkRecord(ctx, rec);
      freeRecord(ctx, rec);
    }
    if (ctx->errorId == 0) ctx->errorId = id;
    return nullptr;
  }
  rec->rowOptions = s.rowOptions;
  if (ctx->clientNumber != 0 && (rec->loggedOn & 1) == 0) {
    rec->loggedOn |= 1;
    rec->flags |= kConnClient0ByOther;
  }
  return rec;
}

enum class Walk { kUse, kNext, kFail };

// One listed record of the source: use it, pass it over, or fail the logon.
Walk judgeRecord(LogonState& s, CmgConnection* rec) {
  const bool onIt = (rec->loggedOn & clientBit(s.ctx)) != 0;
  if ((s.flags & kLogonRegisterOnly) != 0) return Walk::kUse;
  if ((s.flags & kLogonReuse) == 0 || onIt) {
    if ((rec->flags & kConnOneConnection) == 0) return Walk::kNext;
    cmgSetError(s.ctx, kCmgMsgLogonOnce, nullptr);
    return Walk::kFail;
  }
  if (!matchesIdentity(rec, s.work)) return Walk::kNext;
  if ((rec->flags & kConnKeptFile) != 0 && (s.ctx->flags & kCtxShareFiles) == 0) {
    cmgSetError(s.ctx, kCmgMsgNotAllowed, nullptr);
    return Walk::kFail;
  }
  return Walk::kUse;
}

// Finds a usable record of the source, connecting a registered one. Sets *highest to the highest
// display sequence seen; *failed when the logon must fail.
CmgConnection* findRecord(LogonState& s, const char* name, uint16_t* highest, bool* failed) {
  for (CmgConnection* rec = s.ctx->connections; rec != nullptr; rec = rec->next) {
    if (rec->sourceName == nullptr || utlStrCmpI(rec->sourceName, name) != 0) continue;
    if (rec->driver == nullptr && (s.flags & kLogonRegisterOnly) == 0) {
      CmgConnection* connected = connectRecord(s, rec);
      *failed = connected == nullptr;
      return connected;
    }
    if (rec->displaySequence > *highest) *highest = rec->displaySequence;
    switch (judgeRecord(s, rec)) {
      case Walk::kUse: return rec;
      case Walk::kFail: *failed = true; return nullptr;
      case Walk::kNext: break;
    }
  }
  return nullptr;
}

CmgConnection* newRecord(LogonState& s, const char* name, uint16_t highest) {
  CmgContext* ctx = s.ctx;
  auto* rec = static_cast<CmgConnection*>(MEMALLOCZ(ctx->pool, sizeof(CmgConnection)));
  if (rec == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return nullptr;
  }
  rec->manager = ctx;
  rec->displaySequence = static_cast<uint16_t>(highest + 1);
  rec->rowOptions = kRowOptCompareLock;
  if (name[0] != '\0' && (rec->sourceName = cmgCopy(ctx, name)) == nullptr) {
    MEMFREE(ctx->pool, rec);
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return nullptr;
  }
  if ((s.flags & kLogonRegisterOnly) == 0) return connectRecord(s, rec);
  char base[kSourceValueSize];
  win::GetPrivateProfileString(ctx->section, name, "", base, sizeof base, kCmgIniFile);
  if (cmgReadDriverSettings(rec, base) != 0) {
    freeRecord(ctx, rec);
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return nullptr;
  }
  return rec;
}

}  // namespace

ZB_EXPORT CmgConnection* CMGLOGON(CmgContext* ctx, const char* source, const char* text,
                                  uint16_t flags) noexcept {
  if (ctx == nullptr) return nullptr;
  CMGCLEARERROR(ctx);
  LogonState s{ctx, cmgCopy(ctx, text != nullptr ? text : ""), flags, kRowOptCompareLock};
  if (s.work == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return nullptr;
  }
  CmgConnection* rec = nullptr;
  if (takeRowOptions(ctx, s.work, &s.rowOptions)) {
    char name[kSourceValueSize];
    uint16_t highest = 0;
    bool failed = !sourceNameOf(source, s.work, name, sizeof name);
    if (failed) cmgSetError(ctx, kCmgMsgSourceNotFound, source);
    if (!failed && name[0] != '\0') rec = findRecord(s, name, &highest, &failed);
    if (rec == nullptr && !failed) rec = newRecord(s, name, highest);
  }
  cmgFree(ctx, s.work);
  if (rec == nullptr) return nullptr;
  if (!inList(ctx, rec)) {
    rec->next = ctx->connections;
    ctx->connections = rec;
  }
  rec->loggedOn |= clientBit(ctx);
  return rec;
}

ZB_EXPORT void CMGLOGOFF(CmgConnection* conn) noexcept {
  if (conn == nullptr || conn->manager == nullptr) return;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  conn->loggedOn &= ~clientBit(ctx);
  conn->current &= ~clientBit(ctx);
  if ((conn->flags & kConnKeptFile) != 0 && (ctx->flags & kCtxLogoffCloses) == 0) return;
  if (ctx->clientNumber != 0 &&
      !((conn->flags & kConnClient0ByOther) != 0 && conn->loggedOn == 1))
    return;
  if (conn->driver != nullptr) DBCLOSE(conn->driver);
  conn->driver = nullptr;
  cmgFreeConnectTexts(conn);
  if ((conn->flags & kConnKeptFile) != 0) {
    bool another = false;
    for (const CmgConnection* c = ctx->connections; c != nullptr; c = c->next)
      another |= c != conn && c->sourceName != nullptr && conn->sourceName != nullptr &&
                 utlStrCmpI(c->sourceName, conn->sourceName) == 0;
    if (!another) return;
  }
  unlinkRecord(ctx, conn);
  freeRecord(ctx, conn);
}

ZB_EXPORT void CMGSETCURRENT(CmgContext* ctx, CmgConnection* conn) noexcept {
  if (ctx == nullptr) return;
  CMGCLEARERROR(ctx);
  for (CmgConnection* c = ctx->connections; c != nullptr; c = c->next)
    c->current &= ~clientBit(ctx);
  if (conn != nullptr) conn->current |= clientBit(ctx);
}

ZB_EXPORT CmgConnection* CMGGETCURRENT(CmgContext* ctx) noexcept {
  if (ctx == nullptr) return nullptr;
  CMGCLEARERROR(ctx);
  for (CmgConnection* c = ctx->connections; c != nullptr; c = c->next)
    if ((c->current & clientBit(ctx)) != 0) return c;
  return nullptr;
}

ZB_EXPORT void CMGFORCECONNECT(CmgContext* ctx) noexcept {
  CmgConnection* conn = CMGGETCURRENT(ctx);
  if (conn == nullptr || conn->driver != nullptr) return;
  CMGCONNECT(conn, nullptr, kLogonDialogs);
  if (conn->driver != nullptr) return;
  const int16_t id = ctx->errorId;
  unlinkRecord(ctx, conn);
  freeRecord(ctx, conn);
  ctx->errorId = id;
}

ZB_EXPORT int16_t CMGPROCESSESC(CmgConnection* conn, uint16_t on) noexcept {
  if (conn == nullptr || conn->manager == nullptr) return 0;
  CMGCLEARERROR(conn->manager);
  if (on != 0)
    conn->flags |= kConnEscPolling;
  else
    conn->flags &= ~kConnEscPolling;
  if (conn->driver == nullptr) return 0;
  return DBSETOPTION(conn->driver, nullptr, kOptEscPolling, on);
}
