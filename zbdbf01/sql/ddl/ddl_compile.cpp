// The compiler of CREATE TABLE, CREATE [UNIQUE] INDEX, DROP TABLE and DROP INDEX (see
// change_statements.h). Table names become full file names inside the connection's data folder; index
// and tag names are kept as written for the index code.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_file_name.h"
#include "zbdbf01/sql/select/sel_text.h"
#include "zbdbf01/sql/change/change_statements.h"
#include "zbdbf01/sql/change/change_compile_internal.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_number.h"
#include "zmutl01/foundation/utl_path.h"

namespace {

// Parses what follows the word CREATE or DROP and fills the statement's kind and its change
// record, which must exist beforehand. stmtCompileCreate and stmtCompileDrop choose the compiler
// by the next word; each one consumes the text in order, raises at the first thing that does not
// fit, and ends with expectEnd. CREATE TABLE resolves its file name at once, while the other
// statements keep the table name as written and have it resolved when they run. Text and columns
// are kept with the statement, since the parser's words are temporary.
constexpr size_t kMaxColumnName = 10;

bool hasExtension(std::string_view path, std::string_view extension) {
  // A dot counts only behind the last slash, so "A.DBF\X" has no extension. The comparison is
  // exact, including case.
  const size_t slash = path.find_last_of("\\/");
  const size_t dot = path.rfind('.');
  return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
         path.substr(dot + 1) == extension;
}

// Only semicolons may follow.
void expectEnd(SelText& text) {
  for (;;) {
    const std::string t(text.next());
    if (t.empty()) return;
    if (t != ";") utlRaiseError(kMsgTextAtEnd, t.c_str());
  }
}

// An empty name becomes null, which later code tests to see whether a name was given.
char* kept(DbfStatement* statement, std::string_view text) {
  return text.empty() ? nullptr : dbfStatementText(statement, text);
}

// ---- CREATE TABLE

bool isNameLetter(unsigned char c) {
  // Bytes 192 to 222 are the accented capitals of the Windows Latin character set; 215 among them
  // is the multiplication sign.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 192 && c <= 222 && c != 215);
}

// A name in backquotes skips the letter test but not the length test. A lone backquote is too
// short to count as quoted and fails as an illegal name.
std::string columnName(SelText& text) {
  std::string name(text.next());
  if (name.size() >= 2 && name.front() == '`' && name.back() == '`') {
    name = name.substr(1, name.size() - 2);
    if (name.empty()) utlRaiseError(kMsgColumnIllegal, "``");
  } else {
    bool legal = !name.empty() && name[0] != '_' && !(name[0] >= '0' && name[0] <= '9');
    for (const char c : name) {
      legal = legal && (isNameLetter(static_cast<unsigned char>(c)) || c == '_' || (c >= '0' && c <= '9'));
    }
    if (!legal) utlRaiseError(kMsgColumnIllegal, name.c_str());
  }
  // Measured without the quotes. The limit also bounds the copy into the field's name in
  // columnDefinition to 11 bytes with its NUL.
  if (name.size() > kMaxColumnName) utlRaiseError(kMsgColumnTooLong, name.c_str());
  return name;
}

// One type word with the letter stored for it. A width of 0 sends columnDefinition to readWidth;
// otherwise the width is fixed and no parentheses are read.
struct TypeWord {
  std::string_view word;
  char letter;
  uint8_t width;     // fixed width, 0 when given in parentheses
  uint16_t notInFormat2, notInFormat3;  // message ids, 0 when allowed
};
constexpr TypeWord kTypes[] = {
    {"CHARACTER", 'C', 0, 0, 0},  {"CHAR", 'C', 0, 0, 0},
    {"NUMBER", 'N', 0, 0, 0},     {"NUMERIC", 'N', 0, 0, 0},
    {"FLOAT", 'F', 0, kMsgDbase2Types, kMsgDbase3Float},
    {"DATE", 'D', 8, kMsgDbase2Types, 0},
    {"LOGICAL", 'L', 1, 0, 0},    {"MEMO", 'M', 10, kMsgDbase2Types, 0},
};

uint32_t sizeNumber(SelText& text) {
  const std::string t(text.next());
  // A missing number is reported as a missing right parenthesis.
  if (t.empty() || t == ")") utlRaise(kMsgCreateNoRight);
  return utlParseULong(t.c_str());
}

// The width (and decimals) in parentheses of C, N and F columns.
void readWidth(SelText& text, DbfNewField& f) {
  if (!text.accept("(")) utlRaise(kMsgCreateNoLeft);
  uint32_t width = sizeNumber(text);
  uint32_t decimals = 0;
  // A character column takes no decimals, so CHAR(10,2) stops at the comma with kMsgCreateNoRight.
  if (f.type != 'C' && text.accept(",")) decimals = sizeNumber(text);
  if (!text.accept(")")) utlRaise(kMsgCreateNoRight);
  if (f.type == 'C') {
    if (width < 1 || width > 254) utlRaiseError(kMsgCharWidth, f.name);
  } else {
    // The decimal point takes a place of its own: NUMERIC(8,2) is stored with width 9.
    // NUMERIC(2,2) becomes width 3 and is refused below, because 2 decimals and the point leave no
    // place for a digit before it.
    if (decimals != 0) ++width;
    if (width < 1 || width > 20) utlRaiseError(kMsgNumericWidth, f.name);
    if (decimals != 0 && decimals + 1 >= width) utlRaiseError(kMsgNumericDecimals, f.name);
  }
  f.width = static_cast<uint8_t>(width);
  f.decimals = static_cast<uint8_t>(decimals);
}

DbfNewField columnDefinition(SelText& text, uint16_t format) {
  DbfNewField f{};
  const std::string name = columnName(text);
  std::memcpy(f.name, name.c_str(), name.size() + 1);
  const std::string word(text.next());
  const TypeWord* type = nullptr;
  for (const TypeWord& t : kTypes) {
    if (t.word == word) type = &t;
  }
  if (type == nullptr) utlRaiseError(kMsgUnknownType, word.c_str());
  // The format of new files decides which types are allowed: FLOAT, DATE and MEMO are refused for
  // dBASE II, and FLOAT alone for dBASE III.
  if (format == kFormatDbase2 && type->notInFormat2 != 0) utlRaise(type->notInFormat2);
  if (format == kFormatDbase3 && type->notInFormat3 != 0) utlRaise(type->notInFormat3);
  f.type = type->letter;
  if (type->width != 0) {
    f.width = type->width;
  } else {
    readWidth(text, f);
  }
  return f;
}

void compileCreateTable(DbfStatement* statement, SelText& text) {
  DbfChange* change = statement->change;
  DbfConnection* connection = statement->connection;
  statement->kind = kStmtCreateTable;
  const std::string name(text.fileName());
  if (name.empty()) utlRaise(kMsgCreateNoTable);
  change->tableName = stmtTableFile(statement, name);
  // A table is never made over an existing one (whose index file it would adopt): the user drops
  // the table first.
  if (utlFileExists(change->tableName)) utlRaiseError(kMsgFileExists, change->tableName);
  // The character set is fixed here, so a later change of the connection's setting does not affect
  // this statement.
  change->oem = (connection->flags & kConnOem) ? 1 : 0;
  if (!text.accept("(")) utlRaise(kMsgCreateNoLeft);
  std::vector<DbfNewField> columns;
  // The loop reads one column before it looks for a comma, so an empty column list is refused.
  do {
    columns.push_back(columnDefinition(text, connection->newFileFormat));
  } while (text.accept(","));
  if (!text.accept(")")) utlRaise(kMsgCreateNoRight);
  expectEnd(text);
  const auto bytes = static_cast<uint32_t>(columns.size() * sizeof(DbfNewField));
  // The columns are gathered in a vector because their number is not known beforehand, then copied
  // to the statement's pool, where they last until the statement runs.
  change->columns = static_cast<DbfNewField*>(MEMALLOC(statement->pool, bytes));
  if (change->columns == nullptr) utlRaise(kMsgNotEnoughMemory);
  std::memcpy(change->columns, columns.data(), bytes);
  change->columnCount = static_cast<uint16_t>(columns.size());
}

// ---- indexes

// "/TAG", "FILE" or "FILE/TAG": the file and tag names as written.
bool indexName(DbfStatement* statement, SelText& text) {
  DbfChange* change = statement->change;
  if (!text.accept("/")) {
    const std::string file(text.fileName());
    // "CREATE INDEX ON T" would otherwise take ON for the file name; this way the caller reports a
    // missing name.
    if (file.empty() || file == "ON") return false;
    change->indexName = kept(statement, file);
    if (!text.accept("/")) return true;
  }
  const std::string tag(text.next());
  if (tag.empty()) return false;
  change->tagName = kept(statement, tag);
  return true;
}

// The key up to the matching ")"; ASC or DESC just before it is the order, not the key.
void keyExpression(DbfStatement* statement, SelText& text) {
  const char* start = text.position();
  const char* end = nullptr;
  // The caller has consumed the opening parenthesis, so the depth starts at 1. For "UPPER(NAME)
  // DESC)" it goes to 2 and back to 1, DESC sets the end of the key, and the last parenthesis
  // brings it to 0, leaving "UPPER(NAME)".
  for (int depth = 1; depth > 0;) {
    const char* before = text.position();
    const std::string t(text.next());
    if (t.empty()) utlRaise(kMsgIndexNoRight);
    if (t == "(") ++depth;
    // An end already set by an order word is kept, otherwise that word would become part of the
    // key.
    if (t == ")" && --depth == 0 && end == nullptr) end = before;
    // The word counts as an order only at the outer level and directly before the closing
    // parenthesis; anywhere else it stays in the key.
    if (depth == 1 && (t == "ASC" || t == "ASCENDING" || t == "DESC" || t == "DESCENDING") &&
        text.peek() == ")") {
      end = before;
      if (t[0] == 'D') statement->change->indexFlags |= kIndexDescending;
    }
  }
  std::string key(start, static_cast<size_t>(end - start));
  while (!key.empty() && key.back() == ' ') key.pop_back();
  while (!key.empty() && key.front() == ' ') key.erase(0, 1);
  statement->change->keyText = dbfStatementText(statement, key);
}

void compileCreateIndex(DbfStatement* statement, SelText& text) {
  statement->kind = kStmtCreateIndex;
  if (!indexName(statement, text)) utlRaise(kMsgIndexNoName);
  if (!text.accept("ON")) utlRaise(kMsgIndexNoOn);
  const std::string table(text.fileName());
  if (table.empty()) utlRaise(kMsgIndexNoTable);
  statement->change->tableName = kept(statement, table);
  if (!text.accept("(")) utlRaise(kMsgIndexNoLeft);
  keyExpression(statement, text);
  expectEnd(text);
}

void compileDropIndex(DbfStatement* statement, SelText& text) {
  statement->kind = kStmtDropIndex;
  if (!indexName(statement, text)) utlRaise(kMsgDropIndexNoName);
  if (text.accept("ON")) {
    const std::string table(text.fileName());
    if (table.empty()) utlRaise(kMsgDropIndexNoTable);
    // Without ON the table is derived from the index file when the statement runs, so "/TAG" alone
    // is not enough.
    statement->change->tableName = kept(statement, table);
  } else if (statement->change->indexName == nullptr) {
    utlRaise(kMsgDropIndexNoTable);
  }
  expectEnd(text);
}

void compileDropTable(DbfStatement* statement, SelText& text) {
  statement->kind = kStmtDropTable;
  const std::string name(text.fileName());
  if (name.empty()) utlRaise(kMsgDropNoTable);
  statement->change->tableName = kept(statement, name);
  expectEnd(text);
}

}  // namespace

