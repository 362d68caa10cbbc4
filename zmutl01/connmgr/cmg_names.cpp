// SQL names in the connection's dialect: whether a name may be written plainly, quoting the parts
// that may not, splitting and composing qualified table names, and the dialect's function list.
// Character classes are those of Windows ANSI (Latin-1).
#include <cstring>
#include <string_view>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/resource.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/foundation/tok_token.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_cmg.h"

namespace {

// Tests, quotes, splits and rebuilds SQL names by the rules of the connection's dialect, and hands
// out the names of the dialect's function list one per call. The validity test and the quoting
// share the reserved-word lookup but apply separate character rules, so a lower-case name can fail
// the test and still be written without quotes. Parsing reports in a flag word which parts stood
// in quotes, and construction uses that word to put the quotes back. The function list keeps its
// position in the context between calls, so a caller must go on until it gets 0 for that state to
// be freed.
constexpr size_t kWordSize = 256;
constexpr size_t kPartSize = 80;  // database, owner, table and extra buffers

// Each call's error fields describe that call only; a hand-made record may have no context.
void clearErrorOf(CmgConnection* conn) {
  if (conn != nullptr) CMGCLEARERROR(conn->manager);
}

// The words must stay in capitals, because reserved() compares them with an upper-cased copy of
// the name.
constexpr std::string_view kReserved[] = {
    "ALL",       "DISTINCT", "FROM",    "WHERE", "ORDER",   "GROUP",   "HAVING", "UNION",
    "INTERSECT", "MINUS",    "CONNECT", "FOR",   "COMPUTE", "OPTIONS", "NOT",    "NULL",
};

// C0 to DE holds the accented capitals; D7 among them is the multiplication sign and is left out,
// as isLower leaves out F7, the division sign.
bool isUpper(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7);
}
bool isLower(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 0xDF && c != 0xF7); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isLetter(unsigned char c) { return isUpper(c) || isLower(c); }

uint16_t dialectOf(const CmgConnection* conn) { return conn != nullptr ? conn->dialect : 0; }
// These two dialects get the narrower rules: no # or $ in a name and no leading underscore.
bool dbaseLike(uint16_t d) { return d == kDialectDbase || d == kDialectParadox; }
// A null connection counts as one with owners, so its names keep all three places.
bool noOwners(const CmgConnection* conn) {
  return conn != nullptr && (conn->flags & kConnNoOwners) != 0;
}

bool reserved(std::string_view word) {
  // A word that would not fit the buffer is longer than every reserved word, so the answer is no
  // without a comparison.
  if (word.size() >= kWordSize) return false;
  char upper[kWordSize];
  for (size_t i = 0; i < word.size(); ++i) upper[i] = win::AnsiUpperChar(word[i]);
  const std::string_view w(upper, word.size());
  for (std::string_view r : kReserved)
    if (r == w) return true;
  return false;
}

// Whether the part [b, e) may be written plainly (the rule of CMGMAKEVALIDNAME: either case).
bool plainPart(const char* b, const char* e, uint16_t d) {
  // An empty part is not plain, so CMGMAKEVALIDNAME writes it as a pair of quotes.
  if (b == e) return false;
  const auto first = static_cast<unsigned char>(*b);
  if (!(isLetter(first) || (!dbaseLike(d) && (first == '#' || first == '_')))) return false;
  for (const char* p = b + 1; p < e; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    // In Progress a backslash passes, and so does whatever follows it: A\-B is plain while A-B
    // needs quotes.
    if (d == kDialectProgress && (c == '\\' || p[-1] == '\\')) continue;
    if (isLetter(c) || isDigit(c) || c == '_') continue;
    if (!dbaseLike(d) && (c == '#' || c == '$')) continue;
    return false;
  }
  // The lookup ignores case, so a part such as Order passes the character tests but is still
  // quoted.
  return !reserved({b, static_cast<size_t>(e - b)});
}

void copyPart(char* out, const char* text, size_t n) {
  // A longer text is cut to 79 characters, so each output buffer must hold 80 bytes.
  if (n >= kPartSize) n = kPartSize - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
}

// A token that begins with the name quote loses its first and last characters.
bool unquote(const CmgConnection* conn, const char* token, char* out) {
  const char q = conn != nullptr ? conn->nameQuote : '\0';
  const size_t n = std::strlen(token);
  // The length test keeps n - 2 from wrapping on a lone quote; a quoted AB has n = 4 and yields 2
  // characters.
  if (q != '\0' && token[0] == q && n >= 2) {
    copyPart(out, token + 1, n - 2);
    return true;
  }
  copyPart(out, token, n);
  return false;
}

