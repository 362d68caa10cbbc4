// Driver handles: making one (DBINIT), loading and connecting the driver library of a connection
// (DBCONNECT) and closing it (DBCLOSE). Each handle holds one load of its library, so the
// library's own count of users equals the number of open connections.
#include <cxxabi.h>

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <vector>

#include "platform/keyboard/keyboard.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/user.h"
#include "zmutl01/connmgr/cmg_connstr.h"
#include "zmutl01/connmgr/cmg_context.h"
#include "zmutl01/connmgr/cmg_messages.h"
#include "zmutl01/connmgr/drv_library.h"
#include "zmutl01/foundation/utl_string.h"

namespace {

constexpr int kDriverValueSize = 256;
constexpr int kFileNameSize = 80;

// ---- binding by name ------------------------------------------------------------------------

template <auto Member>
void bindSlot(DrvEntryTable& table, win::FARPROC proc) {
  using Pointer = std::remove_reference_t<decltype(table.*Member)>;
  table.*Member = reinterpret_cast<Pointer>(proc);
}

struct SlotBinding {
  DrvSlot slot;
  void (*bind)(DrvEntryTable&, win::FARPROC);
};

constexpr SlotBinding kBindings[] = {
    {kSlotGetCapability, &bindSlot<&DrvEntryTable::getCapability>},
    {kSlotGetTypeInfo, &bindSlot<&DrvEntryTable::getTypeInfo>},
    {kSlotContext, &bindSlot<&DrvEntryTable::context>},
    {kSlotGetInfo, &bindSlot<&DrvEntryTable::getInfo>},
    {kSlotPrepare, &bindSlot<&DrvEntryTable::prepare>},
    {kSlotNumParams, &bindSlot<&DrvEntryTable::numParams>},
    {kSlotSetParam, &bindSlot<&DrvEntryTable::setParam>},
    {kSlotExecute, &bindSlot<&DrvEntryTable::execute>},
    {kSlotExecImmediate, &bindSlot<&DrvEntryTable::execImmediate>},
    {kSlotNativeSql, &bindSlot<&DrvEntryTable::nativeSql>},
    {kSlotNumCols, &bindSlot<&DrvEntryTable::numCols>},
    {kSlotDescribeCol, &bindSlot<&DrvEntryTable::describeCol>},
    {kSlotBindCol, &bindSlot<&DrvEntryTable::bindCol>},
    {kSlotFetch, &bindSlot<&DrvEntryTable::fetch>},
    {kSlotGetData, &bindSlot<&DrvEntryTable::getData>},
    {kSlotCount, &bindSlot<&DrvEntryTable::count>},
    {kSlotEndStmt, &bindSlot<&DrvEntryTable::endStmt>},
    {kSlotTransact, &bindSlot<&DrvEntryTable::transact>},
    {kSlotDatabases, &bindSlot<&DrvEntryTable::databases>},
    {kSlotTables, &bindSlot<&DrvEntryTable::tables>},
    {kSlotColumns, &bindSlot<&DrvEntryTable::columns>},
    {kSlotIndexes, &bindSlot<&DrvEntryTable::indexes>},
    {kSlotPrimaryKeys, &bindSlot<&DrvEntryTable::primaryKeys>},
    {kSlotError, &bindSlot<&DrvEntryTable::error>},
    {kSlotSetOption, &bindSlot<&DrvEntryTable::setOption>},
    {kSlotGetOption, &bindSlot<&DrvEntryTable::getOption>},
    {kSlotLock, &bindSlot<&DrvEntryTable::lock>},
};
static_assert(std::size(kBindings) == kDrvEntryCount);

void bindEntries(DrvHandle* h) {
  for (const SlotBinding& b : kBindings)
    b.bind(h->entries, win::GetProcAddress(h->library, kDrvEntryNames[b.slot]));
}

// ---- finding the base name ------------------------------------------------------------------

// The driver's base name from LOGN= (through the data-source section) or DRV=. 0, or the id of
// the error recorded.
int16_t findBaseName(CmgContext* ctx, const char* text, char* base) {
  CmgItem item;
  char token[kCmgBaseNameSize];
  constexpr uint16_t kNameFlags = kTokModeSqlName | kTokKeepCaseFlag;
  if (cmgFindItem(text, "LOGN", &item)) {
    if (uint16_t err = cmgItemToken(item, kNameFlags, token); err != 0) {
      cmgSetError(ctx, static_cast<int16_t>(err), token);
      return static_cast<int16_t>(err);
    }
    char value[kDriverValueSize];
    win::GetPrivateProfileString(ctx->section, token, "", value, sizeof value, kCmgIniFile);
    if (value[0] == '\0' || token[0] == '\0') {
      cmgSetError(ctx, kCmgMsgSourceNotFound, token);
      return kCmgMsgSourceNotFound;
    }
    if (value[0] != '"') {
      utlStrCopyN(base, value, kCmgBaseNameSize);
      return 0;
    }
  }
  if (!cmgFindItem(text, "DRV", &item)) {
    cmgSetError(ctx, kCmgMsgNeedDrvOrLogn, text != nullptr ? text : "");
    return kCmgMsgNeedDrvOrLogn;
  }
  if (uint16_t err = cmgItemToken(item, kNameFlags, token); err != 0) {
    cmgSetError(ctx, static_cast<int16_t>(err), token);
    return static_cast<int16_t>(err);
  }
  std::strcpy(base, utlStrCmpI(token, "ZBEE") == 0 ? "ZBDBM" : token);
  return 0;
}

// ---- a driver library at process exit --------------------------------------------------------

// Exit handlers run last registered first, so one registered just after a driver library was
// loaded runs at exit before that library's statics (made as it loaded) are destroyed: the client's
// hook ends its connections there while the driver still stands. The handler is bound to that load
// as the C++ ABI binds a library's own handlers (by a handle of its own, which __cxa_finalize runs
// and drops): when the last connection lets the library go, its handler goes too, so connecting
// and disconnecting in a loop leaves the exit handlers as they were.
struct LibraryExit {
  win::HINSTANCE library;
  uint32_t holders;  // driver handles holding a load of the library
  bool unloading;    // dropped when the library goes: the hook has nothing to end
};

void (*gExitHook)() = nullptr;

std::vector<LibraryExit*>& libraryExits() {
  static auto* exits = new std::vector<LibraryExit*>;  // outlives every exit handler
  return *exits;
}

void runLibraryExit(void* record) {
  auto* e = static_cast<LibraryExit*>(record);
  if (!e->unloading && gExitHook != nullptr) gExitHook();
  std::erase(libraryExits(), e);
  delete e;
}

LibraryExit* exitOf(win::HINSTANCE library) {
  for (LibraryExit* e : libraryExits())
    if (e->library == library) return e;
  return nullptr;
}

// A driver handle took a load of the library; the first one registers the library's exit.
void holdLibrary(win::HINSTANCE library) {
  if (LibraryExit* e = exitOf(library); e != nullptr) {
    ++e->holders;
    return;
  }
  auto* e = new LibraryExit{library, 1, false};
  libraryExits().push_back(e);
  if (abi::__cxa_atexit(runLibraryExit, e, e) != 0) {
    libraryExits().pop_back();
    delete e;
  }
}

// A driver handle lets its load go; with the last one the library's exit goes (before the
// library does, so that no handler of a library no longer there stays behind).
void releaseLibrary(win::HINSTANCE library) {
  LibraryExit* e = exitOf(library);
  if (e == nullptr || --e->holders > 0) return;
  e->unloading = true;
  abi::__cxa_finalize(e);  // runs and frees e
}

// ---- checking the library -------------------------------------------------------------------

// Refuses a library that lacks its required entries or speaks another interface version; the
// error is recorded and the library freed. True when it may be used.
bool checkVersion(CmgContext* ctx, DrvHandle* h, win::HINSTANCE lib, DbConnectFn** connect) {
  h->entries.getCapability =
      reinterpret_cast<DbGetCapabilityFn*>(win::GetProcAddress(lib, kDrvEntryNames[0]));
  *connect = reinterpret_cast<DbConnectFn*>(win::GetProcAddress(lib, kDrvConnectName));
  const bool hasClose = win::GetProcAddress(lib, kDrvCloseName) != nullptr;
  uint32_t version = 0;
  if (h->entries.getCapability != nullptr && *connect != nullptr && hasClose)
    version = h->entries.getCapability(h->connectBlock, kCapProperties, kProp12Version);
  if ((version >> 16) == kDrvInterfaceVersion && (version & 0xFFFF) != 0) return true;
  char file[kFileNameSize];
  if (win::GetModuleFileName(lib, file, sizeof file) <= 0) file[0] = '\0';
  win::FreeLibrary(lib);
  h->entries.getCapability = nullptr;
  cmgSetError(ctx, kCmgMsgOutOfDate, file);
  return false;
}

// A driver that serves one connection refuses a second one through the same library.
bool checkSingleUse(CmgContext* ctx, DrvHandle* h, win::HINSTANCE lib, const char* base) {
  if (h->entries.getCapability(h->connectBlock, kCapProperties, kProp12OneConnection) == 0)
    return true;
  for (const CmgConnection* c = ctx->connections; c != nullptr; c = c->next) {
    if (c->driver != nullptr && c->driver != h && c->driver->library == lib) {
      win::FreeLibrary(lib);
      cmgSetError(ctx, kCmgMsgDriverOnce, base);
      return false;
    }
  }
  return true;
}

// ---- calling the driver's DBCONNECT ---------------------------------------------------------

int16_t callConnect(CmgContext* ctx, DbConnectFn* connect, uint32_t block, uint16_t mode,
                    const char* text, int16_t length, const uint16_t (&w)[4]) {
  if (mode != kDrvConnectDialogs || text == nullptr)
    return connect(block, mode, text, length, w[0], w[1], w[2], w[3]);
  // With dialogs the manager's own items are taken out; the rest reaches the driver.
  char* copy = MEMALLOCSTR(ctx->pool, text);
  if (copy == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return kDrvNoMemory;
  }
  for (const char* key : {"LOGN", "DLG", "DRV"}) {
    CmgItem item;
    if (cmgFindItem(copy, key, &item)) cmgRemoveItem(copy, item, false);
  }
  const int16_t result = connect(block, mode, copy, kDrvTerminated, w[0], w[1], w[2], w[3]);
  MEMFREE(ctx->pool, copy);
  return result;
}

// Reads the connect block after the driver's DBCONNECT: success records the connection; a
// failure records its error.
int16_t takeResult(CmgContext* ctx, DrvHandle* h, win::HINSTANCE lib, int16_t result,
                   const char* base) {
  const win::HGLOBAL blockHandle = static_cast<win::HGLOBAL>(h->connectBlock);
  auto* block = static_cast<DrvConnectBlock*>(win::GlobalLock(blockHandle));
  const bool connected = (result == kDrvOk || result == kDrvWarning) && block != nullptr &&
                         block->driverConnection != 0;
  if (connected) {
    h->library = lib;
    holdLibrary(lib);
    h->driverConnection = block->driverConnection;
    if (block->errorText != 0) win::GlobalFree(block->errorText);
    win::GlobalUnlock(blockHandle);
    win::GlobalFree(blockHandle);
    h->connectBlock = 0;
    bindEntries(h);
    return result;
  }
  win::FreeLibrary(lib);
  h->entries = DrvEntryTable{};
  if (result == kDrvCancelled) {
    cmgSetError(ctx, kCmgErrCancelled, nullptr);
  } else if (block != nullptr && block->errorCode != 0 &&
             result != kDrvOk && result != kDrvWarning) {
    const char* text =
        block->errorText != 0 ? static_cast<const char*>(win::GlobalLock(block->errorText)) : "";
    cmgSetErrorText(ctx, block->errorCode, text);
    ctx->nativeError = block->nativeError;
    if (block->errorText != 0) win::GlobalUnlock(block->errorText);
  } else {
    cmgSetError(ctx, kCmgMsgCannotConnect, base);
  }
  if (block != nullptr) win::GlobalUnlock(blockHandle);
  // A driver that claimed success without a connection handle has failed.
  return result == kDrvOk || result == kDrvWarning ? kDrvError : result;
}

// The owner of the driver's dialogs: the active window when it is the context's owner window or
// one of its descendants (a dialog the client opened over it), else the context's owner window.
win::HWND dialogOwner(win::HWND contextOwner) {
  const win::HWND active = win::GetActiveWindow();
  for (win::HWND w = active; w != nullptr; w = win::GetParent(w))
    if (w == contextOwner) return active;
  return contextOwner;
}

}  // namespace

