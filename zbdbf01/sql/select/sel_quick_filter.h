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
// Whether a record's bytes (as the file holds them) fail a test of the statement's WHERE on the
// given use: such a record is rejected whatever the rest of the row. False when no test decides.
bool selQuickRejectsBytes(DbfStatement* statement, const DbfTableUse* use, const uint8_t* record);
// Forgets what was made for the statement (its results end).
void selDropQuickFilter(const DbfStatement* statement);