// DBF is passed as the extension for a name without one. A name that ends up with another
// extension is refused, which withExtension relies on when it replaces the last three characters.
std::string stmtTablePath(const DbfConnection* connection, const std::string& name) {
  const SelFileName file = selFileName(connection, name, nullptr, "DBF");
  if (!hasExtension(file.path, "DBF")) utlRaiseError(kMsgBadExtension, name.c_str());
  return file.path;
}

char* stmtTableFile(DbfStatement* statement, const std::string& name) {
  return dbfStatementText(statement, stmtTablePath(statement->connection, name));
}

void stmtCompileCreate(DbfStatement* statement, SelText& text) {
  if (text.accept("TABLE")) return compileCreateTable(statement, text);
  if (text.accept("UNIQUE")) {
    // Set before the shared index compiler runs, which leaves this bit alone and may add the
    // descending one.
    statement->change->indexFlags |= kIndexUnique;
    if (!text.accept("INDEX")) utlRaise(kMsgCreateWhat);
    return compileCreateIndex(statement, text);
  }
  if (text.accept("INDEX")) return compileCreateIndex(statement, text);
  utlRaise(kMsgCreateWhat);
}

void stmtCompileDrop(DbfStatement* statement, SelText& text) {
  if (text.accept("TABLE")) return compileDropTable(statement, text);
  if (text.accept("INDEX")) return compileDropIndex(statement, text);
  utlRaise(kMsgDropWhat);
}
