// A scriptable database driver for the connection manager's tests. It is loaded through the real
// loading path (lib<name>01.so in the folder of ZMUTL01) and is told what to do by its own section
// of "ZBX.INI" (TESTDRV_SECTION), read afresh at each call that needs it:
//
//   Version          answer to capability 12.26 (default 0x00050001)
//   Cap<c>.<i>       answer to capability class c, item i (defaults in kDefaultCaps)
//   Info<n>          text of DBGETINFO item n (default: Info1=DBASE)
//   ConnectResult    DBCONNECT's result; ConnectErrorCode, ConnectNative, ConnectText fill the
//                    connect block's error fields
//   Fail<ENTRY>      status that the entry returns instead of working (for example FailPREPARE=3);
//                    with Queue<ENTRY>=0 no error is queued for DBERROR
//   ErrorKind, ErrorNative, ErrorText   the error queued by a failing entry
//   Types            DBGETTYPEINFO rows: name:native:length:valuetype,...
//   Columns          DBCOLUMNS rows: name:native:length:decimals:nullable,...
//   Tables           DBTABLES rows: owner:name:type,...
//   Databases        DBDATABASES rows: name,...
//   Result           columns of a prepared statement:
//                    name:native:valuetype[:display[:nullable[:precision]]],...
//   ResultRows n     n generated rows, cell "R<row>C<column>"
//   Rows             scripted rows, ";" between rows and "|" between cells: "~" is NULL, "*<n>" a
//                    generated value of n bytes (served in pieces like any long value), a cell of
//                    a numeric column (value types 4 and 5) a number; Rows wins over ResultRows
//   Option0x<hhhh>   DBGETOPTION's answer for that option (four upper-case hex digits; default 0)
//   Cap9.0           fetch orientations (bits of kCap9...): 0x01 a forward-only driver
//   ReadOnlyColumns  column numbers that option 0x4013 answers as not updatable: 2,3
//   Names<t>         column names of table use t that option 0x4026 hands out: A,B
//   FailPrepareOf    DBPREPARE of a text containing this one fails with 3 (error queued)
//   ChangeCount      DBCOUNT of an INSERT, UPDATE or DELETE (default: as any statement)
//   LockRows         rows of the statement DBLOCK makes (as Rows; default: Rows); FailLOCK refuses
//   FailAt, FailAtResult   the FailAt-th counted call of a connection (DBPREPARE, DBEXECUTE,
//                    DBFETCH, DBGETDATA, DBBINDCOL, counted from connect) returns FailAtResult
//                    (default 3) with the error queued; a DBPREPARE told to warn (1) still
//                    makes its statement
//
// A text value is handed out in pieces: DBGETDATA copies at most the caller's length, reports -1
// while more follows, and the next DBGETDATA of the column continues there.
//
// Every call is appended, one line each, to <Windows directory>/<section>.log (the journal), so
// that tests can read what the manager sent even after the library was unloaded. Variants of the
// library leave out entries (TESTDRV_NO_<ENTRY>) to show how the manager treats missing exports.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/memory.h"
#include "platform/kernel/profile.h"
#include "zmutl01/include/zb_driver.h"

#ifndef TESTDRV_SECTION
#define TESTDRV_SECTION "ZBTST"
#endif

