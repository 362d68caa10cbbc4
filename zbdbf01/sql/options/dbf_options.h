// Driver options of DBSETOPTION and DBGETOPTION: connection settings, the statement's record
// selection and order, texts handed to callers, transaction mode, the swap of a work copy, and
// the sizes of numeric columns. Each option is one row of a table; the exported entries (at the
// top) run them inside the entry guard.
#pragma once

#include <cstdint>

struct DbfConnection;
struct DbfStatement;

// Carries out a DBSETOPTION option; raises its failure. Options no row knows do nothing.
void dbfSetOption(DbfConnection* connection, DbfStatement* statement, uint16_t option,
                  uintptr_t value);
// The DBGETOPTION answer (0 for options no row knows); never raises.
int32_t dbfGetOption(DbfConnection* connection, DbfStatement* statement, uint16_t option);

// Makes a statement and its UNION members run afresh on the next fetch: every table use loses
// its position and key range (and an index the range chose), an index chosen by name is chosen
// again.
void dbfResetStatement(DbfStatement* statement);

// The record of option 0x4015: up to three option texts (null or empty: the default) and the
// dialog kind they belong to.
struct DbfDialogTexts {
  const char* const* texts;
  uint16_t kind;
};

// The library defaults take the connection's character set and compatibility (each when asked),
// and both defaults are written to the driver's section of the profile.
void dbfWriteDefaults(DbfConnection* connection, bool charSet, bool compatibility);

// True for a text that begins with "1", "T" or "ON" (upper-cased in place first).
uint16_t utlIsTrueText(char* text);
// Puts the work copy of the statement's first table (a name with '$' next to last) in place of its
// target table (the same name with 'B' there), one whole version on disk at every moment.
void dbfSwapWorkCopy(DbfConnection* connection, DbfStatement* statement);