bool isPunctuation(const char* token, uint16_t mode) {
  // A longer token is taken as a name whatever its characters are.
  if (token[1] != '\0') return false;
  if (mode == kTokModeFileName) return std::strchr(",()/", token[0]) != nullptr;
  return !(isLetter(static_cast<unsigned char>(token[0])) || token[0] == '_' || token[0] == '#' ||
           isDigit(static_cast<unsigned char>(token[0])));
}

// The parts move one place towards the database (two without owners); the table becomes table.
void shiftParts(const CmgConnection* conn, char* database, char* owner, char* table,
                uint16_t* flags, const char* newTable) {
  // Without owners the old table name is the database, so it and its quote bit skip the owner's
  // place. The mask keeps three bits, one for each part, and drops what is shifted beyond them.
  if (noOwners(conn)) {
    std::strcpy(database, table);
    *flags = static_cast<uint16_t>((*flags << 2) & 7);
  } else {
    // The owner must be saved in the database before the table overwrites it.
    std::strcpy(database, owner);
    std::strcpy(owner, table);
    *flags = static_cast<uint16_t>((*flags << 1) & 7);
  }
  std::strcpy(table, newTable);
}

}  // namespace

// The connection is ignored: the list is the same for every dialect, and the context's error
// fields are left alone.
ZB_EXPORT int16_t CMGISRESERVEDWORD(CmgConnection*, const char* word) noexcept {
  if (word == nullptr) return 0;
  return reserved(word) ? 1 : 0;
}

// Tests a single part, not a qualified name: a dot fails, except in Progress after a backslash.
ZB_EXPORT int16_t CMGISVALIDNAME(CmgConnection* conn, const char* name) noexcept {
  clearErrorOf(conn);
  if (name == nullptr || name[0] == '\0') return 0;
  const uint16_t d = dialectOf(conn);
  const auto first = static_cast<unsigned char>(name[0]);
  if (dbaseLike(d)) {
    if (!isUpper(first)) return 0;
    for (const char* p = name + 1; *p != '\0'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (!(isUpper(c) || isDigit(c) || c == '_')) return 0;
    }
  } else {
    // SQL Server accepts small letters everywhere, Progress only after the first character: there
    // Ab passes and aB fails. In the remaining dialects of this branch a small letter fails at any
    // place.
    const bool lowerOk = d == kDialectSqlServer || d == kDialectProgress;
    if (!(isUpper(first) || first == '#' || first == '_' ||
          (d == kDialectSqlServer && isLower(first))))
      return 0;
    for (const char* p = name; *p != '\0'; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (isUpper(c) || isDigit(c) || c == '_' || c == '#' || c == '$') continue;
      if (lowerOk && isLower(c)) continue;
      // The test p > name keeps p[-1] from reading before the start of the name.
      if (d == kDialectProgress && (c == '\\' || (p > name && p[-1] == '\\'))) continue;
      return 0;
    }
  }
  return reserved(name) ? 0 : 1;
}

// Quotes, in place, the parts that plainPart refuses: with " as the quote, A.my col.T becomes
// A."my col".T. The name must come in unquoted, since a part that already has quotes is not plain
// and would get a second pair.
ZB_EXPORT void CMGMAKEVALIDNAME(CmgConnection* conn, char* name) noexcept {
  clearErrorOf(conn);
  if (conn == nullptr || name == nullptr) return;
  const size_t length = std::strlen(name);
  const char q = conn->nameQuote;
  // The caller's buffer has room for two quotes per part; a name too long for the work buffer
  // is left as it is.
  char out[2 * kWordSize];
  if (q == '\0' || length >= kWordSize) return;
  char* w = out;
  for (const char* p = name;;) {
    const char* e = std::strchr(p, '.');
    if (e == nullptr) e = name + length;
    const bool plain = plainPart(p, e, conn->dialect);
    if (!plain) *w++ = q;
    std::memcpy(w, p, static_cast<size_t>(e - p));
    w += e - p;
    if (!plain) *w++ = q;
    if (*e == '\0') break;
    *w++ = '.';
    p = e + 1;
  }
  *w = '\0';
  // The result is built apart and copied back at the end, because an added quote would overwrite
  // characters not yet read. The extra byte is the terminator.
  std::memcpy(name, out, static_cast<size_t>(w - out) + 1);
}

