// The keys of an ORDER BY or GROUP BY list, compiled as the sort compiles them, and the checks a
// SELECT's lists get when it is prepared: a grouped statement's plain columns must be GROUP BY
// items (3971), and a DISTINCT statement may order only by its columns (3990).
#pragma once

#include <cstdint>
#include <vector>

struct DbfStatement;

struct SelSortKey {
  std::vector<uint8_t> code;  // the key's code, its end byte included
  bool descending = false;
};

// Compiles the GROUP BY list while the statement's grouping-keys flag (0x0080) is set, else the
// ORDER BY list: one key per item, followed by DESC, ASC, a comma or the end (else 3906); at most
// 63 keys (30100).
std::vector<SelSortKey> selCompileSortKeys(DbfStatement* statement);

// Checks the GROUP BY list of a grouped statement (3971).
void selCheckGroupBy(DbfStatement* statement);
// Checks the ORDER BY list: in a statement with a UNION only column positions (3982); with
// DISTINCT only the statement's columns (3990).
void selCheckOrderBy(DbfStatement* statement);