namespace {

constexpr const char* kSection = TESTDRV_SECTION;
constexpr const char* kIni = "ZBX.INI";

std::string setting(const std::string& key, const char* fallback = "") {
  char buffer[1024];
  win::GetPrivateProfileString(kSection, key.c_str(), fallback, buffer, sizeof buffer, kIni);
  return buffer;
}

long number(const std::string& key, long fallback) {
  const std::string text = setting(key);
  if (text.empty()) return fallback;
  return std::strtol(text.c_str(), nullptr, 0);
}

void journal(const std::string& line) {
  // Journal=0 switches the journal off for the life of this load (benchmarks).
  static const bool enabled = number("Journal", 1) != 0;
  if (!enabled) return;
  char dir[512];
  win::GetWindowsDirectory(dir, sizeof dir);
  std::string path = std::string(dir) + "/" + kSection + ".log";
  if (std::FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at - start));
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// ---- records ------------------------------------------------------------------------------

struct Error {
  int16_t kind;
  int32_t native;
  std::string text;
};

struct Cell {
  std::string text;
  int width = 0;  // 0 text, else 1, 2 or 4 bytes of value
  long value = 0;
  bool null = false;
};

struct Column {
  std::string name;
  uint16_t native;
  uint16_t valueType;
  int32_t display = 12;
  int16_t nullable = 1;
  int32_t precision = 10;  // the declared length DBDESCRIBECOL gives
};

struct Binding {
  void* buffer = nullptr;
  int32_t* length = nullptr;
  int32_t capacity = 0;
};

struct Connection;

struct Statement {
  Connection* conn;
  std::string sql;
  std::vector<Column> columns;
  std::vector<std::vector<Cell>> rows;
  long position = 0;  // 0 before the first row
  std::vector<Error> errors;
  std::vector<size_t> served;  // per column: bytes of the current value already handed out
  std::vector<Binding> bindings;
  uint32_t orientations = 0x3F;
  int16_t failFetch = 0;  // FailFETCH, read once: fetches are many
};

struct Connection {
  std::string connectString;
  std::vector<Error> errors;
  std::vector<std::unique_ptr<Statement>> statements;
  long failAt = 0;  // 0: no injected failure
  int16_t failAtResult = 3;
  long calls = 0;
};

Connection* conn(DrvConnHandle h) { return reinterpret_cast<Connection*>(h); }
Statement* stmt(DrvStmtHandle h) { return reinterpret_cast<Statement*>(h); }

// The status an entry is told to fail with (0: work normally); queues the error unless told not.
int16_t failure(const char* entry, std::vector<Error>* errors) {
  const int16_t status = static_cast<int16_t>(number(std::string("Fail") + entry, 0));
  if (status != 0 && number(std::string("Queue") + entry, 1) != 0 && errors != nullptr) {
    errors->push_back({static_cast<int16_t>(number("ErrorKind", 9000)),
                       static_cast<int32_t>(number("ErrorNative", 0)),
                       setting("ErrorText", "test driver error")});
  }
  return status;
}

Cell text(const std::string& s) { return Cell{s, 0, 0}; }
Cell num(const std::string& s, int width) {
  return Cell{"", width, std::strtol(s.c_str(), nullptr, 0)};
}

// A generated value of n bytes: letters cycling, so that pieces can be told apart.
std::string generated(size_t n) {
  std::string v(n, ' ');
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<char>('a' + (i % 26));
  return v;
}

[[maybe_unused]] Cell scriptedCell(const std::string& s, uint16_t valueType) {
  if (s == "~") return Cell{"", 0, 0, true};
  if (s.size() > 1 && s[0] == '*') return text(generated(std::strtoul(s.c_str() + 1, nullptr, 10)));
  if (valueType == 4) return num(s, 4);
  if (valueType == 5) return num(s, 2);
  return text(s);
}

// The counted call that is told to fail, with its error queued on the statement.
int16_t injected(Connection* c, std::vector<Error>* errors) {
  ++c->calls;
  if (c->failAt == 0 || c->calls != c->failAt) return 0;
  errors->push_back({9000, 0, "injected failure"});
  return c->failAtResult;
}

Statement* newStatement(Connection* c, std::string sql) {
  c->statements.push_back(std::make_unique<Statement>());
  Statement* s = c->statements.back().get();
  s->conn = c;
  s->sql = std::move(sql);
  return s;
}

// Catalog rows from a setting: each row's fields by "widths" (0 text, else a number width).
[[maybe_unused]] void fillRows(Statement* s, const std::string& key,
                               std::initializer_list<int> widths) {
  for (const std::string& row : split(setting(key), ',')) {
    std::vector<std::string> f = split(row, ':');
    std::vector<Cell> cells;
    size_t i = 0;
    for (int w : widths) {
      const std::string v = i < f.size() ? f[i] : "";
      cells.push_back(w == 0 ? text(v) : num(v, w));
      ++i;
    }
    s->rows.push_back(std::move(cells));
  }
}

// A statement over the Result columns with the scripted rows (or ResultRows generated ones).
[[maybe_unused]] Statement* scriptedStatement(Connection* c, std::string sql, const std::string& script) {
  Statement* s = newStatement(c, std::move(sql));
  for (const std::string& column : split(setting("Result"), ',')) {
    std::vector<std::string> f = split(column, ':');
    Column col{f[0], static_cast<uint16_t>(f.size() > 1 ? std::stoi(f[1]) : 1),
               static_cast<uint16_t>(f.size() > 2 ? std::stoi(f[2]) : 1)};
    if (f.size() > 3) col.display = static_cast<int32_t>(std::stol(f[3], nullptr, 0));
    if (f.size() > 4) col.nullable = static_cast<int16_t>(std::stoi(f[4]));
    if (f.size() > 5) col.precision = static_cast<int32_t>(std::stol(f[5], nullptr, 0));
    s->columns.push_back(col);
  }
  s->served.assign(s->columns.size(), 0);
  s->bindings.assign(s->columns.size(), Binding{});
  s->orientations = static_cast<uint32_t>(number("Cap9.0", 0x3F));
  s->failFetch = static_cast<int16_t>(number("FailFETCH", 0));
  for (const std::string& row : split(script, ';')) {
    std::vector<std::string> f = split(row, '|');
    std::vector<Cell> cells;
    for (size_t k = 0; k < s->columns.size(); ++k)
      cells.push_back(scriptedCell(k < f.size() ? f[k] : "~", s->columns[k].valueType));
    s->rows.push_back(std::move(cells));
  }
  const long rows = script.empty() ? number("ResultRows", 0) : 0;
  for (long r = 1; r <= rows; ++r) {
    std::vector<Cell> cells;
    for (size_t k = 1; k <= s->columns.size(); ++k)
      cells.push_back(text("R" + std::to_string(r) + "C" + std::to_string(k)));
    s->rows.push_back(std::move(cells));
  }
  return s;
}

struct CapDefault {
  uint16_t cls;
  uint32_t item;
  uint32_t answer;
};
constexpr CapDefault kDefaultCaps[] = {
    {12, 1, '\''}, {12, 2, '"'}, {12, 3, '.'}, {12, 4, '"'}, {12, 5, '{'},   {12, 6, '}'},
    {12, 7, 1},    {12, 12, 1},  {12, 15, 18}, {9, 0, 0x3F}, {2, 0, 0x8009},
};

}  // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int16_t DBCONNECT(uint32_t block, uint16_t mode, const char* text, int16_t, uint16_t,
                         uint16_t, uint16_t, uint16_t) noexcept {
  journal("DBCONNECT mode=" + std::to_string(mode) + " str=" + (text ? text : "(null)"));
  const int16_t result = static_cast<int16_t>(number("ConnectResult", 0));
  const win::HGLOBAL handle = static_cast<win::HGLOBAL>(block & 0xFFFF);
  auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(handle));
  if (b == nullptr) return kDrvNullHandle;
  if (result == kDrvOk || result == kDrvWarning) {
    auto* c = new Connection;  // owned by the manager's handle until DBCLOSE
    c->connectString = text ? text : "";
    c->failAt = number("FailAt", 0);
    c->failAtResult = static_cast<int16_t>(number("FailAtResult", 3));
    b->driverConnection = reinterpret_cast<DrvConnHandle>(c);
  } else {
    b->errorCode = static_cast<int16_t>(number("ConnectErrorCode", 0));
    b->nativeError = static_cast<int32_t>(number("ConnectNative", 0));
    const std::string message = setting("ConnectText");
    if (!message.empty()) {
      b->errorText = win::GlobalAlloc(win::GHND, static_cast<uint32_t>(message.size() + 1));
      std::memcpy(win::GlobalLock(b->errorText), message.c_str(), message.size() + 1);
      win::GlobalUnlock(b->errorText);
    }
  }
  win::GlobalUnlock(handle);
  return result;
}

