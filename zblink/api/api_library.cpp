// The export table of the client library and its start-up: when the library is loaded it registers
// its string table and its exports under its own instance.
#include "platform/kernel/module.h"
#include "zblink/include/zblink.h"
#include "zblink/resources/strings_api.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

template <class Fn>
win::FARPROC apiEntry(Fn* fn) {
  return reinterpret_cast<win::FARPROC>(fn);
}

struct ApiLibraryStart {
  ApiLibraryStart() { apiRegisterStrings(utlOwnInstance()); }
} gApiLibraryStart;

}  // namespace
