// The export table of the query builder library. The library's data is reset at every entry of
// the builder (bldEnterRun), since the library may stay loaded between runs.
#include "platform/kernel/module.h"
#include "zbqry01/builder/bld_editor.h"
#include "zbqry01/builder/bld_joins.h"
#include "zbqry01/builder/bld_overview.h"
#include "zbqry01/builder/bld_status.h"
#include "zbqry01/builder/bld_tables.h"
#include "zbqry01/builder/bld_tools.h"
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
        // The tables dialog.
        {"FILEDLGPROC", 0, entry(&FILEDLGPROC)},
        // The select-list, grouping and sort-order dialogs.
        {"SELECTDLGPROC", 0, entry(&SELECTDLGPROC)},
        {"GROUPBYDLGPROC", 0, entry(&GROUPBYDLGPROC)},
        {"ORDERBYDLGPROC", 0, entry(&ORDERBYDLGPROC)},
        {"HELPHOOK", 0, entry(&HELPHOOK)},
        {"HELPHOOK1", 0, entry(&HELPHOOK1)},
        // Tool bars, status bar and the query text editor with its find and replace dialogs.
        {"TOOLSWNDPROC", 0, entry(&TOOLSWNDPROC)},
        {"DLGTOOLSWNDPROC", 0, entry(&DLGTOOLSWNDPROC)},
        {"STATUSWNDPROC", 0, entry(&STATUSWNDPROC)},
        {"SQLEDITTEXTDLGPROC", 0, entry(&SQLEDITTEXTDLGPROC)},
        {"EDITWNDPROC", 0, entry(&EDITWNDPROC)},
        {"FINDDLGPROC", 0, entry(&FINDDLGPROC)},
        {"REPDLGPROC", 0, entry(&REPDLGPROC)},
        // The joins dialog.
        {"JOINDLGPROC", 0, entry(&JOINDLGPROC)},
        {"RECTWNDPROC", 0, entry(&RECTWNDPROC)},
    };
    win::RegisterExports(win::ModuleOfAddress(&kLibraryOwnMarker), kExports);
  }
} gStart;

}  // namespace
