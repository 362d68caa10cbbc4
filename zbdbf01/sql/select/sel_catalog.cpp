// Getting data, and the catalog statements whose rows the driver builds itself (see
// sel_catalog.h).
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "zbdbf01/sql/statement/dbf_connection.h"
#include "zbdbf01/storage/dbf_library_state.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zbdbf01/sql/statement/dbf_statement.h"
#include "zbdbf01/sql/select/sel_catalog.h"
#include "zbdbf01/sql/select/sel_fetch.h"
#include "zbdbf01/sql/select/sel_transfer.h"
#include "zbdbf01/storage/dbf_table.h"
#include "zmutl01/foundation/utl_error.h"
#include "zmutl01/foundation/utl_system.h"

// One row of a column list, copied from the table's field so that the table need not stay open.
struct DbfCatalogField {
  char type;
  uint8_t width;     // less 1 for a field with decimals
  uint8_t decimals;
  char name[11];     // ANSI
};

// The data behind a column list, owned by its statement. It lies in pool memory, but its strings
// and vector hold memory of their own, so its destructor must run before the block is freed.
struct DbfCatalog {
  std::string owner;
  std::string fileName;
  std::vector<DbfCatalogField> fields;
};

namespace {

struct TypeRow {
  const char* name;
  uint16_t localName;  // string id
  uint16_t sqlType;
  int32_t precision;
  uint16_t valueType;
  char prefix;
  char suffix;
  const char* createParams;
  uint16_t flag;
};

// The order of the entries is the order of the rows: currentRow 1 is CHAR. selMakeTypeList takes
// the row count from the array's size, so a new entry is listed without further change.
constexpr TypeRow kTypes[] = {
    {"CHAR", kStrTypeCharacter, 1, 254, 1, '\'', '\'', "max_length", 1},
    {"MEMO", kStrTypeMemo, 100, 65535, 2, 0, 0, "", 0},
    {"NUMERIC", kStrTypeNumeric, 3, 19, 3, 0, 0, "precision,scale", 1},
    {"LOGICAL", kStrTypeLogical, 110, 1, 5, '.', '.', "", 1},
    {"DATE", kStrTypeDate, 111, 9, 8, '{', '}', "", 1},
    {"FLOAT", kStrTypeFloat, 1000, 19, 3, 0, 0, "precision,scale", 1},
};
// These counts must agree with the column numbers handled in typeListValue and columnListValue.
constexpr uint16_t kTypeListColumns = 11;
constexpr uint16_t kColumnListColumns = 8;

struct SqlTypeOfLetter {
  char letter;
  uint16_t sqlType;
};
constexpr SqlTypeOfLetter kSqlTypes[] = {{'C', 1}, {'D', 111}, {'F', 1000}, {'L', 110}, {'M', 100}, {'N', 3}};

// Texts go without a terminator, cut to the buffer; numbers as 16-bit (or 32-bit) values.
void putText(const std::string& text, void* buffer, int32_t* length) {
  const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), *length);
  // A negative buffer size makes n negative, which as a size_t would be a huge count, hence the
  // limit at 0.
  std::memcpy(buffer, text.data(), static_cast<size_t>(std::max(n, 0)));
  *length = std::max(n, 0);
}
// A number fills at most the caller's buffer: a narrower one (the manager keeps a scale in 8
// bits) gets the value's low bytes, never a write past its end.
template <class T>
void putNumber(T value, void* buffer, int32_t* length) {
  // A 16-bit value of 1000 (0x03E8) fills two bytes, or leaves 0xE8 in a one-byte buffer. A 32-bit
  // value in a buffer of two or three bytes is cut to 16 bits. With a size of zero or less nothing
  // is written.
  if (*length >= static_cast<int32_t>(sizeof value)) {
    std::memcpy(buffer, &value, sizeof value);
    *length = sizeof value;
  } else if (*length >= 2) {
    const auto low = static_cast<uint16_t>(value);
    std::memcpy(buffer, &low, sizeof low);
    *length = sizeof low;
  } else if (*length == 1) {
    const auto low = static_cast<uint8_t>(value);
    std::memcpy(buffer, &low, sizeof low);
  } else {
    *length = 0;
  }
}
void put16(uint16_t value, void* buffer, int32_t* length) { putNumber(value, buffer, length); }
void put32(int32_t value, void* buffer, int32_t* length) { putNumber(value, buffer, length); }

