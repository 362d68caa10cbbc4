// Pieces the executors of the changing statements share (change_execute.cpp, ddl_execute.cpp).
#pragma once

struct DbfConnection;
struct DbfStatement;

// INSERT, UPDATE and DELETE.
void stmtExecuteChange(DbfStatement* statement);