EXPORT int16_t DBCLOSE(DrvConnHandle h) noexcept {
  journal("DBCLOSE");
  delete conn(h);
  return 0;
}

#ifndef TESTDRV_NO_GETCAPABILITY
EXPORT uint32_t DBGETCAPABILITY(DrvConnHandle, uint16_t cls, uint32_t item) noexcept {
  if (cls == kCapProperties && item == kProp12Version)
    return static_cast<uint32_t>(number("Version", 0x00050001));
  // Flag sets answer the subset of the flags asked about (item 0: the whole set).
  const bool flagSet = cls == 2 || cls == 3 || cls == 6 || cls == 9;
  const uint32_t key = flagSet ? 0 : item;
  uint32_t fallback = 0;
  for (const CapDefault& d : kDefaultCaps)
    if (d.cls == cls && d.item == key) fallback = d.answer;
  const auto answer = static_cast<uint32_t>(
      number("Cap" + std::to_string(cls) + "." + std::to_string(key), fallback));
  return flagSet && item != 0 ? answer & item : answer;
}
#endif

EXPORT int16_t DBGETINFO(DrvConnHandle, uint16_t item, char* buffer, uint16_t* length) noexcept {
  const std::string answer = setting("Info" + std::to_string(item), item == 1 ? "DBASE" : "");
  // Written without a terminator, as drivers may; the caller terminates.
  const size_t n = answer.size() < *length ? answer.size() : *length;
  std::memcpy(buffer, answer.data(), n);
  // InfoOverreport=1: a careless driver that reports the whole length, not what it wrote.
  *length = static_cast<uint16_t>(number("InfoOverreport", 0) != 0 ? answer.size() : n);
  return 0;
}

