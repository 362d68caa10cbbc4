// Operations on temporary paged files used inside the library (the cursor engine's row logs and
// row index): reservations at the end mark, and pointers into cached pages.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_tmp.h"

// The end mark before the call; the end mark grows by count (kTmpOpenEnded: becomes that value,
// an open-ended reservation). A reservation that would pass the last offset ends there too.
uint32_t tmpReserve(TmpFile* file, uint32_t count);
// When start + count is the end mark, the end mark goes back to start; otherwise nothing happens.
void tmpUnreserve(TmpFile* file, uint32_t start, uint32_t count);
// Brings the page holding offset into the cache; *pointer gets the offset's byte in the cache and
// *count the bytes left in that page. With write non-zero the page is marked changed. The pointer
// is valid until the next operation on the file. 0 or a message id.
uint16_t tmpPagePointer(TmpFile* file, uint32_t offset, uint8_t** pointer, uint16_t* count, uint16_t write);

// Page transfer between a cache page and the disk files. 0 or a message id.
uint16_t tmpWritePage(TmpFile* file, const uint8_t* page, uint32_t pageNumber);
uint16_t tmpReadPage(TmpFile* file, uint8_t* page, uint32_t pageNumber);

// The disk files' names (tmp_names.cpp). A file made for a TmpFile has no name on disk; its
// buffer (kTmpNameSize bytes) keeps a temporary name, marked in its last byte.
constexpr uint16_t kTmpNameSize = 80;
bool tmpUnnamed(const char* name);
void tmpMarkUnnamed(char* name);
// Moves the bytes of an open file without a name to a named file (0600) in the process's own
// folder beside its temporary name and closes the handle; name gets the new name. 0 or a message id (the handle then
// stays open).
uint16_t tmpGiveName(char* name, dos::Handle& handle);
// The named file was deleted by its owner: the process's end need not.
void tmpForgetName(const char* name);
// Deletes the folders of processes that are gone, once per process.
void tmpSweepDeadOwners();
