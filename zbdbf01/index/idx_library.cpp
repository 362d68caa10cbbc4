// Start-up of the driver's index code (see idx_library.h).
#include "zbdbf01/index/idx_library.h"

#include "zbdbf01/index/idx_expr_engine.h"
#include "zbdbf01/index/idx_file.h"
#include "zbdbf01/index/idx_key_engine.h"
#include "zbdbf01/index/idx_lock.h"
#include "zbdbf01/index/idx_strings.h"
#include "zbdbf01/storage/dbf_index_hooks.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// Connects the index code to the storage code through pointer tables, so that neither calls the
// other by name for locking, closing or reloading. The table has static lifetime, so the pointer
// handed over stays valid.
constexpr DbfIndexHooks kHooks = {.lockHeaders = idxLockHeaders,
                                  .releaseHeaders = idxReleaseHeaders,
                                  .closeTable = idxCloseTableIndexes,
                                  .filesOf = idxFilesOf,
                                  .reload = idxReloadFiles};

}  // namespace

void idxLibraryStart() {
  static bool started = false;
  if (started) return;
  // Set before the steps below, so a call arriving while they run returns at once.
  started = true;
  idxRegisterStrings(utlOwnInstance());
  dbfSetIndexHooks(&kHooks);
  idxSetKeyEngine(idxExprKeyEngine());
}