EXPORT int16_t DBCONTEXT(DrvConnHandle h, const char* text, int16_t, uint16_t,
                         uint16_t operation) noexcept {
  journal("DBCONTEXT op=" + std::to_string(operation) + " text=" + (text ? text : "(null)"));
  return failure("CONTEXT", &conn(h)->errors);
}

EXPORT int16_t DBTRANSACT(DrvConnHandle h, uint16_t operation) noexcept {
  journal("DBTRANSACT op=" + std::to_string(operation));
  return failure("TRANSACT", &conn(h)->errors);
}

// The statement that reads the row to lock: LockRows scripts its rows (default: Rows).
EXPORT int16_t DBLOCK(DrvConnHandle h, const char* table, const char* columns, const char* condition,
                      DrvStmtHandle* out) noexcept {
  journal(std::string("DBLOCK ") + table + " (" + columns + ") " + condition);
  *out = 0;
  if (int16_t f = failure("LOCK", &conn(h)->errors); f != 0) return f;
  const std::string rows = setting("LockRows");
  *out = reinterpret_cast<DrvStmtHandle>(
      scriptedStatement(conn(h), std::string("LOCK ") + table, rows.empty() ? setting("Rows") : rows));
  return 0;
}

#ifndef TESTDRV_NO_PREPARE
EXPORT int16_t DBPREPARE(DrvConnHandle h, const char* sql, int16_t, DrvStmtHandle* out) noexcept {
  journal(std::string("DBPREPARE ") + sql);
  *out = 0;
  if (int16_t f = failure("PREPARE", &conn(h)->errors); f != 0) return f;
  const std::string failOf = setting("FailPrepareOf");
  if (!failOf.empty() && std::string(sql).find(failOf) != std::string::npos) {
    conn(h)->errors.push_back({9000, 0, "refused: " + failOf});
    return 3;
  }
  const int16_t warned = injected(conn(h), &conn(h)->errors);
  if (warned != 0 && warned != kDrvWarning) return warned;
  Statement* s = scriptedStatement(conn(h), sql, setting("Rows"));
  *out = reinterpret_cast<DrvStmtHandle>(s);
  return warned;
}
#endif

#ifdef TESTDRV_EXECIMMEDIATE
EXPORT int16_t DBEXECIMMEDIATE(DrvConnHandle h, const char* sql, int16_t,
                               DrvStmtHandle* out) noexcept {
  journal(std::string("DBEXECIMMEDIATE ") + sql);
  *out = 0;
  if (int16_t f = failure("EXECIMMEDIATE", &conn(h)->errors); f != 0) return f;
  *out = reinterpret_cast<DrvStmtHandle>(newStatement(conn(h), sql));
  return 0;
}
#endif

EXPORT int16_t DBEXECUTE(DrvStmtHandle h) noexcept {
  journal("DBEXECUTE " + stmt(h)->sql);
  const int16_t warned = injected(stmt(h)->conn, &stmt(h)->errors);
  if (warned != 0) return warned;
  return failure("EXECUTE", &stmt(h)->errors);
}

EXPORT int16_t DBNUMCOLS(DrvStmtHandle h) noexcept {
  return static_cast<int16_t>(stmt(h)->columns.size());
}

EXPORT int16_t DBDESCRIBECOL(DrvStmtHandle h, uint16_t column, char* name, uint16_t* nameLength,
                             uint16_t* native, int32_t* precision, uint16_t* valueType,
                             int32_t* display, int16_t* nullable) noexcept {
  Statement* s = stmt(h);
  if (column < 1 || column > s->columns.size()) return kDrvBadColumn;
  const Column& c = s->columns[column - 1];
  const size_t n = c.name.size() < *nameLength ? c.name.size() : *nameLength;
  std::memcpy(name, c.name.data(), n);
  *nameLength = static_cast<uint16_t>(n);
  *native = c.native;
  *precision = c.precision;
  *valueType = c.valueType;
  *display = c.display;
  *nullable = c.nullable;
  return 0;
}

