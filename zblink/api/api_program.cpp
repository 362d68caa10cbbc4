// Program slots and the handle table (see api_program.h). The tables are the library's own and
// shared by every task of the process; the task identity alone separates programs.
#include "zblink/api/api_program.h"

#include <cstdlib>
#include <cstring>

#include "platform/kernel/task.h"
#include "zblink/api/api_catalog.h"
#include "zblink/api/api_error.h"
#include "zblink/api/api_messages.h"
#include "zmutl01/foundation/utl_file.h"
#include "zmutl01/foundation/utl_string.h"
#include "zmutl01/foundation/utl_system.h"
#include "zmutl01/include/zb_bcv_parse.h"

ApiProgram gApiPrograms[kApiSlotCount];
ApiHandle gApiHandles[kApiHandleCount];
uint16_t gApiSlotHighWater = kApiFirstSlotCount;
ApiSettings gApiSettings;

namespace {

constexpr uint16_t kCacheNameSize = 80;
constexpr uint16_t kCacheNameItem = 1;
constexpr uint16_t kManagerFlags = 8;

// The oldest slot without a use (the lowest number among equals) whose task is or is not set.
uint16_t oldestUnused(bool withTask) {
  uint16_t chosen = 0;
  for (uint16_t s = 1; s < gApiSlotHighWater; ++s) {
    const ApiProgram& p = gApiPrograms[s];
    if (p.useCount != 0 || (p.task != 0) != withTask) continue;
    if (chosen == 0 || p.age > gApiPrograms[chosen].age) chosen = s;
  }
  return chosen;
}

// The slot for a new program: an empty one, else a new one above the high-water mark, else one
// that another program holds without a use (its trace, error or catalogs, or only conversions),
// which it loses; 0 when all twenty are in use. A program that traced or converted without
// connecting keeps its slot while any other can be had.
uint16_t chooseFreeSlot() {
  if (const uint16_t empty = oldestUnused(false)) return empty;
  if (gApiSlotHighWater < kApiSlotCount) return gApiSlotHighWater++;
  return oldestUnused(true);
}

int16_t handleNumber(const ApiHandle& h) { return static_cast<int16_t>(&h - gApiHandles); }

void closeCursor(ApiHandle& h) {
  if (h.cursor != nullptr) SQLCLOSE(static_cast<SqlCursor*>(h.cursor));
  apiFreeHandle(handleNumber(h));
}

// Forgets every handle of the slot. Cursors are closed while their connections still stand;
// catalogs go with the pool.
void dropHandles(uint16_t slot) {
  for (ApiHandle& h : gApiHandles) {
    if ((h.flags & kApiValid) == 0 || h.program != slot) continue;
    if ((h.flags & kApiCatalog) == 0 && (h.flags & kApiStatement) != 0) closeCursor(h);
    else apiFreeHandle(handleNumber(h));
  }
}

bool hasCatalogs(uint16_t slot) {
  for (const ApiHandle& h : gApiHandles)
    if ((h.flags & (kApiValid | kApiCatalog)) == (kApiValid | kApiCatalog) && h.program == slot)
      return true;
  return false;
}

// Ends the manager context with its cache file, its connections and their drivers.
void endManager(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  if (p.manager == nullptr) return;
  // Statements first: their cursors belong to connections the manager is about to close.
  for (ApiHandle& h : gApiHandles) {
    if ((h.flags & kApiValid) == 0 || h.program != slot || (h.flags & kApiCatalog) != 0) continue;
    if ((h.flags & kApiStatement) != 0) closeCursor(h);
    else if ((h.flags & kApiConnection) != 0) apiFreeHandle(handleNumber(h));
  }
  apiEndCatalogListings(slot, nullptr);
  char name[256] = {};
  CMGGETGLOBALINFO(p.manager, kCacheNameItem, name);
  if (name[0] != '\0') utlDeleteFile(name);
  CMGTERM(p.manager);
  p.manager = nullptr;
}

// Ends everything a slot holds and empties it.
void emptySlot(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  endManager(slot);
  dropHandles(slot);
  if (p.trace != 0) BEUTRACECLOSE(p.trace);
  if (p.pool != nullptr) MEMTERM(p.pool);
  p = ApiProgram{};
}

// A file of a unique name in the temporary folder for the manager's list cache. Without one the
// manager keeps its lists in memory: a fixed name would be shared by every program.
void chooseCacheFile(CmgContext* manager) {
  char name[kCacheNameSize] = {};
  dos::Handle file = 0;
  if (utlOpenFile(name, kUtlOpenTempName | kUtlOpenCreate, &file) != 0) return;
  utlCloseFile(file);
  CMGSETGLOBALINFO(manager, kCacheNameItem, name);
}

// A program that ends without zbDisconnect (or whose zbDisconnect was refused) still has its
// tables closed, so that no journal or lock of its connections stays behind it: every slot is
// ended when the process exits, or when the library is unloaded before that. A forked child
// that exits leaves its parent's tables alone: they are the parent's.
win::DWORD gEndingProcess = 0;

void endAllPrograms() {
  if (win::GetCurrentProcessId() != gEndingProcess) return;
  for (uint16_t s = 1; s < gApiSlotHighWater; ++s) emptySlot(s);
}

// The library's own exit handler: it runs when the library is unloaded, and last at exit, when
// the manager's hook has already ended the programs that had connections. The hook goes with the
// library.
void endAtUnload() {
  endAllPrograms();
  CMGSETEXITHOOK(nullptr);
}

// Ends every program when the process exits (or the library is unloaded), before a driver
// library of an open connection lets go of its open tables.
void endProgramsAtExit() {
  // Once in each process (a forked child registers for its own programs). The manager calls the
  // hook at exit just before a driver library of an open connection loses its own state, however
  // often libraries were loaded since: the programs end while their drivers still stand.
  if (gEndingProcess == win::GetCurrentProcessId()) return;
  gEndingProcess = win::GetCurrentProcessId();
  CMGSETEXITHOOK(endAllPrograms);
  std::atexit(endAtUnload);
}

bool makeManager(uint16_t slot) {
  endProgramsAtExit();
  ApiProgram& p = gApiPrograms[slot];
  const char prefix[3] = {gApiSettings.dllPrefix[0], gApiSettings.dllPrefix[1], '\0'};
  p.manager = CMGINIT2(kManagerFlags, prefix, gApiSettings.autoRegister, gApiSettings.section,
                       nullptr);
  if (p.manager == nullptr) {
    apiSetError(0, kApiNoMemory);
    return false;
  }
  chooseCacheFile(p.manager);
  return !apiTakeCmgError(slot);
}

uint16_t findProgram() {
  const win::HTASK task = utlGetCurrentTask(nullptr);
  for (uint16_t s = 1; s < gApiSlotHighWater; ++s)
    if (gApiPrograms[s].task == task) return s;
  return 0;
}

}  // namespace