ZB_EXPORT int16_t DBINIT(CmgContext* ctx, DrvHandle** handle) noexcept {
  if (handle == nullptr) return kDrvNullHandle;
  *handle = nullptr;
  if (ctx == nullptr) return kDrvNullHandle;
  auto* h = static_cast<DrvHandle*>(MEMALLOCZ(ctx->pool, sizeof(DrvHandle)));
  if (h == nullptr) return kDrvNoMemory;
  h->manager = ctx;
  const win::HGLOBAL block = win::GlobalAlloc(win::GHND, sizeof(DrvConnectBlock));
  if (block == 0) {
    MEMFREE(ctx->pool, h);
    return kDrvNoMemory;
  }
  if (auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(block)); b != nullptr) {
    b->ownerWindow = dialogOwner(ctx->ownerWindow);
    win::GlobalUnlock(block);
  }
  h->connectBlock = block;
  *handle = h;
  return kDrvOk;
}

ZB_EXPORT int16_t DBCONNECT(DrvHandle* h, uint16_t mode, const char* text, int16_t length,
                            uint16_t w1, uint16_t w2, uint16_t w3, uint16_t w4) noexcept {
  if (h == nullptr || h->manager == nullptr) return kDrvNullHandle;
  CmgContext* ctx = h->manager;
  if (h->library != nullptr) {
    bindEntries(h);
    return kDrvOk;
  }
  if (h->connectBlock == 0) return kDrvNullHandle;
  char base[kCmgBaseNameSize] = {};
  if (findBaseName(ctx, text, base) != 0) return kDrvError;
  win::AnsiUpper(base);
  if (!cmgValidBaseName(base)) {
    cmgSetError(ctx, kCmgMsgCannotLoad, base);
    return kDrvError;
  }
  char* saved = cmgCopy(ctx, base);
  if (saved == nullptr) {
    cmgSetError(ctx, kCmgErrNoMemory, nullptr);
    return kDrvNoMemory;
  }
  ctx->iteration = saved;
  cmgPrefixBaseName(ctx, base);
  const win::HINSTANCE lib = cmgLoadLibrary(base);
  if (lib == nullptr) {
    cmgSetError(ctx, kCmgMsgCannotLoad, base);
    return kDrvError;
  }
  DbConnectFn* connect = nullptr;
  if (!checkVersion(ctx, h, lib, &connect)) return kDrvError;
  if (!checkSingleUse(ctx, h, lib, base)) return kDrvError;
  CMGCLEARERROR(ctx);
  const uint16_t words[4] = {w1, w2, w3, w4};
  const int16_t result = callConnect(ctx, connect, h->connectBlock, mode, text, length, words);
  return takeResult(ctx, h, lib, result, base);
}