namespace {

// Copies the value of one cell into a caller's buffer of *length bytes, continuing where the last
// copy of the same value stopped.
void serve(const Cell& c, size_t& served, void* buffer, int32_t* length) {
  if (c.null) {
    *length = kDrvLengthNull;
    return;
  }
  if (c.width == 1) *static_cast<uint8_t*>(buffer) = static_cast<uint8_t>(c.value);
  if (c.width == 2) *static_cast<int16_t*>(buffer) = static_cast<int16_t>(c.value);
  if (c.width == 4) *static_cast<int32_t*>(buffer) = static_cast<int32_t>(c.value);
  if (c.width != 0) {
    *length = c.width;
    return;
  }
  const size_t capacity = *length > 0 ? static_cast<size_t>(*length) : 0;
  const size_t left = c.text.size() - std::min(served, c.text.size());
  const size_t n = std::min(left, capacity);
  std::memcpy(buffer, c.text.data() + served, n);
  if (n < capacity) static_cast<char*>(buffer)[n] = '\0';
  served += n;
  *length = static_cast<int32_t>(n < left ? kDrvLengthTruncated : n);
}

// The row an orientation moves to; 0 when it is refused.
long target(const Statement* s, uint16_t orientation, int32_t row) {
  const long count = static_cast<long>(s->rows.size());
  switch (orientation) {
    case kFetchNext: return s->position + 1;
    case kFetchFirst: return 1;
    case kFetchLast: return count;
    case kFetchPrior: return s->position - 1;
    case kFetchAbsolute: return row;
    case kFetchRelative: return s->position + row;
    default: return 0;
  }
}

uint32_t orientationFlag(uint16_t orientation) {
  static const uint32_t kFlags[] = {0, kCap9Next, kCap9First, kCap9Last, kCap9Prior, kCap9Absolute, kCap9Relative};
  return orientation < 7 ? kFlags[orientation] : 0;
}

}  // namespace

EXPORT int16_t DBFETCH(DrvStmtHandle h, uint16_t orientation, int32_t, int32_t row,
                       int32_t* fetched) noexcept {
  Statement* s = stmt(h);
  journal("DBFETCH o=" + std::to_string(orientation) + " row=" + std::to_string(row));
  if (int16_t f = injected(s->conn, &s->errors); f != 0) return f;
  if (s->failFetch != 0) return failure("FETCH", &s->errors);
  if ((s->orientations & orientationFlag(orientation)) == 0) return kDrvBadOrientation;
  if (fetched != nullptr) *fetched = 0;
  const long to = target(s, orientation, row);
  std::fill(s->served.begin(), s->served.end(), 0);
  if (to < 1 || to > static_cast<long>(s->rows.size())) {
    s->position = to < 1 ? 0 : static_cast<long>(s->rows.size()) + 1;
    return kDrvNoData;
  }
  s->position = to;
  if (fetched != nullptr) *fetched = 1;
  for (size_t c = 0; c < s->bindings.size(); ++c) {
    Binding& b = s->bindings[c];
    if (b.buffer == nullptr) continue;
    int32_t length = b.capacity;
    size_t served = 0;
    serve(s->rows[to - 1][c], served, b.buffer, &length);
    *b.length = length;
  }
  return 0;
}

EXPORT int16_t DBBINDCOL(DrvStmtHandle h, uint16_t column, uint16_t, void* buffer, int32_t* length,
                         uint16_t) noexcept {
  Statement* s = stmt(h);
  journal("DBBINDCOL c=" + std::to_string(column));
  if (int16_t f = injected(s->conn, &s->errors); f != 0) return f;
  if (column < 1 || column > s->bindings.size()) return kDrvBadColumn;
  s->bindings[column - 1] = Binding{buffer, length, *length};
  return 0;
}

