// FOR UPDATE OF: the statement's rows are to be changed, so it must read one table without
// grouping, UNION or DISTINCT, and the list names fields of that table.
#pragma once

#include <cstdint>
#include <string>

struct DbfStatement;

// Checks the statement and the field list (the word XXX, which the compiler of the changing
// statements writes, names none) and marks the statement FOR UPDATE. partFlags tell whether the
// statement is a UNION member.
void selCompileForUpdate(DbfStatement* statement, const std::string& list, uint16_t partFlags);
