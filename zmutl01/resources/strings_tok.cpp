// The tokenizer's texts in ZMUTL01's string table. Registered when the library is loaded.
#include "platform/win_module.h"
#include "zmutl01/foundation/tok_strings.h"

namespace {

struct Registrar {
  Registrar() { win::RegisterStrings(win::ModuleOfAddress(&kRegistrarTag), tokStringTable()); }
  static const int kRegistrarTag;
};
const int Registrar::kRegistrarTag = 0;
const Registrar kRegistrar;

}  // namespace
