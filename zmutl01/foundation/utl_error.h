// The pending error of this library copy and the non-local error exit. Deep code raises by storing
// a message id and a detail text and throwing UtlError; the guard at an exported entry (or a
// routine that must clean up) catches it and reads the pending id and text. Every library that
// links the utility library has its own pending error.
#pragma once

#include <cstdint>
#include <utility>

// The one exception type of a library copy. It carries nothing: the pending error holds the id
// and text, so that a re-raise passes the same text on without copying it.
struct UtlError {};

// Raises id with a detail text (copied into the null pool) or none. Does not return.
[[noreturn]] void utlRaiseError(uint16_t id, const char* text);
[[noreturn]] void utlRaise(uint16_t id);
// Raises the pending id and text again, to the frame active now.
[[noreturn]] void utlReRaise();
// Frees the pending text and sets id and text to none.
void utlClearPendingError();

uint16_t utlPendingErrorId();
const char* utlPendingErrorText();  // null when none

// Runs work inside an error frame. False when it finished, true when it raised; the pending id
// and text then tell what (id 0: the raiser stored the error already).
template <class Work>
bool utlCatch(Work&& work) {
  try {
    std::forward<Work>(work)();
    return false;
  } catch (const UtlError&) {
    return true;
  }
}
