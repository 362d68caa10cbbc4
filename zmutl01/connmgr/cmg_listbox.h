// List-box names: one iterator for the files, directories and drives of file sources and for
// the databases and tables of database sources. Output texts are 129 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "zmutl01/include/zb_cmg.h"

constexpr uint16_t kListTextSize = 129;
constexpr uint16_t kListDrives = 0x80;
constexpr uint16_t kListDatabases = 0x80;
constexpr uint16_t kListTableKinds = 0x1F;

// One call of each lister; both write an empty pair at the end, and only there. A lister finds
// its running listing in the iteration slot (null there starts one).
void cmgListFiles(CmgContext* ctx, char* text1, char* text2, uint16_t* kind);
void cmgListDatabaseNames(CmgContext* ctx, CmgConnection* conn, char* text1, char* text2,
                          uint16_t* kind);
// The zeroed state of a new listing, size bytes in the context's pool, in the iteration slot and
// kept as the context's live listing, which `end` ends; null, with the error recorded and both
// texts emptied, when memory runs out.
void* cmgNewListing(CmgContext* ctx, size_t size, void (*end)(CmgContext*, void*), char* text1,
                    char* text2);
// Forgets the live listing (its lister ends it), freeing its state and emptying the slot.
void cmgDropListing(CmgContext* ctx, void* listing);
// Ends the live listing, if any: its files and finds closed, its statement ended, its state freed.
void cmgEndLiveListing(CmgContext* ctx);
