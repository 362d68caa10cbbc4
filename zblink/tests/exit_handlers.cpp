// Counting the process's exit handlers (exit_handlers.h). Every library's handlers come through
// here, bound to the handle of the library (or load) they belong to; __cxa_finalize with that
// handle runs and drops them.
#include "zblink/tests/exit_handlers.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <set>

namespace {

std::multiset<void*>* gWaiting = nullptr;  // null: not counting

}  // namespace

namespace __cxxabiv1 {

extern "C" int __cxa_atexit(void (*handler)(void*), void* argument, void* handle) noexcept {
  using Real = int (*)(void (*)(void*), void*, void*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_atexit"));
  const int result = real(handler, argument, handle);
  if (result == 0 && gWaiting != nullptr) gWaiting->insert(handle);
  return result;
}

extern "C" void __cxa_finalize(void* handle) {
  using Real = void (*)(void*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_finalize"));
  if (gWaiting != nullptr && handle != nullptr) gWaiting->erase(handle);
  real(handle);
}

}  // namespace __cxxabiv1

namespace exithandlers {

void startCounting() {
  if (gWaiting == nullptr) gWaiting = new std::multiset<void*>;  // lives as long as the process
  gWaiting->clear();
}

size_t waiting() { return gWaiting != nullptr ? gWaiting->size() : 0; }

}  // namespace exithandlers
