// Creating, rebuilding and dropping indexes: CREATE INDEX (a new NDX file, a new MDX file, a tag
// added to or replacing one of an existing MDX), the rebuild of an MDX or NDX file after PACK,
// DROP INDEX (a file, or one tag of an MDX) and DROP TABLE.
//
// Every new or rebuilt file is written under a temporary name ("$" as the last character of the
// name) and takes the final name only when it is whole: a crash leaves the old index or the new
// one, never half of one. An existing MDX that gets a tag is copied first and changed in the copy.
#pragma once

#include <cstdint>

struct DbfTable;
struct DbfTableUse;

// What creating and dropping need of the connection (the index code knows no connection).
struct IdxConnectionInfo {
  DbfTable** tables;        // the connection's open tables
  bool oem;                 // tables in the IBM PC character set
  bool readOnly;            // the connection never writes
  bool lockFiles;           // FILE locking: tables open exclusively
  bool lockRecords;         // RECORD locking
};

constexpr uint16_t kIdxCreateUnique = 0x0001;
constexpr uint16_t kIdxCreateDescending = 0x0002;

// CREATE INDEX. tableText begins with the table's full file name; words after it are options
// (CHARSET = WINDOWS | ANSI | other). An empty tag name and expression rebuild an existing MDX.
// use is given only by PACK. Raises the messages of the checks (4401-4413, 1213, 1219, 1261).
void idxCreate(const IdxConnectionInfo& connection, DbfTableUse* use, const char* tableText,
               const char* indexFileName, const char* tagName, const char* expression, uint16_t flags);

// After PACK of the use's table: rebuilds every NDX and MDX file the table has open and its
// production MDX, and brings the open files' records up to date.
void idxRebuildAfterPack(const IdxConnectionInfo& connection, DbfTableUse* use);

// DROP INDEX: a tag out of an MDX (the file goes with its last tag), or a whole NDX or MDX file.
void idxDropIndex(const IdxConnectionInfo& connection, const char* tableText, const char* indexFileName,
                  const char* tagName);

// True when the character may begin a tag name (an ASCII letter or an ANSI letter 192-255 but
// 215 and 247), and when it may stand inside one (such a letter, a digit or "_").
bool idxTagFirstCharacter(uint8_t c);
bool idxTagCharacter(uint8_t c);