EXPORT int16_t DBGETDATA(DrvStmtHandle h, uint16_t column, void* buffer, int32_t* length) noexcept {
  Statement* s = stmt(h);
  journal("DBGETDATA c=" + std::to_string(column) + " len=" + std::to_string(*length));
  if (int16_t f = injected(s->conn, &s->errors); f != 0) return f;
  if (s->position < 1 || s->position > static_cast<long>(s->rows.size())) return kDrvNoCurrentRow;
  const std::vector<Cell>& row = s->rows[s->position - 1];
  if (column < 1 || column > row.size()) return kDrvBadColumn;
  if (s->served.size() < row.size()) s->served.resize(row.size(), 0);
  serve(row[column - 1], s->served[column - 1], buffer, length);
  return 0;
}

namespace {

bool changes(const std::string& sql) {
  for (const char* verb : {"INSERT", "UPDATE", "DELETE"})
    if (sql.rfind(verb, 0) == 0) return true;
  return false;
}

// A bound value as the journal shows it: text for character and date-time values, else hex.
std::string shown(uint16_t valueType, const void* value, int16_t length) {
  if (value == nullptr || length == kDrvLengthNull) return "NULL";
  const auto* b = static_cast<const unsigned char*>(value);
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  if (valueType == 1 || valueType == 2 || valueType == 8) return "'" + std::string(b, b + n) + "'";
  std::string hex;
  char two[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02X", b[i]);
    hex += two;
  }
  return hex;
}

}  // namespace

EXPORT int32_t DBCOUNT(DrvStmtHandle h) noexcept {
  const long count = number("ChangeCount", -1);
  if (count >= 0 && changes(stmt(h)->sql)) return static_cast<int32_t>(count);
  return static_cast<int32_t>(stmt(h)->rows.size());
}

EXPORT int16_t DBSETPARAM(DrvStmtHandle h, uint16_t, uint16_t param, uint16_t valueType,
                          uint16_t nativeType, int32_t, int32_t, const void* value,
                          int16_t length) noexcept {
  journal("DBSETPARAM " + std::to_string(param) + " t=" + std::to_string(valueType) + " n=" +
          std::to_string(nativeType) + " " + shown(valueType, value, length));
  return failure("SETPARAM", &stmt(h)->errors);
}

EXPORT int16_t DBENDSTMT(DrvStmtHandle h, uint16_t option) noexcept {
  Statement* s = stmt(h);
  journal("DBENDSTMT " + std::to_string(option) + " " + s->sql);
  auto& list = s->conn->statements;
  for (auto it = list.begin(); it != list.end(); ++it) {
    if (it->get() == s) {
      list.erase(it);
      break;
    }
  }
  return 0;
}

#ifndef TESTDRV_NO_CATALOG
EXPORT int16_t DBGETTYPEINFO(DrvConnHandle h, int16_t, DrvStmtHandle* out) noexcept {
  journal("DBGETTYPEINFO");
  *out = 0;
  if (int16_t f = failure("GETTYPEINFO", &conn(h)->errors); f != 0) return f;
  Statement* s = newStatement(conn(h), "(types)");
  fillRows(s, "Types", {0, 2, 4, 2});
  *out = reinterpret_cast<DrvStmtHandle>(s);
  return 0;
}

EXPORT int16_t DBCOLUMNS(DrvConnHandle h, const char* owner, int16_t, const char* table, int16_t,
                         const char*, int16_t, const char*, int16_t, DrvStmtHandle* out) noexcept {
  journal(std::string("DBCOLUMNS ") + (owner ? owner : "") + "|" + (table ? table : ""));
  *out = 0;
  if (int16_t f = failure("COLUMNS", &conn(h)->errors); f != 0) return f;
  Statement* s = newStatement(conn(h), "(columns)");
  // Catalog layout: 1 and 2 unused texts, 3 name, 4 native, 5 length, 6 decimals, 7 unused,
  // 8 nullable.
  for (const std::string& row : split(setting("Columns"), ',')) {
    std::vector<std::string> f = split(row, ':');
    f.resize(5);
    s->rows.push_back({text(""), text(""), text(f[0]), num(f[1], 2), num(f[2], 2), num(f[3], 1),
                       text(""), num(f[4], 2)});
  }
  *out = reinterpret_cast<DrvStmtHandle>(s);
  return 0;
}

EXPORT int16_t DBTABLES(DrvConnHandle h, const char*, int16_t, const char*, int16_t,
                        const char* types, int16_t, DrvStmtHandle* out) noexcept {
  journal(std::string("DBTABLES ") + (types ? types : ""));
  *out = 0;
  if (int16_t f = failure("TABLES", &conn(h)->errors); f != 0) return f;
  Statement* s = newStatement(conn(h), "(tables)");
  fillRows(s, "Tables", {0, 0, 0});
  *out = reinterpret_cast<DrvStmtHandle>(s);
  return 0;
}