// Reads one name and leaves *text behind it; a comma ends the name and is consumed, so a list is
// parsed by repeated calls. The outputs other than extra must not be null. Names enter at the
// table and push the earlier ones up: for D.O.T the table is D, then O with owner D, then T with
// owner O and database D.
ZB_EXPORT int16_t CMGTABLENAMEPARSE(CmgConnection* conn, const char** text, char* database,
                                    char* owner, char* table, uint16_t* flags,
                                    char* extra) noexcept {
  // The outputs are emptied before the null tests, so a call without text still leaves usable
  // empty strings.
  database[0] = owner[0] = table[0] = '\0';
  *flags = 0;
  if (extra != nullptr) extra[0] = '\0';
  if (text == nullptr || *text == nullptr) return 0;
  CmgContext* ctx = conn != nullptr ? conn->manager : nullptr;
  if (ctx != nullptr) CMGCLEARERROR(ctx);
  const uint16_t d = dialectOf(conn);
  const bool files = d == kDialectNetWareSql || (conn != nullptr && conn->extensionList != nullptr);
  const uint16_t mode = files ? kTokModeFileName : kTokModeSqlName;
  const uint16_t keepCase = d == kDialectSqlServer ? kTokKeepCaseFlag : 0;
  const auto tokFlags = static_cast<uint16_t>(mode | kTokReturnErrorsFlag | keepCase);
  bool afterAt = false, expectName = true, started = false;
  while (true) {
    char token[kTokenBufferSize];
    // The tokenizer moves *text, so the start is kept for the error to show the text at which the
    // failing token began.
    const char* before = *text;
    if (uint16_t err = tokNextToken(token, text, tokFlags); err != 0) {
      cmgSetError(ctx, static_cast<int16_t>(err), before);
      return static_cast<int16_t>(err);
    }
    if (token[0] == '\0' || std::strcmp(token, ",") == 0) return 0;
    if (afterAt) {
      afterAt = false;
      // Here the word after @ stays with the table, so EMP@X is one table name; in the other
      // dialects X becomes the database. A suffix that would not fit in the 80 bytes is left off.
      if (d == kDialectSqlBase) {
        const size_t n = std::strlen(table);
        if (n + 1 + std::strlen(token) < kPartSize) {
          table[n] = '@';
          std::strcpy(table + n + 1, token);
        }
      } else if (unquote(conn, token, database)) {
        *flags |= kNameDatabaseQuoted;
      }
    } else if (std::strcmp(token, "@") == 0) {
      afterAt = true;
    } else if (std::strcmp(token, ".") == 0) {
      // A second "." stands for an empty part (D..T: database D, no owner, table T).
      if (expectName && started) shiftParts(conn, database, owner, table, flags, "");
      // Only after a dot is another name part accepted; without this the next word would be
      // treated as extra text.
      expectName = started = true;
    } else if (expectName && !isPunctuation(token, mode)) {
      expectName = false;
      started = true;
      // The shift comes first, so that the previous name and its quote bit have moved on before
      // the table and its bit are set.
      shiftParts(conn, database, owner, table, flags, "");
      if (unquote(conn, token, table)) *flags |= kNameTableQuoted;
    } else if (extra != nullptr && (d != kDialectSqlServer || utlStrCmpI(token, "HOLDLOCK") == 0)) {
      // A later token replaces an earlier one. For SQL Server only HOLDLOCK, in either case, gets
      // here, so other words cannot displace it.
      copyPart(extra, token, std::strlen(token));
    }
  }
}

// The output needs room for the three parts, their separators, the terminator and two quotes for
// each quoted part, as no size is passed in.
ZB_EXPORT void CMGTABLENAMECONSTRUCT(CmgConnection* conn, const char* database, const char* owner,
                                     const char* table, uint16_t flags, char* output) noexcept {
  clearErrorOf(conn);
  if (output == nullptr) return;
  const uint16_t d = dialectOf(conn);
  const char q = conn != nullptr ? conn->nameQuote : '\0';
  char* w = output;
  auto put = [&](const char* part, bool quoted) {
    if (quoted && q != '\0') *w++ = q;
    const size_t n = std::strlen(part);
    std::memcpy(w, part, n);
    w += n;
    if (quoted && q != '\0') *w++ = q;
  };
  database = database != nullptr ? database : "";
  owner = owner != nullptr ? owner : "";
  // Oracle takes the database at the end and Extended Edition leaves it out: D, O and T give O.T@D
  // and O.T there, but D.O.T in other dialects with owners.
  if (d != kDialectOracle && d != kDialectExtendedEdition && database[0] != '\0') {
    put(database, (flags & kNameDatabaseQuoted) != 0);
    *w++ = '.';
  }
  if (!noOwners(conn)) {
    if (owner[0] != '\0' && !(d == kDialectXdb && utlStrCmpI(owner, "PUBLIC") == 0))
      put(owner, (flags & kNameOwnerQuoted) != 0);
    // The dot is written for an empty owner too when a database precedes it, giving D..T; a table
    // alone gets no dot.
    if (w != output) *w++ = '.';
  }
  put(table != nullptr ? table : "", (flags & kNameTableQuoted) != 0);
  if (d == kDialectOracle && database[0] != '\0') {
    *w++ = '@';
    put(database, (flags & kNameDatabaseQuoted) != 0);
  }
  *w = '\0';
}

