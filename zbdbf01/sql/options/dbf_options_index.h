// The index options of DBSETOPTION: on a statement, the index files of the table behind a column
// (open one, name the n-th, choose the controlling one, close one); on a connection, index files
// without a statement (list the tags of an MDX, describe, create, drop). Every file name is
// placed inside the connection's data folder as the names of SQL statements are.
#pragma once

#include <cstdint>

struct DbfConnection;
struct DbfStatement;

// Records of the statement options (column numbers from 1).
struct DbfIndexNameRecord {  // 0x400C open, 0x400E choose, 0x4010 close
  uint16_t column;
  const char* name;
};
struct DbfIndexAtRecord {  // 0x400D (per tag), 0x400F (per file)
  uint16_t column;
  uint16_t number;  // from 0
  char* out;        // receives the name and its NUL: room for 13 bytes
};

// Records of the connection options. Texts are NUL-terminated; a null tag name is none.
struct DbfListTagsRecord {  // 0x4021
  const char* fileName;
  char* out;  // receives 12 bytes per tag (the name in 11, NUL) and one more NUL: room for 565
};
struct DbfDescribeIndexRecord {  // 0x4022
  const char* fileName;
  const char* tagName;
  char* expression;  // receives the key expression and its NUL: room for 256 bytes
  uint16_t* flags;   // receives 2 for descending + 1 for unique
};
struct DbfCreateIndexRecord {  // 0x4023
  const char* tableText;  // the table's name, then its options (CHARSET = ...)
  const char* fileName;   // null: the table's production index
  const char* tagName;
  const char* expression;
  uint16_t flags;         // 1 unique, 2 descending
};
struct DbfDropIndexRecord {  // 0x4024
  const char* tableText;
  const char* fileName;
  const char* tagName;
};

// Carries out one of the index options (0x400C-0x4010, 0x4021-0x4024). Raises.
void dbfIndexOption(DbfConnection* connection, DbfStatement* statement, uint16_t option, void* record);
