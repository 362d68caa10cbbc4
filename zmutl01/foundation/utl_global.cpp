// Handle blocks: the handle word sits directly in front of the address handed around.
#include "zmutl01/foundation/utl_global.h"

#include <cstring>

#include "platform/kernel/memory.h"

namespace {

win::HGLOBAL handleOf(const void* block) {
  win::HGLOBAL handle = 0;
  std::memcpy(&handle, static_cast<const char*>(block) - sizeof handle, sizeof handle);
  return handle;
}

}  // namespace

void utlFreeLockedGlobal(void* block) {
  if (block == nullptr) return;
  const win::HGLOBAL handle = handleOf(block);
  if (win::GlobalUnlock(handle) == 0) win::GlobalFree(handle);
}

uint32_t utlLockedGlobalSize(const void* block) {
  const win::DWORD size = win::GlobalSize(handleOf(block));
  return size >= sizeof(win::HGLOBAL) ? size - sizeof(win::HGLOBAL) : 0;
}
