// Start-up of the driver's index code (see idx_library.h).
#include "zbdbf01/index/idx_library.h"

#include "zbdbf01/index/idx_strings.h"
#include "zmutl01/foundation/utl_system.h"

void idxLibraryStart() {
  static bool started = false;
  if (started) return;
  started = true;
  idxRegisterStrings(utlOwnInstance());
}
