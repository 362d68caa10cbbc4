// CMGCONNECT: loads the driver of a connection record through DBINIT and DBCONNECT, asks the driver
// who it is and what it can do, and records the answers in the record where the cursor engine and
// the client libraries read them.
#include "zmutl01/connmgr/cmg_connect.h"

#include <cstring>
#include <span>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/profile.h"
#include "zmutl01/connmgr/cmg_config.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/connmgr/cmg_rows.h"
#include "zmutl01/connmgr/drv_library.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

// Opens a driver for a connection record and turns its answers into texts, flags and characters on
// that record. CMGCONNECT composes the string, connects, then hands the handle to recordAnswers,
// which reads the driver's ini section first and its capabilities after that, because later steps
// test flags and the dialect set by earlier ones. The texts are copies in the context's pool, and
// cmgFreeConnectTexts releases them when recording fails. The record's driver field is set last,
// so a failed attempt leaves it null.
constexpr uint16_t kInfoCapacity = 255;
constexpr uint16_t kOwnerCapacity = 79;
constexpr size_t kComposedMax = 255;

struct DialectName {
  const char* name;
  uint16_t code;
};
// In the order they are compared.
constexpr DialectName kDialects[] = {
    {"DBASE", kDialectDbase},       {"TEXT", kDialectText},
    {"XLS", kDialectXls},           {"SQL Server", kDialectSqlServer},
    {"Extended Edition", kDialectExtendedEdition},
    {"Oracle", kDialectOracle},     {"PARADOX", kDialectParadox},
    {"DB2", kDialectDb2},           {"NetWareSQL", kDialectNetWareSql},
    {"Btrieve", kDialectBtrieve},   {"Ingres", kDialectIngres},
    {"XDB", kDialectXdb},           {"SQLBase", kDialectSqlBase},
    {"Informix", kDialectInformix}, {"Progress", kDialectProgress},
    {"Tandem", kDialectTandem},
};

// Capabilities copied into connection flags, in the order they are asked.
struct CapabilityFlag {
  uint16_t cls;
  uint32_t item;
  uint32_t flag;
};
// The flag questions are split into three tables because readCapabilities puts the item 12 and
// fetch questions between them; moving a row to another table changes the order in which the
// driver is asked.
constexpr CapabilityFlag kEarlyFlags[] = {
    {kCapSource, kCap6Databases, kConnDatabases},
    {kCapSource, kCap6Flag32, kConnCap6x32},
    {kCapSource, kCap6Flag64, kConnCap6x64},
    {kCapProperties, kProp12Item7, kConnItem7},
};
constexpr CapabilityFlag kLateFlags[] = {
    {kCapProperties, kProp12DrainBeforeStatement, kConnDrainBeforeStmt},
    {kCapProperties, kProp12CaseSensitiveNames, kConnCaseNames},
    {kCapProperties, kProp12Item20, kConnItem20},
    {kCapStatements, kCap2ParameterMarkers, kConnParamMarkers},
    {kCapStatements, kCap2LockInStatement, kConnLockInStmt},
    {kCapProperties, kProp12Item29, kConnItem29},
    {kCapProperties, kProp12Minus, kConnMinus},
    {kCapProperties, kProp12Item22, kConnItem22},
    {kCapProperties, kProp12Item25, kConnItem25},
    {kCapProperties, kProp12Item23, kConnItem23},
};
constexpr CapabilityFlag kLastFlags[] = {
    {kCapProperties, kProp12Item16, kConnItem16},
    {kCapProperties, kProp12DrainOtherResults, kConnDrainOthers},
    {kCapProperties, kProp12OneConnection, kConnOneConnection},
    {kCapProperties, kProp12Item27, kConnItem27},
    {kCapProperties, kProp12NoOwners, kConnNoOwners},
};

// Character properties, in the order they are asked.
struct CapabilityChar {
  uint32_t item;
  char CmgConnection::*field;
};
constexpr CapabilityChar kChars[] = {
    {kProp12LiteralQuote, &CmgConnection::literalQuote},
    {kProp12IdentifierQuote, &CmgConnection::identifierQuote},
    {kProp12EscapeOpen, &CmgConnection::escapeOpen},
    {kProp12EscapeClose, &CmgConnection::escapeClose},
    {kProp12QualifierSeparator, &CmgConnection::qualifierSeparator},
    {kProp12NameQuote, &CmgConnection::nameQuote},
    {kProp12PropertyChar, &CmgConnection::propertyChar},
    {kProp12OuterJoin, &CmgConnection::outerJoinStyle},
};

