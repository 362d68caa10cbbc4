// FOR UPDATE OF: the statement's rows are to be changed, so it must read one table without
// grouping, UNION or DISTINCT, and the list names fields of that table.
#pragma once

#include <cstdint>
#include <string>

struct DbfStatement;
struct DbfTableUse;

// Checks the statement and the field list (the word XXX, which the compiler of the changing
// statements writes, names none) and marks the statement FOR UPDATE. partFlags tell whether the
// statement is a UNION member.
void selCompileForUpdate(DbfStatement* statement, const std::string& list, uint16_t partFlags);

// Read-locks the record of every row of the statement in the use's table under record locking, so
// that no other program changes them under it (FOR UPDATE, and the rows UPDATE and DELETE will
// change). The locks of one pass are merged into few kernel regions; an error releases them.
void selLockRowsAhead(DbfStatement* statement, DbfTableUse* use);
