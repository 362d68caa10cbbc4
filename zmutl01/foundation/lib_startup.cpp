// The library's entry at load time and its exit routine. A static initialiser stands for the
// start-up code that Windows runs when it loads the library: it calls LibMain once with the
// library's own module as instance.
#include "zmutl01/foundation/lib_startup.h"

#include "platform/kernel/module.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/resources/resources.h"

namespace {

constexpr const char* kConfigFileName = "ZBX.INI";

// Set once per load.
win::HINSTANCE gInstance = nullptr;
const char* gConfigFileName = nullptr;

const int kAnchor = 0;  // an object of this library, to find its module by

struct StartUp {
  StartUp() { LibMain(win::ModuleOfAddress(&kAnchor), 0, 0, ""); }
};
const StartUp gStartUp;

}  // namespace

int16_t LibMain(win::HINSTANCE instance, uint16_t, uint16_t, const char*) noexcept {
  if (gInstance != nullptr) return 1;
  gInstance = instance;
  gConfigFileName = kConfigFileName;
  zmutl01RegisterResources(instance);
  BCVINIT();
  return 1;
}

win::HINSTANCE libInstance() noexcept {
  return gInstance != nullptr ? gInstance : win::ModuleOfAddress(&kAnchor);
}

const char* libConfigFileName() noexcept { return gConfigFileName != nullptr ? gConfigFileName : kConfigFileName; }

ZB_EXPORT int16_t XLMCHKZB() noexcept { return win::GetModuleHandle("ZB.EXE") != nullptr ? 1 : 0; }

ZB_EXPORT int16_t WEP(int16_t) noexcept { return 1; }
