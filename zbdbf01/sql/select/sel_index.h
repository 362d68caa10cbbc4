// The indexes a FROM list names for a table use: the production index beside the table, index
// files of the list, and the controlling index ("/name", "file.MDX/tag", "file/USE"). The files are
// opened by the index layer and shared by the table's uses; a controlling index chosen here keeps
// the use's index ranges to that index.
#pragma once

#include <cstdint>
#include <string_view>

struct DbfStatement;
struct DbfTableUse;

// Opens the production index when the table's header marks one, or else when a file of the
// table's base name and the extension MDX exists (not for PACK's work copies, whose extension has
// "$" second). A failure is posted on the statement as a warning and the statement goes on.
// `looked`, when given, tells whether that file is there (1) or not (0) as found before, or -1,
// and receives what was found.
void selOpenProductionIndex(DbfStatement* statement, DbfTableUse* use, int8_t* looked = nullptr);
// Opens an index file (a complete name) for the use. Raises the open's message with the name.
void selOpenIndexFile(DbfStatement* statement, DbfTableUse* use, const char* fullName);
// Makes the named index or tag the use's controlling index.
void selSetControllingIndex(DbfTableUse* use, std::string_view name);
