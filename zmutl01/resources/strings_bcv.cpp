// Texts of the value conversions' messages. Registered under ZMUTL01's instance when the library is
// loaded.
#include "platform/win_module.h"
#include "platform/win_resource.h"

namespace {

const win::StringResource kBcvStrings[] = {
    {3510, "Overflow resulted when converting a value to single precision floating point."},
    {3511, "Overflow resulted when converting a value to short integer."},
    {3512, "Overflow resulted when converting a value to decimal format."},
    {3514, "Overflow resulted when converting a value to long integer."},
};

struct Registrar {
  Registrar() { win::RegisterStrings(win::ModuleOfAddress(&kBcvStrings), kBcvStrings); }
};
const Registrar kRegistrar;

}  // namespace
