// Pieces the compilers of the changing statements share (change_compile.cpp, ddl_compile.cpp).
#pragma once

#include <string>

class SelText;
struct DbfConnection;
struct DbfStatement;

// CREATE TABLE / CREATE [UNIQUE] INDEX and DROP TABLE / DROP INDEX, after their first word.
void stmtCompileCreate(DbfStatement* statement, SelText& text);
void stmtCompileDrop(DbfStatement* statement, SelText& text);
// The full file name of a table named in a statement, kept in its pool: inside the connection's
// data folder (30040 otherwise), with the extension DBF when it has none; any other extension
// raises 1220 with the name.
char* stmtTableFile(DbfStatement* statement, const std::string& name);
std::string stmtTablePath(const DbfConnection* connection, const std::string& name);
// The index file a CREATE or DROP INDEX names, inside the data folder (beside its table when it
// names no folder): MDX by default with a tag, NDX without; none named: the table's production
// index. table is empty when the statement names none.
std::string stmtIndexPath(const DbfConnection* connection, const char* indexName, const char* tagName,
                          const std::string& table);
// DROP TABLE: the table file, its memo file and its production index; refused while the table is
// open in the connection (1226) and for a missing file (1502).
void stmtDropTable(DbfConnection* connection, const std::string& name);
