// UNION members: each member is a statement of its own (the statement's next part), compiled with
// the statement as its enclosing statement, and its columns are reconciled with the statement's:
// types must match, numbers of different widths and texts of different lengths are delivered in
// the wider form by every member.
#pragma once

#include <cstdint>

struct DbfStatement;

// Compiles the member at `at` (its SELECT, or a parenthesis around it) with memberFlags (kPartUnion
// or kPartUnionAll) and makes it the statement's next part; partFlags are the statement's own.
// Raises 3800, 3922 and 3980, and the member's errors.
void selCompileUnionMember(DbfStatement* statement, const char* at, uint16_t memberFlags,
                           uint16_t partFlags);
// Reconciles the columns of the statement and its next part (3980 for different types).
void selReconcileUnion(DbfStatement* statement);