ZB_EXPORT int16_t DBCLOSE(DrvHandle* h) noexcept {
  if (h == nullptr) return kDrvNullHandle;
  int16_t result = kDrvOk;
  if (h->library != nullptr && h->driverConnection != 0) {
    auto* close = reinterpret_cast<DbCloseFn*>(win::GetProcAddress(h->library, kDrvCloseName));
    if (close != nullptr) result = close(h->driverConnection);
  }
  if (h->library != nullptr) {
    releaseLibrary(h->library);
    win::FreeLibrary(h->library);
  }
  if (h->connectBlock != 0) {
    const win::HGLOBAL blockHandle = static_cast<win::HGLOBAL>(h->connectBlock);
    if (auto* b = static_cast<DrvConnectBlock*>(win::GlobalLock(blockHandle)); b != nullptr) {
      if (b->errorText != 0) win::GlobalFree(b->errorText);
      win::GlobalUnlock(blockHandle);
    }
    win::GlobalFree(blockHandle);
  }
  CmgContext* ctx = h->manager;
  *h = DrvHandle{};
  if (ctx != nullptr) MEMFREE(ctx->pool, h);
  return result;
}

ZB_EXPORT void CMGSETEXITHOOK(void (*hook)(void)) noexcept { gExitHook = hook; }