uint16_t apiFindProgram() { return findProgram(); }

uint16_t apiGetProgram(bool create) {
  uint16_t slot = findProgram();
  if (slot == 0) {
    if (!create) return 0;
    slot = chooseFreeSlot();
    if (slot == 0) {
      apiSetError(0, kMsgProgramLimit);
      return 0;
    }
    // What a released slot kept for its old task (pool, trace, catalogs) ends here.
    emptySlot(slot);
    gApiPrograms[slot].task = utlGetCurrentTask(nullptr);
  }
  ApiProgram& p = gApiPrograms[slot];
  // The pool first, so that an error of the manager's set-up has somewhere to be kept.
  if (p.pool == nullptr) {
    p.pool = MEMINIT(0);
    if (p.pool == nullptr) return 0;
    p.scratch = static_cast<char*>(MEMALLOC(p.pool, kApiScratchSize));
    if (p.scratch == nullptr) return 0;
    // The national notation of the formats, read once per program.
    BCVINIT();
  }
  if (p.manager == nullptr && !makeManager(slot)) return 0;
  return slot;
}

uint16_t apiBeginCall() {
  const uint16_t slot = apiGetProgram(true);
  if (slot == 0) return 0;
  apiClearError(slot);
  ++gApiPrograms[slot].useCount;
  return slot;
}

void apiEndUse(uint16_t slot) {
  ApiProgram& p = gApiPrograms[slot];
  if (p.useCount > 0) --p.useCount;
  if (p.useCount == 0) apiReleaseProgram(slot, true);
}

void apiReleaseProgram(uint16_t slot, bool full) {
  if (slot == 0) return;
  ApiProgram& p = gApiPrograms[slot];
  if (!full) {
    emptySlot(slot);
  } else {
    endManager(slot);
    p.useCount = 0;
    // The program may still read its error, trace on, and read catalogs it has not ended.
    if (p.errorCode == 0 && p.trace == 0 && !hasCatalogs(slot)) emptySlot(slot);
  }
  p.age = kApiAgeReleased;
}

