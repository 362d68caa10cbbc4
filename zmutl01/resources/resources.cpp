// Registration of everything in resources.h, and of the texts of this library's copies of the
// utility library and the tokenizer, which load their messages from this library's table.
#include "zmutl01/resources/resources.h"

#include "zmutl01/foundation/tok_strings.h"
#include "zmutl01/foundation/utl_strings.h"

void zmutl01RegisterResources(win::HINSTANCE instance) {
  for (std::span<const win::StringResource> table :
       {utlStringTable(), tokStringTable(), bcvStringTable(), cmgStringTable(), intlStringTable(),
        mskStringTable(), sqlStringTable()}) {
    win::RegisterStrings(instance, table);
  }
  win::RegisterResources(instance, cmgFunctionLists());
  win::RegisterExports(instance, zmutl01Exports());
}
