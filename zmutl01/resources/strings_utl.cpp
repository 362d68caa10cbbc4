// Registers the utility library's message texts in this library's string table, under its own
// instance, where its copy of the utility library looks them up.
#include "platform/win_module.h"
#include "platform/win_resource.h"
#include "zmutl01/foundation/utl_strings.h"

namespace {

[[maybe_unused]] const bool kUtlStringsRegistered = [] {
  win::RegisterStrings(win::ModuleOfAddress(&kUtlStrings), utlStringTable());
  return true;
}();

}  // namespace
