// DDE-shareable global blocks for client programs that pass memory to other programs: thin wrappers
// that keep the block locked between calls and hand out its handle and address together.
#include "platform/kernel/memory.h"
#include "zmutl01/include/zb_mem.h"

namespace {
constexpr win::UINT kShareFlags = win::GMEM_MOVEABLE | win::GMEM_DDESHARE;
}

ZB_EXPORT void* MEMSHAREALLOCPTR(uint16_t size, win::HGLOBAL* handle) noexcept {
  win::HGLOBAL h = win::GlobalAlloc(kShareFlags, size);
  void* p = h ? win::GlobalLock(h) : nullptr;
  if (h && !p) {
    win::GlobalFree(h);
    h = 0;
  }
  if (handle) *handle = h;
  return p;
}

ZB_EXPORT win::HGLOBAL MEMSHARERESIZEPTR(void** pointer, uint16_t size,
                                        win::HGLOBAL* handle) noexcept {
  if (!handle || *handle == 0) return 0;
  win::HGLOBAL h = *handle;
  win::GlobalUnlock(h);
  win::HGLOBAL resized = win::GlobalReAlloc(h, size, kShareFlags);
  if (resized) *handle = resized;
  // The new block, or the old one after a failure, is locked again.
  void* p = win::GlobalLock(resized ? resized : h);
  if (pointer) *pointer = p;
  return resized;
}

ZB_EXPORT void MEMSHAREFREELOCKED(win::HGLOBAL handle) noexcept {
  if (handle == 0) return;
  win::GlobalUnlock(handle);
  win::GlobalFree(handle);
}
