// The library-wide state of the driver (see dbf_library_state.h).
#include "zbdbf01/storage/dbf_library_state.h"

namespace {

DbfLibraryState gLibrary{0, {'F', 'T', 'N', 'Y', '\0'}};

}  // namespace

DbfLibraryState& dbfLibrary() { return gLibrary; }
