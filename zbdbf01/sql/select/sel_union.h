// UNION results: the parts' rows, sorted together and rid of duplicates, are listed in the
// statement's row work file, which the result rows are then read through.
//
// Row work file: entry n (0-based) at byte 8 x n: the 32-bit number of the part that supplies the
// row (1 the statement itself, 2 its first UNION member, ...; a number rather than the part's
// address, which does not fit 32 bits here), then the 32-bit row number within that part. Both
// little-endian.
#pragma once

#include <cstdint>

struct DbfStatement;

void selOpenRowFile(DbfStatement* statement);
void selCloseRowFile(DbfStatement* statement);
// Appends an entry and counts it in rowFileEntries.
void selAppendRow(DbfStatement* statement, uint32_t partNumber, uint32_t row);
// Reads entry r (1-based), positions the part it names on its row and makes it currentPart.
void selReadRow(DbfStatement* statement, uint32_t r);
// The part of a number (1-based, chain order), or null.
DbfStatement* selPartByNumber(DbfStatement* statement, uint32_t number);
