// Small file services the driver's parts share: completing file names, testing whether a folder
// can be written, renaming, unsigned numbers in fixed-width text fields, growing a text buffer
// held in a global block, and flushing a table's files to disk.
#pragma once

#include <cstdint>

struct DbfTable;

// Completes a table or index name into out (kUtlPathSize bytes): trailing blanks and a single
// trailing "." go, a name without folder takes the default folder (or none), a name without
// extension takes the default one, and the result is absolute and upper case. A name whose
// complete form does not fit leaves out empty, which every open refuses.
char* dbfBuildFileName(char* out, const char* defaultDirectory, const char* name,
                       const char* defaultExtension);
// 1 when a file can be created in the folder of the full file name, else 0.
uint16_t dbfCanWriteDirectory(const char* fullName);
// 0, or 30042 when the file cannot be renamed.
uint16_t dbfRenameFile(const char* oldName, const char* newName);
// Writes value as decimal text into width characters and a NUL (right-aligned unless left);
// returns the digits written (0 for the value 0, and for a value too wide: then all '*').
uint16_t dbfFormatULong(char* out, uint32_t value, uint16_t width, bool left);
// Makes room for n more bytes at *position of a text buffer in a HandleBlock of *capacity bytes
// (none yet when *start is null); start and position move with the block. Raises 30043.
void dbfGrowBuffer(char** start, char** position, uint16_t* capacity, uint16_t n);
// Forces the files of a table (the table of a statement's first use) to disk.
void dbfFlush(DbfTable* table);
