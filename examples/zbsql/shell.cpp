// The shell's work on the C API. Texts cross to the library in ANSI and come back converted.
#include "examples/zbsql/shell.h"

#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string_view>
#include <vector>

#include "examples/zbsql/ansi_text.h"
#include "examples/zbsql/bound_row.h"
#include "examples/zbsql/dos_path.h"
#include "examples/zbsql/interrupt.h"
#include "zblink.h"

namespace zbsql {
namespace {

// Runs one input at a time over a single connection, with results on standard output and reports
// on standard error. run() sends the text to the dot commands or to SQL, and the rows of both are
// printed through the one writer_ picked in the constructor. connect() has to succeed first,
// because statements and catalog lists are opened on connection_. Each list or statement opened is
// fetched and then closed with zbEndSQL before its method returns. A false return marks that one
// input as failed and leaves the connection open for the next.
constexpr const char* kSourceString = "LOGN=dBASEFile";
constexpr size_t kValueBuffer = 1024;  // room for any catalog value

// runCommand hands data() to fputs, which needs a terminating null, so this view has to cover a
// whole string literal and not a part of one.
constexpr std::string_view kHelp =
    ".help              this list\n"
    ".tables            the tables of the folder\n"
    ".schema TABLE      the columns of a table\n"
    ".quit              leave (end of input does too)\n"
    "Statements end with \";\". Ctrl-C stops a running statement.\n";

// A catalog value: texts as text, numbers as stored.
std::string catalogValue(int16_t statement, int16_t column) {
  switch (zbColType(statement, column)) {
    case ZB_TYPE_INT: return std::to_string(zbValInt(statement, column));
    case ZB_TYPE_LONG: return std::to_string(zbValLong(statement, column));
    default: {
      // The buffer starts as an empty string, so a call that stores nothing gives "" and not stray
      // bytes.
      char buffer[kValueBuffer] = "";
      zbValCharBuf(statement, buffer, column, "", 0);
      return ansiToUtf8(buffer);
    }
  }
}

// A column's type as SQL writes it, from the catalog's value type, width (with the terminator
// of texts) and attributes (precision and scale, or a date-time's first and last part).
std::string typeText(int16_t type, int32_t width, int16_t attr1, int16_t attr2) {
  switch (type) {
    // The terminator is taken off the width again: a catalog width of 21 is shown as CHAR(20).
    case ZB_TYPE_CHAR: return "CHAR(" + std::to_string(width - 1) + ")";
    case ZB_TYPE_VARCHAR: return "VARCHAR(" + std::to_string(width - 1) + ")";
    case ZB_TYPE_DECIMAL: return "DECIMAL(" + std::to_string(attr1) + "," + std::to_string(attr2) + ")";
    case ZB_TYPE_LONG: return "INTEGER";
    case ZB_TYPE_INT: return "SMALLINT";
    case ZB_TYPE_FLOAT: return "REAL";
    case ZB_TYPE_DOUBLE: return "DOUBLE";
    // The first part decides first: any value but 0 gives TIME. With a first part of 0, a last
    // part up to 9 gives DATE and a larger one DATETIME, so (0, 9) is DATE and (0, 10) is
    // DATETIME.
    case ZB_TYPE_DATETIME: return attr1 == 0 && attr2 <= 9 ? "DATE" : attr1 != 0 ? "TIME" : "DATETIME";
    default: return "type " + std::to_string(type);
  }
}

}  // namespace

void reportApiError(const char* what, const char* kind) {
  StatementRun::hideProgress();
  // The code and text belong to the library's last error, so callers report before they make
  // another library call that could replace it.
  const int16_t code = zbErr();
  const char* text = zbErrMsg();
  std::string message = text != nullptr ? ansiToUtf8(text) : std::string();
  // A message may quote a value or a name from a table.
  if (isatty(STDERR_FILENO) != 0) message = escapeControls(message);
  // Without a text from the library, the code picks a short one, so the report never ends in a
  // bare number.
  if (message.empty()) {
    switch (code) {
      case ZB_NO_MEMORY: message = "out of memory"; break;
      case ZB_CANCELLED: message = "cancelled"; break;
      case ZB_NO_RECORD: message = "no record"; break;
      default: message = "failed"; break;
    }
  }
  // A database error shows the driver's own number in brackets and leaves out what, as in "warning
  // 4 [30040]: Cannot open file: ...". Other codes put what before the message, and an empty what
  // drops its colon too.
  if (code == ZB_DATABASE_ERROR) {
    std::fprintf(stderr, "%s %d [%ld]: %s\n", kind, code, static_cast<long>(zbDBErr()), message.c_str());
  } else {
    std::fprintf(stderr, "%s %d: %s%s%s\n", kind, code, what, *what != '\0' ? ": " : "", message.c_str());
  }
}

Shell::Shell(bool csv, bool progress)
    : writer_(csv ? makeCsvWriter(stdout, isatty(STDOUT_FILENO) != 0) : makeTableWriter(stdout, isatty(STDOUT_FILENO) != 0)),
      progress_(progress) {}

Shell::~Shell() {
  if (connection_ != 0) zbDisconnect(connection_);
}

bool Shell::connect(const std::string& traceFile) {
  // Tracing starts before zbConnect so that the connect call itself is in the trace.
  if (!traceFile.empty() && zbTraceOn(traceFile.c_str()) != 0) {
    reportApiError(("trace file " + traceFile).c_str());
    return false;
  }
  connection_ = zbConnect(kSourceString);
  if (connection_ == 0) {
    reportApiError("connect");
    return false;
  }
  return true;
}

bool Shell::run(const ShellInput& input) {
  return input.kind == ShellInput::kCommand ? runCommand(input.text) : runSql(input.text);
}

bool Shell::runSql(const std::string& utf8) {
  std::string bad;
  const std::optional<std::string> ansi = utf8ToAnsi(utf8, &bad);
  if (!ansi) {
    std::fprintf(stderr, "error: the statement holds \"%s\", which code page 1252 cannot store\n", bad.c_str());
    return false;
  }
  // This start value stands when zbExecSQL returns 0, so a refused statement returns false.
  Outcome outcome = Outcome::kFailed;
  {
    // The inner block ends this object before the flush and the "cancelled" line below. fetchRows
    // works with the run through StatementRun's static functions, so it is called only while the
    // object lives.
    StatementRun run(progress_);
    const int16_t statement = zbExecSQL(connection_, ansi->c_str());
    if (statement != 0) {
      // The statement runs, with what the driver warned of (an index the table names is missing).
      if (zbErr() != 0) reportApiError("", "warning");
      const int16_t columns = zbNumCols(statement);
      // A statement without result columns has nothing to fetch, so its count of changed rows is
      // printed instead: "(1 row changed)", "(0 rows changed)".
      if (columns > 0) {
        outcome = fetchRows(statement, columns);
      } else {
        const int32_t changed = zbNumModRecs(statement);
        StatementRun::hideProgress();
        std::printf("(%ld row%s changed)\n", static_cast<long>(changed), changed == 1 ? "" : "s");
        outcome = Outcome::kDone;
      }
      // fetchRows leaves its error unreported; it is read here, before zbEndSQL, while it is still
      // the last one.
      if (outcome == Outcome::kFailed) reportApiError("");
      zbEndSQL(statement);
    } else {
      reportApiError("");
    }
  }
  std::fflush(stdout);
  if (outcome == Outcome::kCancelled) std::fputs("cancelled\n", stderr);
  return outcome == Outcome::kDone;
}

Shell::Outcome Shell::fetchRows(int16_t statement, int16_t columns) {
  BoundRow bound;
  if (!bound.bind(statement, columns)) return Outcome::kFailed;
  writer_->begin(bound.header());
  ResultRow row;
  for (;;) {
    // The interrupt is looked at before each fetch. One that makes zbFetchNext itself fail takes
    // the error path below and ends as kFailed, not kCancelled.
    if (StatementRun::interrupted()) {
      StatementRun::hideProgress();
      writer_->end(false);
      return Outcome::kCancelled;
    }
    const int16_t code = zbFetchNext(statement);
    if (code == ZB_NO_RECORD) break;
    if (code != 0) {
      StatementRun::hideProgress();
      writer_->end(false);
      return Outcome::kFailed;
    }
    bound.read(row);
    StatementRun::countRow();
    writer_->row(row);
  }
  StatementRun::hideProgress();
  writer_->end(true);
  // An interrupt noticed only after the last row still counts as cancelled, although every row was
  // written.
  return StatementRun::interrupted() ? Outcome::kCancelled : Outcome::kDone;
}

bool Shell::listTables() {
  const int16_t list = zbTables(connection_, nullptr, "*.dbf", 1);
  if (list == 0) {
    reportApiError("tables");
    return false;
  }
  writer_->begin({{"table", false}});
  while (zbFetchNext(list) == 0) {
    const std::string owner = catalogValue(list, 1);
    std::string name = catalogValue(list, 2);
    if (owner != "." || name.empty()) continue;  // a folder
    // Only the last extension goes: ORDERS.DBF becomes ORDERS, and A.B.DBF would become A.B.
    if (const size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
    writer_->row({std::move(name)});
  }
  writer_->end(true);
  zbEndSQL(list);
  std::fflush(stdout);
  return true;
}

bool Shell::describeTable(const std::string& table) {
  // A bare name is given with the folder's DOS path: the manager's own completion spells a long
  // folder name out in full, which does not open.
  const std::string folder = dosPathOf(".");
  // ORDERS in C:\DATA is asked for as C:\DATA\ORDERS. A name that holds a separator or drive colon
  // goes as typed, and so does any name when no DOS path was found.
  const bool bare = table.find_first_of("\\/:") == std::string::npos && !folder.empty();
  std::string bad;
  const std::optional<std::string> ansi = utf8ToAnsi(bare ? folder + "\\" + table : table, &bad);
  const int16_t list = ansi ? zbColumns(connection_, ansi->c_str()) : 0;
  if (list == 0) {
    reportApiError(("columns of " + table).c_str());
    return false;
  }
  // Rows are collected before the writer begins, so an unknown table or a failing fetch prints an
  // error without a header above it.
  std::vector<ResultRow> rows;
  int16_t code = 0;
  while ((code = zbFetchNext(list)) == 0) {
    const std::string name = catalogValue(list, 1);
    const std::string type = typeText(zbValInt(list, 2), zbValLong(list, 4), zbValInt(list, 5), zbValInt(list, 6));
    rows.push_back({name, type, std::string(catalogValue(list, 7) == "T" ? "yes" : "no")});
  }
  if (code != ZB_NO_RECORD || rows.empty()) {
    // Running out of records is not a library error, so an empty list gets its own message; any
    // other code is reported from the library before zbEndSQL.
    if (code == ZB_NO_RECORD) {
      std::fprintf(stderr, "error: no table %s\n", table.c_str());
    } else {
      reportApiError(("columns of " + table).c_str());
    }
    zbEndSQL(list);
    return false;
  }
  zbEndSQL(list);
  writer_->begin({{"column", false}, {"type", false}, {"null", false}});
  for (ResultRow& row : rows) writer_->row(std::move(row));
  writer_->end(true);
  std::fflush(stdout);
  return true;
}

bool Shell::runCommand(const std::string& line) {
  const size_t space = line.find_first_of(" \t");
  const std::string command = line.substr(0, space);
  // The argument runs from the first non-blank after the command to the end of the line: ".schema
  // MY TABLE" gives "MY TABLE", inner blank included.
  const size_t argStart = space == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", space);
  const std::string argument = argStart == std::string::npos ? std::string() : line.substr(argStart);
  if (command == ".help") {
    std::fputs(kHelp.data(), stdout);
    return true;
  }
  if (command == ".tables") return listTables();
  // A .schema without a table falls through to the unknown command message.
  if (command == ".schema" && !argument.empty()) return describeTable(argument);
  if (command == ".quit" || command == ".exit") {
    // This only sets the flag; the caller has to ask quit() and stop feeding input.
    quit_ = true;
    return true;
  }
  std::fprintf(stderr, "error: unknown command \"%s\" (.help lists the commands)\n", line.c_str());
  return false;
}

}  // namespace zbsql
