// The export table of the query builder library. The library's data is reset at every entry of
// the builder (bldEnterRun), since the library may stay loaded between runs.
#include "platform/kernel/module.h"
#include "zbqry01/builder/bld_joins.h"
#include "zbqry01/builder/bld_overview.h"
#include "zbqry01/classes/mcl_list.h"
#include "zbqry01/include/zbqry01.h"

namespace {

template <class Fn>
win::FARPROC entry(Fn* fn) {
  return reinterpret_cast<win::FARPROC>(fn);
}

const int kLibraryOwnMarker = 0;

struct LibraryStart {
  LibraryStart() {
    // Bound by name: window classes name their procedures, no caller asks by number.
    static const win::ExportEntry kExports[] = {
        {"MCLISTWNDPROC", 0, entry(&MCLISTWNDPROC)},
        {"MCLISTRECSWNDPROC", 0, entry(&MCLISTRECSWNDPROC)},
        // The manager asks for the entry as "ZBSQLBld": found here whatever the case.
        {"ZBSQLBLD", 0, entry(&ZBSQLBLD)},
        {"ZBSQLBLDWNDPROC", 0, entry(&ZBSQLBLDWNDPROC)},
        {"MAINDLGPROC", 0, entry(&MAINDLGPROC)},
        {"PARMDLGPROC", 0, entry(&PARMDLGPROC)},
        {"HELPHOOK", 0, entry(&HELPHOOK)},
        {"HELPHOOK1", 0, entry(&HELPHOOK1)},
        // The joins dialog.
        {"JOINDLGPROC", 0, entry(&JOINDLGPROC)},
        {"RECTWNDPROC", 0, entry(&RECTWNDPROC)},
    };
    win::RegisterExports(win::ModuleOfAddress(&kLibraryOwnMarker), kExports);
  }
} gStart;

}  // namespace
