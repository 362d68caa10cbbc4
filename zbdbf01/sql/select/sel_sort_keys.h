// The checks a SELECT's ORDER BY and GROUP BY lists get when it is prepared: the keys are
// compiled by the sort plan that later sorts by them (sel_sort_plan.h), so that what is refused
// here and what is sorted there are one compilation; a grouped statement's plain columns must be
// GROUP BY items (3971), and a DISTINCT statement may order only by its columns (3990).
#pragma once

struct DbfStatement;

// Checks the GROUP BY list of a grouped statement (3971).
void selCheckGroupBy(DbfStatement* statement);
// Checks the ORDER BY list: in a statement with a UNION only column positions (3982); with
// DISTINCT only the statement's columns (3990).
void selCheckOrderBy(DbfStatement* statement);
