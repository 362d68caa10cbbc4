// The pending error of this library copy (see utl_error.h). The detail text is a copy in the null
// pool, so that it outlives the frames it passes through; a re-raise hands the same copy on.
// A raise outside any frame reaches a noexcept export or the top of the program and stops it
// there (std::terminate), which is the diagnostic stop for that broken precondition.
#include "zmutl01/foundation/utl_error.h"

#include "zmutl01/include/zb_mem.h"

namespace {

uint16_t gPendingId = 0;
char* gPendingText = nullptr;

}  // namespace

void utlClearPendingError() {
  MEMFREE(nullptr, gPendingText);
  gPendingText = nullptr;
  gPendingId = 0;
}

void utlRaiseError(uint16_t id, const char* text) {
  if (text != gPendingText) {
    // Copied before the old text is freed: the new one may be part of it. A text that cannot be
    // copied is dropped: the error travels with its id alone.
    char* copy = text ? MEMALLOCSTR(nullptr, text) : nullptr;
    utlClearPendingError();
    gPendingText = copy;
  }
  gPendingId = id;
  throw UtlError{};
}

void utlRaise(uint16_t id) { utlRaiseError(id, nullptr); }

void utlReRaise() { utlRaiseError(gPendingId, gPendingText); }

uint16_t utlPendingErrorId() { return gPendingId; }

const char* utlPendingErrorText() { return gPendingText; }