namespace {

struct FunctionList {
  uint16_t dialect;
  const char* resource;
};
// A dialect without an entry here has an empty list: its first call already returns 0.
constexpr FunctionList kFunctionLists[] = {
    {kDialectText, "VELDFUNC"},        {kDialectDbase, "VELDFUNC"},
    {kDialectXls, "VELDFUNC"},         {kDialectBtrieve, "VELDFUNC"},
    {kDialectSqlServer, "SQLSVRFUNC"}, {kDialectExtendedEdition, "IBMDBMFUNC"},
    {kDialectOracle, "ORACLEFUNC"},    {kDialectParadox, "PARADOXFUNC"},
    {kDialectDb2, "DB2FUNC"},          {kDialectNetWareSql, "XQLFUNC"},
    {kDialectIngres, "INGRESFUNC"},    {kDialectXdb, "XDBFUNC"},
    {kDialectSqlBase, "GUPFUNC"},      {kDialectInformix, "INFFUNC"},
    {kDialectProgress, "PROFUNC"},     {kDialectTandem, "TDMFUNC"},
};
// The Windows resource type RT_RCDATA.
constexpr uint16_t kRcData = 10;

// The state of a function-list iteration, in the context's iteration slot.
struct FunctionIteration {
  // next and end point into the locked resource, end one past its last byte; both are null when no
  // list was found.
  win::HGLOBAL resource;
  const char* next;
  const char* end;
};

}  // namespace

// Returns the length of the next name with its terminator, so ABS gives 4. The name points into
// the resource and must be used or copied before the call that returns 0, which frees it. The
// iteration slot must be null at the start and left alone until then.
ZB_EXPORT uint16_t CMGGETFUNCTIONS(CmgConnection* conn, const char** name) noexcept {
  clearErrorOf(conn);
  if (name == nullptr) return 0;
  *name = nullptr;
  if (conn == nullptr || conn->manager == nullptr) return 0;
  CmgContext* ctx = conn->manager;
  auto* it = static_cast<FunctionIteration*>(ctx->iteration);
  if (it == nullptr) {
    // When no list is found below, next stays null and this same call frees the record and returns
    // 0.
    it = static_cast<FunctionIteration*>(MEMALLOCZ(nullptr, sizeof(FunctionIteration)));
    if (it == nullptr) return 0;
    ctx->iteration = it;
    for (const FunctionList& f : kFunctionLists) {
      if (f.dialect != conn->dialect) continue;
      const win::HINSTANCE self = utlOwnInstance();
      win::HRSRC r = win::FindResource(self, f.resource, win::MAKEINTRESOURCE(kRcData));
      if (r == nullptr) break;
      it->resource = win::LoadResource(self, r);
      it->next = static_cast<const char*>(win::LockResource(it->resource));
      it->end = it->next != nullptr ? it->next + win::SizeofResource(self, r) : nullptr;
      break;
    }
  }
  // Names are read only inside the resource: a list without its final empty name ends there.
  if (it->next != nullptr && it->next < it->end && *it->next != '\0') {
    // A last name that has no terminator inside the resource is not handed out; the iteration ends
    // instead.
    const void* nul = std::memchr(it->next, 0, static_cast<size_t>(it->end - it->next));
    if (nul != nullptr) {
      const auto n = static_cast<size_t>(static_cast<const char*>(nul) - it->next);
      *name = it->next;
      it->next += n + 1;
      return static_cast<uint16_t>(n + 1);
    }
  }
  if (it->resource != 0) win::FreeResource(it->resource);
  MEMFREE(nullptr, it);
  // With the slot empty, the next call starts again at the first name.
  ctx->iteration = nullptr;
  return 0;
}
