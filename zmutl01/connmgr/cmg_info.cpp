// Connection information (CMGGETINFO, CMGSETINFO), finding a connection by a text
// (CMGCONFROMSTRING) and the two iterators over connections and configured sources. File sources
// (and a null connection) answer from the file system; other sources from what their connect
// recorded. Outputs are cut to the caller's buffer: 80 bytes, 256 for items 10 to 13, 33 for the
// names of CMGNAMES.
#include <charconv>
#include <cstring>
#include <string>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/profile.h"
#include "zmutl01/connmgr/cmg_connect.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/connmgr/cmg_rows.h"
#include "zmutl01/foundation/utl_path.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

// The caller's buffer sizes, terminator included, so put() delivers at most 79, 255 and 32
// characters.
constexpr size_t kShortOut = 80;
constexpr size_t kLongOut = 256;
constexpr size_t kNameOut = 33;
// One less than kShortOut, so a driver label with its terminator still fits an answer buffer.
constexpr uint16_t kLabelCapacity = 79;
constexpr uint16_t kNamesBufferSize = 1024;

// Cuts and still terminates: with size 80, a text of 79 characters is copied whole and one of 80
// loses its last character. The buffer must really have size bytes, since nothing here can check
// it.
void put(char* buffer, const std::string& text, size_t size) {
  const size_t n = text.size() < size ? text.size() : size - 1;
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Many texts of a connection may be null, and a std::string must not be built from a null pointer.
std::string stringOf(const char* s) { return s != nullptr ? s : ""; }

std::string loadString(uint16_t id) {
  char text[kUtlStringBufferSize];
  utlLoadString(text, id);
  return text;
}

// Without a driver there is nothing to ask, so the label is empty.
std::string driverLabel(CmgConnection* conn, uint16_t item) {
  if (conn->driver == nullptr) return "";
  char text[kLabelCapacity + 1];
  cmgReadDriverInfo(conn->driver, item, kLabelCapacity, text);
  return text;
}

// Puts the label in place of the first "%s" by plain text replacement, not through printf, so
// percent signs in a driver's label have no effect. A format without "%s" is returned as it
// stands.
std::string listOf(const std::string& label) {
  std::string format = loadString(kCmgStrListOf);
  const size_t at = format.find("%s");
  return at == std::string::npos ? format : format.replace(at, 2, label);
}

// The current drive and directory, lower case: "c" and "\data".
void currentDirectory(std::string* drive, std::string* dir) {
  char path[kUtlPathSize];
  utlGetCurrentDirectory(path, 0);
  win::AnsiLower(path);
  const char* colon = std::strchr(path, ':');
  *drive = colon != nullptr ? std::string(path, static_cast<size_t>(colon - path)) : "";
  *dir = colon != nullptr ? colon + 1 : path;
  // A drive with nothing after the colon means its root. A path without a colon leaves the drive
  // empty and goes whole into the directory.
  if (dir->empty()) *dir = "\\";
}

// Source SALES with sequence 2 on server HOST gives "SALES2-HOST", or "SALES2" without a server;
// sequence 1 gives "SALES". CMGCONFROMSTRING with kind 0 takes these texts apart again, so the two
// must change together.
std::string displayName(const CmgConnection* conn) {
  std::string name = stringOf(conn->sourceName);
  if (conn->displaySequence > 1) {
    name += std::to_string(conn->displaySequence);
    if (conn->server != nullptr && conn->server[0] != '\0') name += "-" + stringOf(conn->server);
  }
  return name;
}

// Oracle puts the database last, as in "SCOTT@PROD"; the other dialects put it first, as in
// "PROD.SCOTT". Without a database only the owner remains.
std::string location(const CmgConnection* conn) {
  const std::string db = stringOf(conn->database), owner = stringOf(conn->currentOwner);
  if (conn->dialect == kDialectOracle) return db.empty() ? owner : owner + "@" + db;
  return db.empty() ? owner : db + "." + owner;
}

// The owner is left out where the name resolves without it: the source has no owners, the owner is
// PUBLIC, or it equals the database's own owner under the connection's comparison. Null owners
// compare as empty texts, so two null owners also leave the name bare.
std::string ownerQualified(const CmgConnection* conn, const std::string& name) {
  const char* owner = conn->currentOwner != nullptr ? conn->currentOwner : "";
  if ((conn->flags & kConnNoOwners) != 0 || std::strcmp(owner, "PUBLIC") == 0) return name;
  const CmgNameCompare same = conn->nameCompare != nullptr ? conn->nameCompare : &utlStrCmp;
  if (same(owner, conn->databaseOwner != nullptr ? conn->databaseOwner : "") == 0) return name;
  return std::string(owner) + "." + name;
}

// Adds the current database only to a name that has no qualifier yet, and strips an empty one.
// With database PROD, Oracle turns "T" into "T@PROD" and "T@.." into "T", while "T@X" stays. DB2
// turns "T" into "PROD.T" and "A..T" into "T", while "O.T" stays.
std::string databaseQualified(const CmgConnection* conn, const std::string& name) {
  const std::string db = stringOf(conn->database);
  switch (conn->dialect) {
    case kDialectOracle: {
      const size_t at = name.find('@');
      if (at == std::string::npos) return db.empty() ? name : name + "@" + db;
      const std::string link = name.substr(at + 1);
      return link.empty() || link == ".." ? name.substr(0, at) : name;
    }
    case kDialectDb2: {
      const size_t dot = name.rfind('.');
      if (dot == std::string::npos) return db.empty() ? name : db + "." + name;
      return dot == 0 || name[dot - 1] == '.' ? name.substr(dot + 1) : name;
    }
    case kDialectProgress:
      return !db.empty() && name.find('.') == std::string::npos ? db + "." + name : name;
    default:
      return name;
  }
}

// Moves the link to the front and keeps three parts, so a missing owner shows as two dots: "T@X"
// becomes "X..T", "O.T@X" becomes "X.O.T" and "T@.." becomes "..T".
std::string oracleLink(const std::string& name) {
  const size_t at = name.find('@');
  if (at == std::string::npos) return name;
  const std::string part = name.substr(0, at);
  std::string link = name.substr(at + 1);
  if (link == "..") link.clear();
  return link + "." + (part.find('.') == std::string::npos ? "." : "") + part;
}

// Turns a bracketed qualifier and the text after it into a search pattern. "[X]T" gives "*T@X" for
// an Oracle source and "X.*T" otherwise; Oracle's "[..]T" gives "*T@". Input without a closing
// bracket is returned unchanged.
std::string pattern(const CmgConnection* conn, bool file, const std::string& input) {
  const size_t close = input.find(']');
  if (close == std::string::npos || input.empty()) return input;
  std::string qualifier = input.substr(1, close - 1);
  const std::string rest = input.substr(close + 1);
  if (!file && conn->dialect == kDialectOracle)
    return "*" + rest + "@" + (qualifier == ".." ? "" : qualifier);
  return qualifier + ".*" + rest;
}

// Items 10 to 13: names rewritten in place.
void rewriteName(CmgConnection* conn, uint16_t item, bool file, char* buffer) {
  // The buffer is both input and output, so the name is copied before anything is written back.
  // Cases that match no branch, such as item 12 outside Oracle, write the same name again.
  const std::string in = buffer;
  std::string out = in;
  if (item == 13)
    out = pattern(conn, file, in);
  else if (!file && item == 10)
    out = ownerQualified(conn, in);
  else if (!file && item == 11)
    out = databaseQualified(conn, in);
  else if (!file && item == 12 && conn->dialect == kDialectOracle)
    out = oracleLink(in);
  put(buffer, out, kLongOut);
}

std::string fileItem(uint16_t item) {
  std::string drive, dir;
  switch (item) {
    case 2:
      return loadString(kCmgStrFileName);
    case 3:
      return loadString(kCmgStrFiles);
    case 4:
      return loadString(kCmgStrDirectory);
    case 5:
      return loadString(kCmgStrDirectories);
    default:
      break;
  }
  // Reached only by items 6 to 9; the captions above return without touching the file system.
  currentDirectory(&drive, &dir);
  if (item == 6) return drive;
  if (item == 7) return dir;
  return drive + ":" + dir;  // items 8 and 9
}

std::string sourceItem(CmgConnection* conn, uint16_t item) {
  switch (item) {
    case 2:
      return driverLabel(conn, kInfoTableCaption);
    case 3:
      return listOf(driverLabel(conn, kInfoTableCaption));
    case 4:
      return driverLabel(conn, kInfoDirectoryCaption);
    case 5:
      return listOf(driverLabel(conn, kInfoDirectoryCaption));
    case 6:
      return stringOf(conn->database);
    case 7:
      return stringOf(conn->currentOwner);
    case 8:
      return location(conn);
    case 9:
      // For Oracle and DB2 this differs from item 8: it gives the login owner while a database is
      // set, and the current owner when none is. The other dialects give the same text as item 8.
      if (conn->dialect == kDialectOracle || conn->dialect == kDialectDb2)
        return stringOf(conn->database).empty() ? stringOf(conn->currentOwner) : stringOf(conn->loginOwner);
      return location(conn);
    default:
      return "";
  }
}

}  // namespace

