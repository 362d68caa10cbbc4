// Consumers of sorted records: the grouping pass (group breaks, accumulation, group records) and
// the UNION result (duplicate elimination into the row work file).
#pragma once

class SelSortPlan;
class SelSorter;
struct DbfStatement;

// Runs the grouping pass over the sorted records, and the further passes of more DISTINCT
// aggregates; writes the group work file and sets groupCount.
void selGroupRecords(DbfStatement* statement, SelSortPlan& plan, SelSorter& sorter);
// Lists the kept rows of a UNION result in the row work file.
void selUnionRecords(DbfStatement* statement, const SelSortPlan& plan, SelSorter& sorter);