EXPORT int16_t DBDATABASES(DrvConnHandle h, DrvStmtHandle* out) noexcept {
  journal("DBDATABASES");
  *out = 0;
  if (int16_t f = failure("DATABASES", &conn(h)->errors); f != 0) return f;
  Statement* s = newStatement(conn(h), "(databases)");
  fillRows(s, "Databases", {0});
  *out = reinterpret_cast<DrvStmtHandle>(s);
  return 0;
}
#endif

EXPORT int16_t DBERROR(DrvConnHandle h, DrvStmtHandle sh, int16_t* kind, int32_t* native,
                       char* buffer, uint16_t* length) noexcept {
  std::vector<Error>& list =
      sh != 0 && !stmt(sh)->errors.empty() ? stmt(sh)->errors : conn(h)->errors;
  if (list.empty()) return kDrvNoData;
  const Error e = list.front();
  list.erase(list.begin());
  *kind = e.kind;
  *native = e.native;
  const size_t n = e.text.size() < *length ? e.text.size() : *length;
  std::memcpy(buffer, e.text.data(), n);
  *length = static_cast<uint16_t>(n);
  return 0;
}

EXPORT int16_t DBSETOPTION(DrvConnHandle h, DrvStmtHandle sh, uint16_t option,
                           DrvOptionValue value) noexcept {
  char line[96];
  std::snprintf(line, sizeof line, "DBSETOPTION 0x%04X stmt=%s value=%lu", option,
                sh != 0 ? "yes" : "no", static_cast<unsigned long>(value));
  journal(line);
  if (option == kOptSetColumn) {
    const auto* r = reinterpret_cast<const DrvColumnValueRecord*>(value);
    journal("  column " + std::to_string(r->column) + " " + shown(1, r->data, r->length));
  }
  if (option == kOptFromClause) {
    // The FROM text of the statement's table, in a locked handle block the caller frees: the
    // block's own handle in its first word, the text just past it.
    auto* rec = reinterpret_cast<DrvFromClauseRecord*>(value);
    const std::string from = setting("FromText", "T.TXT (options)");
    const win::HGLOBAL block = win::GlobalAlloc(
        win::GMEM_MOVEABLE, static_cast<uint32_t>(sizeof block + from.size() + 1));
    auto* p = static_cast<char*>(win::GlobalLock(block));
    std::memcpy(p, &block, sizeof block);
    std::memcpy(p + sizeof block, from.c_str(), from.size() + 1);
    *rec->text = p + sizeof block;
  }
  if (option == kOptColumnReadOnly) {
    auto* rec = reinterpret_cast<DrvColumnAnswerRecord*>(value);
    for (const std::string& c : split(setting("ReadOnlyColumns"), ','))
      if (std::stoi(c) == rec->column) rec->answer = 1;
  }
  if (option == kOptColumnNames) {
    // The names of a table use, each ended by a NUL, in a handle block as above.
    auto* rec = reinterpret_cast<DrvColumnNamesRecord*>(value);
    std::string names;
    for (const std::string& n : split(setting("Names" + std::to_string(rec->tableNumber)), ','))
      names += n + '\0';
    const win::HGLOBAL block = win::GlobalAlloc(
        win::GMEM_MOVEABLE, static_cast<uint32_t>(sizeof block + names.size() + 1));
    auto* p = static_cast<char*>(win::GlobalLock(block));
    std::memcpy(p, &block, sizeof block);
    std::memcpy(p + sizeof block, names.data(), names.size());
    p[sizeof block + names.size()] = '\0';
    *rec->text = p + sizeof block;
  }
  return failure("SETOPTION", &conn(h)->errors);
}

EXPORT int16_t DBGETOPTION(DrvConnHandle, DrvStmtHandle sh, uint16_t option, int32_t* answer) noexcept {
  char key[16];
  std::snprintf(key, sizeof key, "Option0x%04X", static_cast<unsigned>(option));
  *answer = static_cast<int32_t>(number(key, 0));
  if (option == kOptRowEstimate && sh != 0) *answer = static_cast<int32_t>(stmt(sh)->rows.size());
  return 0;
}
