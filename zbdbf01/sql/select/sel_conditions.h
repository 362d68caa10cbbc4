// The conditions of a SELECT: WHERE (which may be WHERE CURRENT OF a cursor and may mark the
// optional tables of outer joins) and HAVING (which may name fields only through aggregates or
// GROUP BY items).
#pragma once

#include <string>

struct DbfStatement;

// Compiles the WHERE text; it must be logical (3901).
void selCompileWhere(DbfStatement* statement, const std::string& text);
// Compiles the HAVING text of a grouped statement (3975 without GROUP BY); it must be logical
// (3901) and name fields only through aggregates or the GROUP BY items (3974).
void selCompileHaving(DbfStatement* statement, const std::string& text);
