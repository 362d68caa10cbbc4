// Internal services of the manager context: error recording, copies in the context's pool, and
// the name of the configuration file.
#pragma once

#include <cstdint>

#include "zmutl01/include/zb_cmg.h"

// The context as the manager allocates it: the shared record first, then what only the manager
// keeps. A list-box listing that holds a file or a find open is kept here besides the iteration
// slot, which callers null to start a new listing, so that a new listing and CMGTERM can end it.
struct CmgContextRecord {
  CmgContext shared;
  void* liveListing;                                 // or null
  void (*endListing)(CmgContext* ctx, void* listing);  // ends it and frees its state
};

inline CmgContextRecord& cmgRecordOf(CmgContext* ctx) { return *reinterpret_cast<CmgContextRecord*>(ctx); }

constexpr const char* kCmgIniFile = "ZBX.INI";
constexpr const char* kCmgDefaultSection = "SQLCONNECT";
constexpr const char* kCmgDefaultAppSection = "Zorbel";

// Stores a non-zero id with the id's text from the string table and the detail appended (the old
// text is freed). Id 0 does nothing. In every error text the values of password items are masked.
void cmgSetError(CmgContext* ctx, int16_t id, const char* detail);
// As cmgSetError, with a text of its own (a driver's) in place of the id's text.
void cmgSetErrorText(CmgContext* ctx, int16_t id, const char* text);
// After a driver call that returned `status`: reads the driver's waiting error into the context;
// when the driver queued none, the status itself becomes the error id, so that a failure never
// leaves error 0. Statuses 0 and 1 change nothing.
void cmgDriverFailed(CmgContext* ctx, DrvHandle* driver, DrvStatement* stmt, int16_t status);

// A copy of text in the context's pool (null when memory runs out or text is null).
char* cmgCopy(CmgContext* ctx, const char* text);
// Frees a pool text and nulls the variable.
void cmgFree(CmgContext* ctx, char*& text);