void columnListValue(const DbfStatement* statement, uint16_t column, void* buffer,
                     int32_t* length) {
  const DbfCatalog& catalog = *statement->catalog;
  // currentRow counts from 1 and is not checked here, so the statement must stand on a row.
  const DbfCatalogField& f = catalog.fields[statement->currentRow - 1];
  switch (column) {
    case 1: putText(catalog.owner, buffer, length); return;
    case 2: putText(catalog.fileName, buffer, length); return;
    case 3: putText(f.name, buffer, length); return;
    case 4:
      for (const SqlTypeOfLetter& t : kSqlTypes) {
        if (t.letter == f.type) return put16(t.sqlType, buffer, length);
      }
      *length = 2;
      return;
    // A memo reports 65535 instead of the width stored in the table, the same figure as the MEMO
    // row of the type list.
    case 5: put16(f.type == 'M' ? 65535 : f.width, buffer, length); return;
    case 6: put16(f.decimals, buffer, length); return;
    case 7: put16(10, buffer, length); return;
    default: put16(0, buffer, length); return;
  }
}

void typeListValue(const DbfStatement* statement, uint16_t column, void* buffer, int32_t* length) {
  const TypeRow& t = kTypes[statement->currentRow - 1];
  switch (column) {
    case 1: putText(t.name, buffer, length); return;
    case 2: put16(t.sqlType, buffer, length); return;
    case 3: put32(t.precision, buffer, length); return;
    case 4:
    case 5: put16(t.valueType, buffer, length); return;
    case 6: std::memcpy(buffer, &t.prefix, 1); *length = 1; return;
    case 7: std::memcpy(buffer, &t.suffix, 1); *length = 1; return;
    case 8: putText(t.createParams, buffer, length); return;
    case 9: put16(t.flag, buffer, length); return;
    case 10: put16(0, buffer, length); return;
    // Column 11 is the type's name from the string resources, loaded anew on each call.
    default: {
      char text[256] = {};
      utlLoadString(text, t.localName);
      putText(text, buffer, length);
    }
  }
}

// The object was built with placement new, so it is destroyed by hand and its block goes back to
// the pool. Clearing the pointer makes a second call harmless.
void freeCatalog(DbfStatement* statement) {
  if (statement->catalog == nullptr) return;
  statement->catalog->~DbfCatalog();
  MEMFREE(statement->pool, statement->catalog);
  statement->catalog = nullptr;
}

