// The row map: for every result row of a SELECT, the record number of each of its table uses (or
// a marker), so that any row produced once can be visited again in any order. Entries are 32-bit
// little-endian, tableCount per row; entry i lies on logical page i*4/512 of the statement, and
// logical page p in physical page rowMapChunks[p/8] + p%8 of the connection's work file.
//
// The work file is shared by the connection's statements through two page buffers; a statement
// takes chunks of 8 pages as its map grows and gives them back when its results go. Page numbers
// are 32 bits wide (16 bits wrapped after 65,536 pages, and a new chunk then overwrote another
// statement's map); pages past the 2 GB DOS offset limit are refused with 1506.
#pragma once

#include <cstdint>

struct DbfConnection;
struct DbfStatement;

// Markers in the first entry of a row.
constexpr int32_t kRowMapDeleted = -4;  // deleted through a positioned delete
constexpr int32_t kRowMapEnd = -5;      // end of a compacted map; the next entry is a row count

constexpr uint32_t kRowMapChunkPages = 8;

// Entry i of the statement's map, for reading or (forReading false) writing. The pointer stays
// valid until the next access of any statement of the connection. Raises the work file's DOS
// errors and 1503.
uint8_t* selRowMapAccess(DbfStatement* statement, uint32_t i, bool forReading);
int32_t selRowMapGet(DbfStatement* statement, uint32_t i);
void selRowMapSet(DbfStatement* statement, uint32_t i, int32_t value);

// Stores the current record of every table use as row r (1-based); a grouped result stores only
// the first use's, which holds the group number.
void selStoreRow(DbfStatement* statement, uint32_t r);
// Marks row r deleted.
void selMarkRowDeleted(DbfStatement* statement, uint32_t r);
// Ends the map after the delivered rows so that a re-scan stops there (after positioned deletes).
void selMarkRowMapEnd(DbfStatement* statement);
// Gives the statement's chunks back to the connection for reuse (its map becomes empty).
void selRowMapRelease(DbfStatement* statement);
// Entries per row: 1 for a grouped result, else the table count.
uint32_t selRowMapWidth(const DbfStatement* statement);
