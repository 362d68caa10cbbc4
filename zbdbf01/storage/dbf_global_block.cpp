// Global blocks handed to callers (see dbf_global_block.h).
#include "zbdbf01/storage/dbf_global_block.h"

#include <cstring>

#include "platform/kernel/memory.h"
#include "zbdbf01/storage/dbf_messages.h"
#include "zmutl01/foundation/utl_error.h"

// Allocates and resizes movable global blocks that stay locked while the caller uses them. Both
// functions store the current handle in front of the returned address, and dbfGlobalReAlloc finds
// it there, so it must be given exactly such an address. Growing may move the block, so callers
// continue with the returned pointer.
void* dbfGlobalAlloc(uint32_t size) {
  const win::HGLOBAL handle = win::GlobalAlloc(win::GMEM_MOVEABLE, size + 2);
  void* p = handle != 0 ? win::GlobalLock(handle) : nullptr;
  if (p == nullptr) {
    if (handle != 0) win::GlobalFree(handle);
    utlRaise(kMsgOutOfMemory);
  }
  std::memcpy(p, &handle, sizeof handle);
  return static_cast<char*>(p) + 2;
}

void* dbfGlobalReAlloc(void* p, uint32_t size) {
  char* base = static_cast<char*>(p) - 2;
  win::HGLOBAL handle = 0;
  std::memcpy(&handle, base, sizeof handle);
  win::GlobalUnlock(handle);
  const win::HGLOBAL grown = win::GlobalReAlloc(handle, size + 2, win::GMEM_MOVEABLE);
  if (grown == 0) {
    // A failed resize leaves the old block allocated, so its lock is restored before raising.
    win::GlobalLock(handle);
    utlRaise(kMsgOutOfMemory);
  }
  char* q = static_cast<char*>(win::GlobalLock(grown));
  std::memcpy(q, &grown, sizeof grown);
  return q + 2;
}