// Opens the table as a temporary table use, copies its name and fields into the catalog and
// releases the use again. When a step raises, nothing is undone here: selMakeColumnList ends the
// statement.
void makeColumnList(DbfConnection* connection, DbfStatement* statement, const char* owner,
                    int16_t ownerLength, const char* table, int16_t tableLength) {
  // A negative length means a zero-terminated name, otherwise exactly that many characters are
  // taken: "CUST" with -1 is CUST, with 2 it is CU.
  const std::string name(table, tableLength < 0 ? std::strlen(table) : size_t(tableLength));
  DbfTableUse* use = dbfAddTableUse(statement, name.c_str(), false);
  void* memory = MEMALLOCZ(statement->pool, sizeof(DbfCatalog));
  if (memory == nullptr) utlRaise(kMsgNotEnoughMemory);
  // Attached to the statement at once, so that a later error leaves the catalog reachable from the
  // statement that is then ended.
  statement->catalog = new (memory) DbfCatalog();
  DbfCatalog& catalog = *statement->catalog;
  if (owner != nullptr && ownerLength != 0) {
    catalog.owner.assign(owner, ownerLength < 0 ? std::strlen(owner) : size_t(ownerLength));
  }
  const DbfTable* t = use->table;
  catalog.fileName = t->fileName;
  for (uint16_t i = 0; i < t->fieldCount; ++i) {
    const DbfField& f = t->fields[i];
    // The stored width of a field with decimals includes the decimal point: width 10 with 2
    // decimals is listed as 9, width 10 without decimals as 10.
    DbfCatalogField entry{f.type, static_cast<uint8_t>(f.decimals > 0 ? f.width - 1 : f.width),
                          f.decimals, {}};
    // At most 10 characters are copied into the zeroed entry, so the name always keeps its
    // terminator.
    std::memcpy(entry.name, f.name, std::min(sizeof entry.name - 1, sizeof f.name));
    if (connection->flags & kConnOem) win::OemToAnsi(entry.name, entry.name);
    catalog.fields.push_back(entry);
  }
  statement->columnCount = kColumnListColumns;
  statement->rowCount = t->fieldCount;
  if (connection->flags & kConnOem) statement->flags |= kStmtLogicalCodes;
  // t points into the table use and must not be used after this. The rows come from the catalog
  // alone.
  dbfReleaseTableUse(statement, use);
}

}  // namespace

// Ends a catalog's own data with its statement.
void selFreeCatalog(DbfStatement* statement) { freeCatalog(statement); }

// The pointer belongs to the catalog and ends with it.
const char* selColumnListFileName(const DbfStatement* statement) {
  if (statement->kind != kStmtColumnList || statement->catalog == nullptr) return nullptr;
  return statement->catalog->fileName.c_str();
}

// Catalog statements answer from their own rows. Any other statement goes to selColumnValue, which
// is told where in the column to start.
void selGetData(DbfStatement* statement, uint16_t column, void* buffer, int32_t* length) {
  switch (statement->kind) {
    case kStmtColumnList: columnListValue(statement, column, buffer, length); return;
    case kStmtTypeList: typeListValue(statement, column, buffer, length); return;
    default: break;
  }
  // When the rows come through the row file and a current part is set, that part keeps the state
  // of a partly read column. selColumnValue still gets the whole statement.
  const DbfStatement* source =
      statement->rowFileEntries != 0 && statement->currentPart != nullptr ? statement->currentPart
                                                                          : statement;
  // A column already read in part goes on at its stored offset, any other column starts at 0.
  const uint32_t offset = column == source->partialColumn ? source->partialOffset : 0;
  // Limited before narrowing: 70000 would otherwise wrap to 4464. A negative size counts as 0.
  const uint16_t size = static_cast<uint16_t>(std::clamp<int32_t>(*length, 0, 0xFFFF));
  selColumnValue(statement, column, size, offset, buffer, length);
}

DbfStatement* selMakeTypeList(DbfConnection* connection) {
  DbfStatement* statement = dbfNewStatement(connection, kStmtTypeList);
  statement->columnCount = kTypeListColumns;
  statement->rowCount = static_cast<int32_t>(std::size(kTypes));
  statement->flags &= static_cast<uint16_t>(~kStmtExecutePending);
  return statement;
}

DbfStatement* selMakeColumnList(DbfConnection* connection, const char* owner, int16_t ownerLength,
                                const char* table, int16_t tableLength) {
  DbfStatement* statement = dbfNewStatement(connection, kStmtColumnList);
  // utlCatch returns true when the body raised. The half-made statement is ended first, then the
  // error goes on to the caller.
  if (utlCatch([&] { makeColumnList(connection, statement, owner, ownerLength, table, tableLength); })) {
    dbfEndStatement(statement);
    utlReRaise();
  }
  return statement;
}
