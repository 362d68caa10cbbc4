// A quick test before the WHERE runs: the comparisons of a field with a literal constant that are
// joined by AND at the WHERE's top are decided on the record's bytes (a text field compared as the
// evaluator compares under ANSI compatibility, a numeric field's text read once), and a row one of
// them rejects is rejected without the evaluator. When they are the whole WHERE, a row they all
// pass passes without it too. Rows they cannot decide (an unusual number text, a use not on a
// record) and, otherwise, the rows they pass go to the evaluator as before.
#pragma once

#include <cstdint>

struct DbfStatement;
struct DbfTableUse;

enum class SelQuickResult { kReject, kPass, kUndecided };

// What the quick tests surely know of the statement's WHERE on the row its uses hold now.
SelQuickResult selQuickFilter(DbfStatement* statement);
// How many of `count` records of the use laid end to end from `records` (as the file holds them),
// from the first on, fail a test of the statement's WHERE on that use: such a record is rejected
// whatever the rest of the row. Stops at the first record no test rejects.
uint32_t selQuickRejectedRun(DbfStatement* statement, const DbfTableUse* use, const uint8_t* records,
                             uint32_t count);
// Forgets what was made for the statement (its results end).
void selDropQuickFilter(const DbfStatement* statement);