// Flags are only added: a zero answer leaves a bit as it was, even if an earlier step set it.
void applyFlags(CmgConnection* conn, DrvHandle* h, std::span<const CapabilityFlag> flags) {
  for (const CapabilityFlag& f : flags)
    if (DBGETCAPABILITY(h, f.cls, f.item) != 0) conn->flags |= f.flag;
}

void readCapabilities(CmgConnection* conn, DrvHandle* h) {
  conn->nameLength =
      static_cast<uint16_t>(DBGETCAPABILITY(h, kCapProperties, kProp12NameLength));
  for (const CapabilityChar& c : kChars)
    conn->*c.field = static_cast<char>(DBGETCAPABILITY(h, kCapProperties, c.item));
  applyFlags(conn, h, kEarlyFlags);
  conn->flags |= kConnEscPolling;
  // Cleared first because cmgReadDriverSettings may have set it from the table of known drivers;
  // here the driver's own answer decides.
  conn->flags &= ~kConnNoItem12;
  if (DBGETCAPABILITY(h, kCapProperties, kProp12Item12) == 0) conn->flags |= kConnNoItem12;
  applyFlags(conn, h, kLateFlags);
  const uint32_t orientations = DBGETCAPABILITY(h, kCapFetch, 0);
  // Both bits are required: a driver that offers only one of the two does not get kConnScrolls.
  if ((orientations & kCap9Absolute) != 0 && (orientations & kCap9Last) != 0)
    conn->flags |= kConnScrolls;
  applyFlags(conn, h, kLastFlags);
}

void applyDialectFlags(CmgConnection* conn) {
  // Works on the dialect held in the record; a listed dialect gets one of three flags, and the
  // others, such as Oracle, get none.
  switch (conn->dialect) {
    case kDialectExtendedEdition: case kDialectIngres: case kDialectProgress: case kDialectXdb:
      conn->flags |= kConnDrainDialect;
      break;
    case kDialectSqlServer: case kDialectParadox: case kDialectBtrieve: case kDialectSqlBase:
      conn->flags |= kConnOneResultB;
      break;
    case kDialectDb2: case kDialectTandem:
      conn->flags |= kConnOneResultA;
      break;
    default:
      break;
  }
}

int16_t compareBytes(const char* a, const char* b) { return utlStrCmp(a, b); }
int16_t compareNoCase(const char* a, const char* b) {
  return static_cast<int16_t>(win::lstrcmpi(a, b));
}

// A copy in the context's pool; false (and -3 recorded) when memory runs out.
bool copyInto(CmgContext* ctx, char*& field, const char* text, bool upper) {
  // The old pointer is overwritten, not freed, so the field must not own a text on entry.
  // Upper-casing works in place on the new copy, never on the caller's text.
  field = cmgCopy(ctx, text);
  if (field == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return false;
  }
  if (upper) win::AnsiUpper(field);
  return true;
}

