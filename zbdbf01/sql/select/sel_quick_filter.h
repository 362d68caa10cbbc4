// A quick test before the WHERE runs: the comparisons of a field with a literal constant that are
// joined by AND at the WHERE's top are decided on the record's bytes (a text field compared as the
// evaluator compares under ANSI compatibility, a numeric field's text read once), and a row one of
// them rejects is rejected without the evaluator. Rows they cannot decide (an unusual number text,
// a use not on a record) and the rows they pass go to the evaluator as before.
#pragma once

struct DbfStatement;

// True when the statement's WHERE surely rejects the row its uses hold now.
bool selQuickReject(DbfStatement* statement);
// Forgets what was made for the statement (its results end).
void selDropQuickFilter(const DbfStatement* statement);
