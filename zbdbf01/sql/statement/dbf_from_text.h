// The FROM-clause text of a statement (option 0x4009): each table's full file name with the
// options that differ from the library's defaults (all of them when asked) and its alias; for a
// CREATE TABLE statement the new file's name with its character set.
#pragma once

#include <string>

struct DbfStatement;

std::string dbfFromText(const DbfStatement* statement, bool allOptions);
// The same text in a HandleBlock the caller frees.
char* dbfFromTextBlock(const DbfStatement* statement, bool allOptions);
