// The export table of the driver library and its start-up: when the library is loaded it records
// its instance, registers its string table and its exports, and reads the collation setting.
#include <type_traits>

#include "platform/kernel/module.h"
#include "zbdbf01/dbf_connect.h"
#include "zbdbf01/dbf_dialog.h"
#include "zbdbf01/dbf_exports.h"
#include "zbdbf01/dbf_results.h"
#include "zmutl01/foundation/utl_system.h"

// Checks the driver-interface functions against their function types and publishes them when the
// library is loaded. The assertions work at build time, so a signature that drifts from its type
// stops the build instead of garbling arguments in a call through a pointer. kExports then pairs
// names and numbers with addresses that have lost their types, and the constructor of gStart hands
// this table to the platform layer after the driver's own start-up.
static_assert(std::is_same_v<decltype(DBCONNECT), DbConnectFn>);
static_assert(std::is_same_v<decltype(DBCLOSE), DbCloseFn>);
static_assert(std::is_same_v<decltype(DBGETCAPABILITY), DbGetCapabilityFn>);
static_assert(std::is_same_v<decltype(DBGETINFO), DbGetInfoFn>);
static_assert(std::is_same_v<decltype(DBERROR), DbErrorFn>);
static_assert(std::is_same_v<decltype(DBPREPARE), DbPrepareFn>);
static_assert(std::is_same_v<decltype(DBSETOPTION), DbSetOptionFn>);
static_assert(std::is_same_v<decltype(DBGETOPTION), DbGetOptionFn>);
static_assert(std::is_same_v<decltype(DBTRANSACT), DbTransactFn>);
static_assert(std::is_same_v<decltype(DBCONTEXT), DbContextFn>);
static_assert(std::is_same_v<decltype(DBNATIVESQL), DbNativeSqlFn>);
static_assert(std::is_same_v<decltype(DBFETCH), DbFetchFn>);
static_assert(std::is_same_v<decltype(DBGETDATA), DbGetDataFn>);
static_assert(std::is_same_v<decltype(DBNUMCOLS), DbNumColsFn>);
static_assert(std::is_same_v<decltype(DBDESCRIBECOL), DbDescribeColFn>);
static_assert(std::is_same_v<decltype(DBBINDCOL), DbBindColFn>);
static_assert(std::is_same_v<decltype(DBSETPARAM), DbSetParamFn>);
static_assert(std::is_same_v<decltype(DBCOUNT), DbCountFn>);
static_assert(std::is_same_v<decltype(DBEXECUTE), DbExecuteFn>);
static_assert(std::is_same_v<decltype(DBENDSTMT), DbEndStmtFn>);
static_assert(std::is_same_v<decltype(DBGETTYPEINFO), DbGetTypeInfoFn>);
static_assert(std::is_same_v<decltype(DBCOLUMNS), DbColumnsFn>);

namespace {

template <class Fn>
win::FARPROC entry(Fn* fn) {
  // The cast drops the signature, so whoever binds the address must cast it back to the exact type
  // before calling; for the DB entries the assertions above pin that type down.
  return reinterpret_cast<win::FARPROC>(fn);
}

// An entry can be bound by its name or by its number, so both belong to the interface: renumbering
// a row breaks callers that bind by number even though the names stay.
const win::ExportEntry kExports[] = {
    {"DBCONNECT", 1, entry(&DBCONNECT)},
    {"DBPREPARE", 2, entry(&DBPREPARE)},
    {"DBDESCRIBECOL", 3, entry(&DBDESCRIBECOL)},
    {"DBFETCH", 4, entry(&DBFETCH)},
    {"DBCLOSE", 5, entry(&DBCLOSE)},
    {"DBNUMCOLS", 6, entry(&DBNUMCOLS)},
    {"DBBINDCOL", 7, entry(&DBBINDCOL)},
    {"DBGETDATA", 8, entry(&DBGETDATA)},
    {"DBGETTYPEINFO", 9, entry(&DBGETTYPEINFO)},
    {"DBEXECUTE", 10, entry(&DBEXECUTE)},
    {"DBCOUNT", 11, entry(&DBCOUNT)},
    {"DBSETOPTION", 12, entry(&DBSETOPTION)},
    {"DBGETOPTION", 13, entry(&DBGETOPTION)},
    {"DBENDSTMT", 14, entry(&DBENDSTMT)},
    {"DBGETCAPABILITY", 15, entry(&DBGETCAPABILITY)},
    {"DBERROR", 16, entry(&DBERROR)},
    {"DBCOLUMNS", 17, entry(&DBCOLUMNS)},
    {"DBGETINFO", 18, entry(&DBGETINFO)},
    {"DBNATIVESQL", 19, entry(&DBNATIVESQL)},
    {"DBTRANSACT", 20, entry(&DBTRANSACT)},
    {"DBCONTEXT", 21, entry(&DBCONTEXT)},
    {"DBSETPARAM", 22, entry(&DBSETPARAM)},
    {"BDBOPDLG", 29, entry(&BDBOPDLG)},
    {"BDBSVDLG", 30, entry(&BDBSVDLG)},
    // Bound by name only: no caller asks for the filter by number.
    {"BUTHOOK", 0, entry(&BUTHOOK)},
};

// gStart has to stay below kExports: objects of one source file are initialized from top to
// bottom, and this constructor reads the table.
struct LibraryStart {
  LibraryStart() {
    dbfLibraryStart();
    win::RegisterExports(utlOwnInstance(), kExports);
  }
} gStart;

}  // namespace