// Items 10 to 13 read the buffer as input, so the caller must fill it with a terminated name
// first; for the other items it is output only.
ZB_EXPORT void CMGGETINFO(CmgConnection* conn, uint16_t item, char* buffer) noexcept {
  if (buffer == nullptr) return;
  if (conn != nullptr) {
    CmgContext* ctx = conn->manager;
    CMGCLEARERROR(ctx);
    // Connects on first use, because the answers come from the driver or from what the connect
    // recorded. Items 1 and 14 need only the connection record, and kept files have no driver to
    // wait for, so these never open a logon dialog.
    if (conn->driver == nullptr && (conn->flags & kConnKeptFile) == 0 && item != 1 && item != 14) {
      CMGCONNECT(conn, nullptr, kLogonDialogs);
      // The outcome is read from the error id, which is why the error is cleared before the
      // connect. On failure the buffer is emptied, even for items 10 to 13, where it held the
      // caller's name.
      if (ctx->errorId != 0) {
        buffer[0] = '\0';
        return;
      }
    }
  }
  const bool file = conn == nullptr || conn->extensionList != nullptr;
  if (item >= 10 && item <= 13) {
    // Without a connection the names stay as they are.
    if (conn != nullptr) rewriteName(conn, item, file, buffer);
    return;
  }
  // Stays empty for unknown items, and for items 1 and 14 without a connection, so the caller
  // still gets a terminated text.
  std::string out;
  if (item == 1 && conn != nullptr)
    out = displayName(conn);
  else if (item == 14 && conn != nullptr)
    out = stringOf(conn->extensionList);
  else if (item >= 2 && item <= 9)
    out = file ? fileItem(item) : sourceItem(conn, item);
  put(buffer, out, kShortOut);
}