// Records the driver's answers in the record (steps after DBCONNECT). False when a copy failed.
bool recordAnswers(CmgConnection* conn, DrvHandle* h, const char* base) {
  CmgContext* ctx = conn->manager;
  char text[kInfoCapacity + 1];
  cmgReadDriverInfo(h, kInfoServer, kInfoCapacity, text);
  if (!copyInto(ctx, conn->server, text, true)) return false;
  cmgReadDriverInfo(h, kInfoUser, kInfoCapacity, text);
  if (!copyInto(ctx, conn->user, text, true)) return false;
  conn->rowOptions = kRowOptCompareLock;
  // Has to precede the file-source tests below, as this call may set kConnFileSource. Without a
  // base name the record keeps the flags it came with.
  if (base != nullptr && cmgReadDriverSettings(conn, base) != 0) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return false;
  }
  cmgReadDriverInfo(h, kInfoSourceKind, kInfoCapacity, text);
  // An unknown name gives 0 and keeps the dialect the record already had.
  if (uint16_t d = cmgDialectOf(text); d != 0) conn->dialect = d;
  readCapabilities(conn, h);
  applyDialectFlags(conn);
  // Needs both the dialect and kConnCaseNames, hence its place after readCapabilities. Only SQL
  // Server without case-sensitive names compares names without case.
  conn->nameCompare = conn->dialect == kDialectSqlServer && (conn->flags & kConnCaseNames) == 0
                          ? &compareNoCase
                          : &compareBytes;
  if ((conn->flags & kConnFileSource) != 0 && (ctx->flags & kCtxReadOnlyFiles) != 0)
    DBSETOPTION(h, nullptr, kOptReadOnly, 1);
  cmgReadDriverInfo(h, kInfoLogicalLetters, kInfoCapacity, text);
  if (text[0] != '\0' && !copyInto(ctx, conn->logicalLetters, text, false)) return false;
  if ((conn->flags & kConnDatabases) != 0) {
    cmgReadDriverInfo(h, kInfoDatabase, kInfoCapacity, text);
    if (!copyInto(ctx, conn->database, text, false)) return false;
  }
  if ((conn->flags & kConnFileSource) != 0) return true;
  cmgReadDriverInfo(h, kInfoOwner, kOwnerCapacity, text);
  // Three separate copies of one text, so that each field can be freed or replaced by itself.
  if (!copyInto(ctx, conn->loginOwner, text, false) ||
      !copyInto(ctx, conn->databaseOwner, text, false) ||
      !copyInto(ctx, conn->currentOwner, text, false))
    return false;
  DBCONTEXT(h, nullptr, 0, 0, kCtxSetDatabase);
  conn->flags |= kConnServerLike;
  return true;
}

// "LOGN=<source>;" before the caller's string when it names no source itself. Null with the
// error recorded when the result would pass 255 characters (2110) or memory runs out.
char* composeString(CmgConnection* conn, const char* text) {
  CmgContext* ctx = conn->manager;
  const char* caller = text != nullptr ? text : "";
  CmgItem item;
  if (conn->sourceName == nullptr || cmgFindItem(caller, "LOGN", &item))
    return cmgCopy(ctx, caller);
  // A source name is one item's value: a ";" in it would start items of its own.
  if (std::strchr(conn->sourceName, ';') != nullptr) {
    cmgSetError(ctx, kCmgMsgSourceNotFound, conn->sourceName);
    return nullptr;
  }
  // The 5 is for "LOGN=" and the 1 for the ";". Source "PAYROLL" with "UID=ann" gives 5 + 7 + 1 +
  // 7 = 20, so 21 bytes are allocated for "LOGN=PAYROLL;UID=ann".
  const size_t length = 5 + std::strlen(conn->sourceName) + 1 + std::strlen(caller);
  if (length > kComposedMax) {
    // Not a memory shortage: the user can mend the string.
    cmgSetError(ctx, kCmgMsgStringTooLong, caller);
    return nullptr;
  }
  char* s = static_cast<char*>(MEMALLOC(ctx->pool, static_cast<uint32_t>(length + 1)));
  if (s == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return nullptr;
  }
  std::strcpy(s, "LOGN=");
  std::strcat(s, conn->sourceName);
  std::strcat(s, ";");
  std::strcat(s, caller);
  return s;
}

}  // namespace

void cmgReadDriverInfo(DrvHandle* h, uint16_t item, uint16_t capacity, char* buffer) {
  uint16_t length = capacity;
  if (DBGETINFO(h, item, buffer, &length) != kDrvOk) length = 0;
  // The reported length is not taken on trust: with capacity 79 and a reported 120 the terminator
  // goes to buffer[79], the last byte, and not beyond it. A failed request has length 0 and gives
  // an empty text.
  buffer[length <= capacity ? length : capacity] = '\0';
}

uint16_t cmgDialectOf(const char* name) {
  for (const DialectName& d : kDialects)
    if (std::strcmp(d.name, name) == 0) return d.code;
  return 0;
}

// cmgFree nulls each field, so a second call does nothing. The extensionList is left alone: it
// comes from the driver's settings, not from its answers.
void cmgFreeConnectTexts(CmgConnection* conn) {
  CmgContext* ctx = conn->manager;
  for (char** field : {&conn->server, &conn->user, &conn->database, &conn->loginOwner,
                       &conn->databaseOwner, &conn->currentOwner, &conn->logicalLetters})
    cmgFree(ctx, *field);
}

