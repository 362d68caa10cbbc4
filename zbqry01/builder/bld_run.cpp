// The run state and the library's instance.
#include "zbqry01/builder/bld_run.h"

#include "platform/kernel/module.h"

namespace {

BldRunState gBldRunState;
// The address of this constant lies inside the library's own image, so the module looked up by it
// is the library, not the program using it.
const int kRunOwnMarker = 0;

}  // namespace

BldRunState& bldRun() { return gBldRunState; }

uint16_t bldRunOptions() { return gBldRunState.options != nullptr ? *gBldRunState.options : 0; }

win::HINSTANCE bldInstance() { return win::ModuleOfAddress(&kRunOwnMarker); }

void bldSetStatusText(const char* text) {
  if (gBldRunState.status != nullptr) gBldRunState.status(text);
}