// The return value carries only the result of a directory change. For database and owner changes
// it is 0 on success and failure alike, so callers must look at the context's error id.
ZB_EXPORT int16_t CMGSETINFO(CmgConnection* conn, uint16_t item, char* text) noexcept {
  if (text == nullptr) return 0;
  CmgContext* ctx = conn != nullptr ? conn->manager : nullptr;
  if (ctx != nullptr) CMGCLEARERROR(ctx);
  if (conn == nullptr || conn->extensionList != nullptr) {
    // A drive change needs a text such as "c:"; anything else for item 6 is ignored. The first
    // character is tested before the second, so an empty text is not read past its end.
    if (item == 6 && text[0] != '\0' && text[1] == ':')
      return static_cast<int16_t>(utlChangeDirectory(text, kUtlChangeDrive));
    if (item == 7) return static_cast<int16_t>(utlChangeDirectory(text, kUtlChangeDir));
    return 0;
  }
  const bool keepCase = conn->dialect == kDialectSqlServer;
  if (item == 6) {
    // The caller's text is emptied to show that no database was set.
    if ((conn->flags & kConnDatabases) == 0) {
      text[0] = '\0';
      return 0;
    }
    // ".." stands for no database here. It is emptied before the driver call, and the same empty
    // text is then recorded, so location() shows the owner alone.
    if ((conn->dialect == kDialectOracle || conn->dialect == kDialectDb2) &&
        std::strcmp(text, "..") == 0)
      text[0] = '\0';
    // The driver switches before the record is touched, so when it refuses, the recorded names
    // still describe the database in use.
    const int16_t status = DBCONTEXT(conn->driver, text, kDrvTerminated, 0, kCtxSetDatabase);
    if (cmgFailed(status)) {
      cmgDriverFailed(ctx, conn->driver, nullptr, status);
      return 0;
    }
    // Read after the switch, since it belongs to the new database. It becomes both the database
    // owner and the current owner, so item 10 leaves names bare until item 7 selects another
    // owner.
    const std::string owner = driverLabel(conn, kInfoOwner);
    char* db = cmgCopy(ctx, text);
    char* dbOwner = cmgCopy(ctx, owner.c_str());
    char* current = cmgCopy(ctx, owner.c_str());
    // The old texts are freed only once all three copies exist; otherwise a shortage of memory
    // would leave the record with null or freed names.
    if (db == nullptr || dbOwner == nullptr || current == nullptr) {
      cmgFree(ctx, db);
      cmgFree(ctx, dbOwner);
      cmgFree(ctx, current);
      cmgSetError(ctx, kCmgMsgNoMemory, nullptr);
      return 0;
    }
    if (!keepCase) win::AnsiUpper(db);
    cmgFree(ctx, conn->database);
    cmgFree(ctx, conn->databaseOwner);
    cmgFree(ctx, conn->currentOwner);
    conn->database = db;
    conn->databaseOwner = dbOwner;
    conn->currentOwner = current;
  } else if (item == 7) {
    // Owners are only recorded, without a driver call. A source that has none empties the caller's
    // text, as item 6 does.
    if ((conn->flags & kConnNoOwners) != 0) {
      text[0] = '\0';
      return 0;
    }
    char* owner = cmgCopy(ctx, text);
    if (owner == nullptr) {
      cmgSetError(ctx, kCmgMsgNoMemory, nullptr);
      return 0;
    }
    if (!keepCase) win::AnsiUpper(owner);
    cmgFree(ctx, conn->currentOwner);
    conn->currentOwner = owner;
  }
  return 0;
}