int16_t cmgReadDriverSettings(CmgConnection* conn, const char* base) {
  char section[kCmgBaseNameSize];
  utlStrCopyN(section, base, sizeof section);
  // A base such as "ZXDBF" becomes "ZBDBF", so bases that differ only in the second letter share
  // one section and one table row. A one-letter base stays as it is.
  if (section[0] != '\0' && section[1] != '\0') section[1] = 'B';
  // A driver whose tables are files is a file source without an Extension line: its tables have
  // the extension the installation would have written. An empty Extension value says otherwise.
  const CmgKnownDriver* known = cmgFindKnownDriver(section);
  char extension[80];
  const char* fallback = known != nullptr && known->extension != nullptr ? known->extension : "";
  win::GetPrivateProfileString(section, "Extension", fallback, extension, sizeof extension, kCmgIniFile);
  if (extension[0] == '\0') return 0;
  // The copy is made before the old list is freed, so running out of memory leaves the record
  // unchanged.
  char* copy = cmgCopy(conn->manager, extension);
  if (copy == nullptr) return 1;
  cmgFree(conn->manager, conn->extensionList);
  conn->extensionList = copy;
  if (known != nullptr) {
    // ZBTXT has 0x11, so it lacks 0x08 and gets kConnNoItem12, and its 0x10 adds kConnKnown0x10
    // and kConnServerLike. ZBDBF with 0x19 gets only the latter two.
    if ((known->flags & kKnownItem12) == 0) conn->flags |= kConnNoItem12;
    if ((known->flags & kKnownFlag10) != 0) conn->flags |= kConnKnown0x10 | kConnServerLike;
  }
  conn->flags |= kConnKeptFile | kConnFileSource;
  // The table gives ZBXLS the 0x10 bit, so kConnKnown0x10 was just set; it is taken back here
  // while kConnServerLike stays.
  if (utlStrCmpI(section, "ZBXLS") == 0) conn->flags &= ~kConnKnown0x10;
  return 0;
}

ZB_EXPORT int16_t CMGCONNECT(CmgConnection* conn, const char* text, uint16_t flags) noexcept {
  if (conn == nullptr || conn->manager == nullptr) return kDrvNullHandle;
  CmgContext* ctx = conn->manager;
  CMGCLEARERROR(ctx);
  if (conn->driver != nullptr) return 0;
  DrvHandle* h = nullptr;
  if (DBINIT(ctx, &h) != kDrvOk) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return ctx->errorId;
  }
  char* composed = composeString(conn, text);
  if (composed == nullptr) {
    DBCLOSE(h);
    return ctx->errorId;
  }
  void* savedSlot = ctx->iteration;
  // The iteration slot is borrowed to receive the driver's base name during DBCONNECT. It is
  // emptied first, so that null afterwards means no name was left there, and the earlier value is
  // put back before any return.
  ctx->iteration = nullptr;
  const uint16_t mode = (flags & kLogonDialogs) != 0 ? kDrvConnectDialogs : kDrvConnectNoDialog;
  const int16_t result = DBCONNECT(h, mode, composed, kDrvTerminated, 0, 0, 0, 0);
  char* base = static_cast<char*>(ctx->iteration);
  ctx->iteration = savedSlot;
  MEMFREE(ctx->pool, composed);
  if (cmgFailed(result)) {
    DBCLOSE(h);
    cmgFree(ctx, base);
    // An error recorded during DBCONNECT is kept, and the bare status serves only when there is
    // none. This works because CMGCLEARERROR reset errorId at the start.
    if (ctx->errorId == 0) cmgSetError(ctx, result, nullptr);
    return ctx->errorId;
  }
  const bool recorded = recordAnswers(conn, h, base);
  cmgFree(ctx, base);
  if (!recorded) {
    DBCLOSE(h);
    // Some fields may already hold copies when a later one fails; freeing them lets another
    // attempt start with empty fields.
    cmgFreeConnectTexts(conn);
    return ctx->errorId;
  }
  conn->driver = h;
  return 0;
}
