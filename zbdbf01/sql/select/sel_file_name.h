// Table and index names of a FROM list as files. A name is completed as every table name is (the
// default extension; for an index named without a folder, the folder of its table), made absolute
// with "." and ".." applied, and turned into its DOS short form, so that a long Linux name opens
// through its alias. A name that reaches outside the connection's data folder is refused exactly as
// a missing table is ("Cannot open file: " with the name as written), so that a statement can
// neither read nor probe files elsewhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DbfConnection;

struct SelFileName {
  char path[80];         // absolute DOS path in upper case, long names by their aliases
  std::string longBase;  // the base name as written when the file's DOS base differs (a long name)
};

// Raises 30040 with the name for a name outside the data folder or one that is no DOS path.
SelFileName selFileName(const DbfConnection* connection, std::string_view name,
                        const char* defaultDirectory, const char* extension);

// Whether a Linux path is the folder or lies below it.
bool selPathInside(std::string_view path, std::string_view folder);

// A table's file as a FROM list names it, with what was found beside it.
struct SelTableFile {
  SelFileName file;
  int8_t productionIndex;  // -1 not looked for yet, 0 none, 1 there
};

// The file of a table name (selFileName with no default folder and the extension DBF). The
// connection remembers it while the table's folder stays as it was (dos::FolderUnchanged), so
// that statement after statement naming the same table costs one look at its folder and none at
// the folders above or at what the folder holds; while the connection's transaction holds the
// table, not even that (only this process's own changes of names and directories count). The
// answer holds until the next call.
SelTableFile* selTableFile(DbfConnection* connection, std::string_view name);
// Forgets the names the connection remembers (at its end).
void selForgetTables(DbfConnection* connection);