// Kind 0 matches a display name, kind 1 a source name this client can use, and kind 2 a file name
// by its extension. The first match in list order wins; any other kind finds nothing.
ZB_EXPORT CmgConnection* CMGCONFROMSTRING(CmgContext* ctx, uint16_t kind,
                                          const char* text) noexcept {
  if (ctx == nullptr || text == nullptr) return nullptr;
  CMGCLEARERROR(ctx);
  for (CmgConnection* c = ctx->connections; c != nullptr; c = c->next) {
    const char* source = c->sourceName != nullptr ? c->sourceName : "";
    if (kind == 0) {
      const size_t n = std::strlen(source);
      // A shorter text cannot start with the source name, and the loop below would read past its
      // end.
      if (std::strlen(text) < n) continue;
      bool same = true;
      for (size_t i = 0; i < n && same; ++i)
        same = win::AnsiUpperChar(text[i]) == win::AnsiUpperChar(source[i]);
      if (!same) continue;
      const char* rest = text + n;
      // The bare name belongs to sequence 1. For the others the whole run of digits must equal the
      // sequence: "SALES2-HOST" leaves "2-HOST" and matches 2, while "SALES12" does not. What
      // follows the digits is not compared.
      if (*rest == '\0' && c->displaySequence == 1) return c;
      size_t digits = 0;
      while (rest[digits] >= '0' && rest[digits] <= '9') ++digits;
      if (digits != 0 && std::string(rest, digits) == std::to_string(c->displaySequence)) return c;
    } else if (kind == 1) {
      // loggedOn holds one bit per client, chosen by the client number modulo 64. Kept files need
      // no logon.
      const bool usable = (c->flags & kConnKeptFile) != 0 ||
                          (c->loggedOn & (uint64_t{1} << (ctx->clientNumber & 63))) != 0;
      if (usable && utlStrCmpI(source, text) == 0) return c;
    } else if (kind == 2) {
      const char* dot = std::strrchr(text, '.');
      if (dot == nullptr || c->extensionList == nullptr) continue;
      std::string list = c->extensionList;
      // For "dbf,db" the starts are 0 and 4, and 7 then ends the loop. The bound includes the
      // list's size so that an empty last item is compared too; it matches a name ending in a dot.
      for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (utlStrCmpI(list.substr(start, comma - start).c_str(), dot + 1) == 0) return c;
        start = comma + 1;
      }
    }
  }
  return nullptr;
}

