// What a piece of work raised through a library copy's error exit, for tests of code that raises.
#pragma once

#include <cstdint>
#include <utility>

#include "zmutl01/foundation/utl_error.h"

namespace zbtest {

// The id a piece of work raised (0 when it finished), with the pending error cleared.
template <class Work>
uint16_t raisedId(Work&& work) {
  utlClearPendingError();
  if (!utlCatch(std::forward<Work>(work))) return 0;
  const uint16_t id = utlPendingErrorId();
  utlClearPendingError();
  return id;
}

}  // namespace zbtest
