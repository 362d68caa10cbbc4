// Index options of DBSETOPTION (see dbf_options_index.h). The work is the index code's; this
// places the names inside the data folder and hands the answers over in the callers' records.
#include "zbdbf01/sql/options/dbf_options_index.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "zbdbf01/index/idx_create.h"
#include "zbdbf01/index/idx_names.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/sql/statement/dbf_index_info.h"
#include "zbdbf01/sql/options/dbf_options.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_file_name.h"
#include "zbdbf01/sql/select/sel_index.h"
#include "zbdbf01/sql/change/change_compile_internal.h"
#include "zbdbf01/sql/statement/stmt_messages.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"

namespace {

constexpr size_t kNameRoom = 13;         // "NAME1234.EXT" and its NUL
constexpr size_t kExpressionRoom = 256;  // the longest key expression a header holds, and its NUL

// Gate for the statement options: the column number counts from 1, so 0 and anything above
// columnCount are refused before columns[column - 1] is read. A column without a table use, or
// with code set, is refused too, since it leads to no table whose indexes could be worked on.
// Callers can therefore use the result without a null check.
DbfTableUse* useOfColumn(const DbfStatement* statement, uint16_t column) {
  if (statement == nullptr || column == 0 || column > statement->columnCount) utlRaise(kMsgInvalidParameter);
  DbfTableUse* use = statement->columns[column - 1].tableUse;
  if (use == nullptr || statement->columns[column - 1].code != nullptr) utlRaise(kMsgInvalidParameter);
  return use;
}

const char* needText(const char* text) {
  if (text == nullptr) utlRaise(kMsgInvalidParameter);
  return text;
}

// Keeps the last backslash, so a file name can be appended directly: "C:\DATA\CUST.DBF" gives
// "C:\DATA\". Without a backslash rfind gives npos, npos + 1 wraps to 0 and the folder is empty.
std::string folderOf(const char* path) {
  const std::string s(path);
  return s.substr(0, s.rfind('\\') + 1);
}

// Text longer than the room is cut silently and still ends in a NUL: with room 13 at most 12
// characters are copied. The room must be at least 1, or room - 1 wraps.
void copyOut(char* out, const std::string& text, size_t room) {
  if (out == nullptr) utlRaise(kMsgInvalidParameter);
  const size_t n = std::min(text.size(), room - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// ---- statement options

void openIndex(DbfStatement* statement, const DbfIndexNameRecord& r) {
  DbfTableUse* use = useOfColumn(statement, r.column);
  // The folder comes from the open table's own file name, whereas indexFile passes no folder.
  const std::string folder = folderOf(use->table->fileName);
  const SelFileName file = selFileName(statement->connection, needText(r.name), folder.c_str(), "NDX");
  selOpenIndexFile(statement, use, file.path);
}

void nameAt(DbfStatement* statement, const DbfIndexAtRecord& r, bool perTag) {
  copyOut(r.out, idxNameAt(useOfColumn(statement, r.column), r.number, perTag), kNameRoom);
}

void chooseIndex(DbfStatement* statement, const DbfIndexNameRecord& r) {
  selSetControllingIndex(useOfColumn(statement, r.column), needText(r.name));
  // The reset follows the choice, so a name that raises leaves the statement's position as it was.
  dbfResetStatement(statement);
}

void closeIndex(DbfStatement* statement, const DbfIndexNameRecord& r) {
  DbfTableUse* use = useOfColumn(statement, r.column);
  // Remembered only to be compared after the close, never dereferenced. Closing an index that
  // wasn't controlling leaves use->index alone, and the statement keeps its place.
  const IdxFile* controlling = use->index;
  idxCloseByName(use, needText(r.name));
  if (use->index != controlling) dbfResetStatement(statement);
}

// ---- connection options

// The table text of a record: its first word as a table file inside the data folder, the rest
// (the options) as written.
std::string tableText(const DbfConnection* connection, const char* text) {
  const std::string whole = needText(text);
  const size_t start = whole.find_first_not_of(' ');
  if (start == std::string::npos) utlRaise(kMsgInvalidParameter);
  // For "  CUST CHARSET = X", start is 2, end is 6 and the name is "CUST". The rest keeps its
  // leading space, which separates the path from the options again.
  const size_t end = whole.find(' ', start);
  const std::string name = whole.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return stmtTablePath(connection, name) + (end == std::string::npos ? "" : whole.substr(end));
}

std::string tableOf(const std::string& text) { return text.substr(0, text.find(' ')); }

// An index file named on its own: inside the data folder, with the extension given by default.
std::string indexFile(const DbfConnection* connection, const char* name, const char* extension) {
  return selFileName(connection, needText(name), nullptr, extension).path;
}

void listTags(DbfConnection* connection, const DbfListTagsRecord& r) {
  if (r.out == nullptr) utlRaise(kMsgInvalidParameter);
  dbfCloseUnusedTables(&connection->tables);
  std::string tags;
  idxListTags((connection->flags & kConnOem) != 0, indexFile(connection, r.fileName, "MDX").c_str(), &tags);
  // The list holds a NUL after each tag name, so it is copied by size and not as a C string, which
  // would stop after the first tag. Two tags make 24 bytes, and the + 1 adds the closing NUL.
  std::memcpy(r.out, tags.c_str(), tags.size() + 1);
}

void describeIndex(DbfConnection* connection, const DbfDescribeIndexRecord& r) {
  if (r.flags == nullptr) utlRaise(kMsgInvalidParameter);
  // An empty tag name counts as none, like a null one, and the default extension becomes NDX.
  const bool tagged = r.tagName != nullptr && r.tagName[0] != '\0';
  std::string expression;
  uint16_t flags = 0;
  idxDescribe((connection->flags & kConnOem) != 0, indexFile(connection, r.fileName, tagged ? "MDX" : "NDX").c_str(),
              r.tagName, &expression, &flags);
  // The caller's fields are filled only after idxDescribe has returned, so a failure there leaves
  // both untouched.
  copyOut(r.expression, expression, kExpressionRoom);
  *r.flags = flags;
}

void createIndex(DbfConnection* connection, const DbfCreateIndexRecord& r) {
  const std::string table = tableText(connection, r.tableText);
  // The index path is built from the table's path alone, while idxCreate gets the text with its
  // options.
  const std::string index = stmtIndexPath(connection, r.fileName, r.tagName, tableOf(table));
  idxCreate(dbfIndexConnection(connection), nullptr, table.c_str(), index.c_str(), r.tagName, r.expression,
            r.flags);
}

void dropIndex(DbfConnection* connection, const DbfDropIndexRecord& r) {
  const std::string table = tableText(connection, r.tableText);
  // Derived exactly as in createIndex, so the same record texts lead to the same index file.
  const std::string index = stmtIndexPath(connection, r.fileName, r.tagName, tableOf(table));
  idxDropIndex(dbfIndexConnection(connection), table.c_str(), index.c_str(), r.tagName);
}

// Only null is caught here; the option number alone decides which record type the pointer is read
// as.
template <class Record>
const Record& recordOf(void* record) {
  if (record == nullptr) utlRaise(kMsgInvalidParameter);
  return *static_cast<const Record*>(record);
}

}  // namespace

// The options up to 0x4010 work on the statement and raise if it is null; those from 0x4021 use
// only the connection, so the statement may be null.
void dbfIndexOption(DbfConnection* c, DbfStatement* s, uint16_t option, void* record) {
  switch (option) {
    case 0x400C: openIndex(s, recordOf<DbfIndexNameRecord>(record)); break;
    case 0x400D:
    case 0x400F: nameAt(s, recordOf<DbfIndexAtRecord>(record), option == 0x400D); break;
    case 0x400E: chooseIndex(s, recordOf<DbfIndexNameRecord>(record)); break;
    case 0x4010: closeIndex(s, recordOf<DbfIndexNameRecord>(record)); break;
    case 0x4021: listTags(c, recordOf<DbfListTagsRecord>(record)); break;
    case 0x4022: describeIndex(c, recordOf<DbfDescribeIndexRecord>(record)); break;
    case 0x4023: createIndex(c, recordOf<DbfCreateIndexRecord>(record)); break;
    case 0x4024: dropIndex(c, recordOf<DbfDropIndexRecord>(record)); break;
    default: utlRaise(kMsgInvalidParameter);
  }
}