// The context's iteration slot holds the connection returned last, so that record must still be in
// the list at the next call. CMGNAMES keeps a different type in the same slot: finish one
// iteration, or null the slot, before starting the other.
ZB_EXPORT CmgConnection* CMGCONNECTIONS(CmgContext* ctx, uint16_t flags) noexcept {
  if (ctx == nullptr) return nullptr;
  CMGCLEARERROR(ctx);
  auto* last = static_cast<CmgConnection*>(ctx->iteration);
  CmgConnection* c = last != nullptr ? last->next : ctx->connections;
  const uint64_t bit = uint64_t{1} << (ctx->clientNumber & 63);
  for (; c != nullptr; c = c->next) {
    // This filter comes first and so applies to kept files and other sources alike.
    if ((flags & kIterSkipNoItem12) != 0 && (c->flags & kConnNoItem12) != 0) continue;
    if ((c->flags & kConnKeptFile) != 0) {
      if ((flags & kIterKeptFiles) != 0) break;
    } else if ((flags & kIterOthers) != 0 && c->driver != nullptr && (c->loggedOn & bit) != 0) {
      break;
    }
  }
  // At the end this stores null, so the following call starts again from the head of the list.
  ctx->iteration = c;
  return c;
}

namespace {
// One listing's state; position points into names, so the block must not be copied or moved.
struct NamesIteration {
  char* position;
  char names[kNamesBufferSize];
};
}  // namespace

ZB_EXPORT void CMGNAMES(CmgContext* ctx, uint16_t flags, char* buffer) noexcept {
  if (buffer == nullptr) return;
  buffer[0] = '\0';
  if (ctx == nullptr) return;
  CMGCLEARERROR(ctx);
  auto* it = static_cast<NamesIteration*>(ctx->iteration);
  if (it == nullptr) {
    it = static_cast<NamesIteration*>(MEMALLOCZ(ctx->pool, sizeof(NamesIteration)));
    if (it == nullptr) return;
    // With a null key, Windows returns all key names of the section, each NUL-terminated, with one
    // more NUL after the last. That empty name ends the loop below. The names are read once, so
    // later edits of the file do not disturb a running listing.
    win::GetPrivateProfileString(ctx->section, nullptr, "", it->names, kNamesBufferSize,
                                 kCmgIniFile);
    it->position = it->names;
    ctx->iteration = it;
  }
  while (*it->position != '\0') {
    // The position moves on before the filter, so a skipped name is not met again.
    const char* name = it->position;
    it->position += std::strlen(name) + 1;
    const CmgConnection* rec = ctx->connections;
    while (rec != nullptr &&
           !(rec->sourceName != nullptr && std::strcmp(rec->sourceName, name) == 0))
      rec = rec->next;
    // A configured name without a connection record counts as not kept, and so comes with
    // kIterOthers.
    const bool kept = rec != nullptr && (rec->flags & kConnKeptFile) != 0;
    if ((kept && (flags & kIterKeptFiles) != 0) || (!kept && (flags & kIterOthers) != 0)) {
      put(buffer, name, kNameOut);
      return;
    }
  }
  // The buffer is still empty here, which tells the caller the listing has ended. Clearing the
  // slot makes the next call read the file afresh.
  MEMFREE(ctx->pool, it);
  ctx->iteration = nullptr;
}
