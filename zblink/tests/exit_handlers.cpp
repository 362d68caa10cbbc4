// Counting the libraries' exit handlers (exit_handlers.h). Every library's handlers come through
// here, bound to the handle of the library (or load) they belong to; __cxa_finalize with that
// handle runs and drops them.
#include "zblink/tests/exit_handlers.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <set>

namespace {

std::multiset<void*>* gWaiting = nullptr;  // null: not counting

// Whether the handler is the program's own (the test's, or a sanitizer runtime's linked into it,
// which registers one for every instrumented library loaded): only the libraries' are counted.
bool programsOwn(void (*handler)(void*)) {
  Dl_info handlerInfo{};
  Dl_info programInfo{};
  return dladdr(reinterpret_cast<void*>(handler), &handlerInfo) != 0 &&
         dladdr(reinterpret_cast<void*>(&exithandlers::waiting), &programInfo) != 0 &&
         handlerInfo.dli_fbase == programInfo.dli_fbase;
}

}  // namespace

namespace __cxxabiv1 {

extern "C" int __cxa_atexit(void (*handler)(void*), void* argument, void* handle) noexcept {
  using Real = int (*)(void (*)(void*), void*, void*);
  static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "__cxa_atexit"));
  const int result = real(handler, argument, handle);
  if (result == 0 && gWaiting != nullptr && !programsOwn(handler)) gWaiting->insert(handle);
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