int16_t apiAllocHandle(uint16_t slot, uint8_t kind) {
  for (int16_t h = 1; h < static_cast<int16_t>(kApiHandleCount); ++h) {
    ApiHandle& e = gApiHandles[h];
    if ((e.flags & kApiValid) != 0) continue;
    e = ApiHandle{};
    e.flags = static_cast<uint8_t>(kind | kApiValid);
    e.program = slot;
    return h;
  }
  return 0;
}

void apiFreeHandle(int16_t handle) {
  ApiHandle& h = gApiHandles[handle];
  if (h.program < kApiSlotCount && gApiPrograms[h.program].listOwner == handle)
    gApiPrograms[h.program].listOwner = 0;
  h = ApiHandle{};
}

uint16_t apiCheckHandle(int16_t handle, uint8_t kindMask) {
  const uint16_t slot = apiGetProgram(false);
  if (slot == 0) {
    apiSetError(0, kMsgProgramLimit);
    return 0;
  }
  if (handle < 1 || handle >= static_cast<int16_t>(kApiHandleCount) ||
      (gApiHandles[handle].flags & kApiValid) == 0 || (gApiHandles[handle].flags & kindMask) == 0 ||
      gApiHandles[handle].program != slot) {
    apiSetError(slot, kMsgBadHandle);
    return 0;
  }
  apiClearError(slot);
  return slot;
}

uint16_t apiColumnCount(int16_t handle) {
  if (apiIsCatalog(handle)) return static_cast<const ApiCatalog*>(gApiHandles[handle].cursor)->columnCount;
  return apiCursor(handle)->columnCount;
}

uint16_t apiCheckColumn(int16_t handle, int16_t column) {
  const uint16_t slot = apiCheckHandle(handle, kApiStatement);
  if (slot == 0) return 0;
  if (column < 1 || column > apiColumnCount(handle)) {
    apiSetError(slot, kMsgBadColumn);
    return 0;
  }
  return slot;
}

int16_t apiEnsureScratch(uint16_t slot, uint32_t n) {
  ApiProgram& p = gApiPrograms[slot];
  if (p.scratch != nullptr && MEMSIZE(p.pool, p.scratch) >= n) return 0;
  if (p.scratch == nullptr) p.scratch = static_cast<char*>(MEMALLOC(p.pool, n));
  else if (memResize(p.pool, p.scratch, n) == 0) p.scratch = nullptr;
  if (p.scratch != nullptr) return 0;
  // A failed resize keeps the old block, which stays in the pool until the pool ends.
  apiSetError(slot, kApiNoMemory);
  return kApiNoMemory;
}

int16_t apiCopyToScratch(uint16_t slot, const void* source, uint32_t n) {
  if (const int16_t rc = apiEnsureScratch(slot, n)) return rc;
  std::memcpy(gApiPrograms[slot].scratch, source, n);
  return 0;
}

uint16_t apiBeginConversion() {
  const uint16_t slot = apiGetProgram(true);
  if (slot == 0) return 0;
  apiClearError(slot);
  return apiEnsureScratch(slot, 40) == 0 ? slot : 0;
}

void apiCloseStatements(uint16_t slot, int16_t hdbc) {
  for (ApiHandle& h : gApiHandles) {
    if ((h.flags & (kApiValid | kApiStatement)) != (kApiValid | kApiStatement)) continue;
    if ((h.flags & kApiCatalog) != 0 || h.program != slot) continue;
    if (apiHeader(static_cast<SqlCursor*>(h.cursor))->hdbc == static_cast<uint16_t>(hdbc))
      closeCursor(h);
  }
}

void apiEndCatalogListings(uint16_t slot, const CmgConnection* conn) {
  for (ApiHandle& h : gApiHandles) {
    if ((h.flags & (kApiValid | kApiCatalog)) != (kApiValid | kApiCatalog) || h.program != slot)
      continue;
    auto* catalog = static_cast<ApiCatalog*>(h.cursor);
    if (conn == nullptr || h.connection == conn || apiCatalogWalksConnections(*catalog)) {
      catalog->ended = true;
      h.connection = nullptr;
    }
  }
  // The manager's walk may hold the connection: nobody continues it.
  ApiProgram& p = gApiPrograms[slot];
  if (p.listOwner != 0 && apiIsCatalog(p.listOwner) &&
      static_cast<ApiCatalog*>(gApiHandles[p.listOwner].cursor)->ended) {
    if (p.manager != nullptr) p.manager->iteration = nullptr;
    p.listOwner = 0;
  }
}
