// Memo files of DBF tables: opening the DBT or FPT file beside a table, reading a memo whole or in
// pieces, writing a memo when a memo field is set, and copying memos when a table is packed. The
// file forms are in memo_format.h.
//
// Invariants: a memo is written over its old blocks only when their extent is known not to be
// shorter than the new text (the extent counts text bytes, never the end mark, so it is never
// overstated); every length read from a memo file is checked against the file before it is used.
#pragma once

#include <cstdint>
#include <string>

#include "platform/dos/file.h"

struct DbfTable;
struct DbfTableUse;

// The memo file name of a table: the table name with its last letter 'T' (FPT: its extension
// "FPT"). Raises 30040 when that would be the table file itself (a table named FOO.DAT).
std::string dbfMemoFileName(const DbfTable* table);
// Opens the table's memo file on first need and returns its handle. Raises.
dos::Handle dbfOpenMemo(DbfTable* table);

constexpr int32_t kMemoNull = -2;  // the field names no memo
constexpr int32_t kMemoMore = -1;  // the output was filled and text remains

// With the ten characters of a memo field: starts reading that memo; with none: continues the
// use's previous partial read. Answers kMemoNull, kMemoMore or the bytes delivered (ANSI for an
// IBM PC use). keepPosition remembers where a filled output stopped.
int32_t dbfReadMemo(DbfTableUse* use, DbfTable* table, const char* fieldText, char* out,
                    uint32_t outLength, bool keepPosition);
// Reads a whole memo into text (a convenience over dbfReadMemo); false for a NULL memo.
bool dbfReadWholeMemo(DbfTableUse* use, const char* fieldText, std::string* text);

// Writes a memo text (ANSI) for the field whose current ten characters are in field, and puts the
// memo's block number into field. An empty text leaves the field blank.
void dbfWriteMemo(DbfTableUse* use, const char* text, uint32_t length, char* field);

// Copies the memo at block of the source table into a new DBT file of 512-byte blocks at the
// block counter (advanced past it); answers the new block.
uint32_t dbfCopyMemo(DbfTable* source, uint32_t block, dos::Handle target, uint32_t* counter);
