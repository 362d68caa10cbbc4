// The export table of the client library and its start-up: when the library is loaded it registers
// its string table and its exports under its own instance. Programs bind by name or by ordinal.
#include "zblink/api/api_library.h"

#include "platform/kernel/module.h"
#include "zblink/include/zblink.h"
#include "zblink/resources/strings_api.h"
#include "zmutl01/foundation/utl_system.h"

namespace {

// Publishes the library's functions to programs that look them up at run time. apiEntry brings
// functions of different signatures to one pointer type, so that a single table can hold them with
// their names and ordinals. apiExports builds that table on its first call and gives out a view of
// it. A static object at the end of the file does the registering while the library starts, so no
// program has to call anything first.
template <class Fn>
win::FARPROC apiEntry(Fn* fn) {
  // The cast drops the signature, and nothing checks it afterwards. A program has to call the
  // entry with exactly the parameters and result declared in zblink.h, so changing a function's
  // signature breaks its callers without any error from the table.
  return reinterpret_cast<win::FARPROC>(fn);
}

}  // namespace

// Each entry joins a name, an ordinal and an address. The ordinals run from 1 to 100 without a gap
// or a repeat. Because programs may bind by number alone, an existing number must stay with its
// function: if ZBCONNECT moved from 5 to 6, a program asking for 5 would get another function. A
// new export therefore belongs at the end, with 101.
std::span<const win::ExportEntry> apiExports() {
  // A function-local table: its addresses are not constants, and the start-up that registers it
  // may run before other files' initialisers.
  static const win::ExportEntry kExports[] = {
      {"ZBLIBINIT", 1, apiEntry(&ZBLIBINIT)},
      {"ZBLIBTERM", 2, apiEntry(&ZBLIBTERM)},
      {"ZBSETZBXINFO", 3, apiEntry(&ZBSETZBXINFO)},
      {"ZBSETDLLPREFIX", 4, apiEntry(&ZBSETDLLPREFIX)},
      {"ZBCONNECT", 5, apiEntry(&ZBCONNECT)},
      {"ZBDISCONNECT", 6, apiEntry(&ZBDISCONNECT)},
      {"ZBSETDB", 7, apiEntry(&ZBSETDB)},
      {"ZBSETCURRENT", 8, apiEntry(&ZBSETCURRENT)},
      {"ZBGETCURRENT", 9, apiEntry(&ZBGETCURRENT)},
      {"ZBMAKEVALIDNAME", 10, apiEntry(&ZBMAKEVALIDNAME)},
      {"ZBEXECSQL", 11, apiEntry(&ZBEXECSQL)},
      {"ZBFETCHSETOPTIONS", 12, apiEntry(&ZBFETCHSETOPTIONS)},
      {"ZBFETCHGETOPTIONS", 13, apiEntry(&ZBFETCHGETOPTIONS)},
      {"ZBBINDCOL", 14, apiEntry(&ZBBINDCOL)},
      {"ZBFETCHNEXT", 15, apiEntry(&ZBFETCHNEXT)},
      {"ZBFETCHPREV", 16, apiEntry(&ZBFETCHPREV)},
      {"ZBFETCHRANDOM", 17, apiEntry(&ZBFETCHRANDOM)},
      {"ZBFETCHNUMRECS", 18, apiEntry(&ZBFETCHNUMRECS)},
      {"ZBCURRECNUM", 19, apiEntry(&ZBCURRECNUM)},
      {"ZBNUMMODRECS", 20, apiEntry(&ZBNUMMODRECS)},
      {"ZBFETCHLOGCLOSE", 21, apiEntry(&ZBFETCHLOGCLOSE)},
      {"ZBENDSQL", 22, apiEntry(&ZBENDSQL)},
      {"ZBNUMCOLS", 23, apiEntry(&ZBNUMCOLS)},
      {"ZBCOLNAME", 24, apiEntry(&ZBCOLNAME)},
      {"ZBCOLNAMEBUF", 25, apiEntry(&ZBCOLNAMEBUF)},
      {"ZBCOLTYPE", 26, apiEntry(&ZBCOLTYPE)},
      {"ZBCOLDBTYPE", 27, apiEntry(&ZBCOLDBTYPE)},
      {"ZBCOLWIDTH", 28, apiEntry(&ZBCOLWIDTH)},
      {"ZBCOLPRECISION", 29, apiEntry(&ZBCOLPRECISION)},
      {"ZBCOLSCALE", 30, apiEntry(&ZBCOLSCALE)},
      {"ZBCOLDATESTART", 31, apiEntry(&ZBCOLDATESTART)},
      {"ZBCOLDATEEND", 32, apiEntry(&ZBCOLDATEEND)},
      {"ZBVALCHAR", 33, apiEntry(&ZBVALCHAR)},
      {"ZBVALCHARBUF", 34, apiEntry(&ZBVALCHARBUF)},
      {"ZBVALMULTICHAR", 35, apiEntry(&ZBVALMULTICHAR)},
      {"ZBVALMULTICHARBUF", 36, apiEntry(&ZBVALMULTICHARBUF)},
      {"ZBVALINT", 37, apiEntry(&ZBVALINT)},
      {"ZBVALLONG", 38, apiEntry(&ZBVALLONG)},
      {"ZBVALFLOAT", 39, apiEntry(&ZBVALFLOAT)},
      {"ZBVALDOUBLE", 40, apiEntry(&ZBVALDOUBLE)},
      {"ZBVALDECIMAL", 41, apiEntry(&ZBVALDECIMAL)},
      {"ZBVALDECIMALBUF", 42, apiEntry(&ZBVALDECIMALBUF)},
      {"ZBDATALEN", 43, apiEntry(&ZBDATALEN)},
      {"ZBCHARTOINT", 44, apiEntry(&ZBCHARTOINT)},
      {"ZBCHARTOLONG", 45, apiEntry(&ZBCHARTOLONG)},
      {"ZBCHARTOFLOAT", 46, apiEntry(&ZBCHARTOFLOAT)},
      {"ZBCHARTODOUBLE", 47, apiEntry(&ZBCHARTODOUBLE)},
      {"ZBLONGTOINT", 48, apiEntry(&ZBLONGTOINT)},
      {"ZBFLOATTOINT", 49, apiEntry(&ZBFLOATTOINT)},
      {"ZBDOUBLETOINT", 50, apiEntry(&ZBDOUBLETOINT)},
      {"ZBINTTOLONG", 51, apiEntry(&ZBINTTOLONG)},
      {"ZBFLOATTOLONG", 52, apiEntry(&ZBFLOATTOLONG)},
      {"ZBDOUBLETOLONG", 53, apiEntry(&ZBDOUBLETOLONG)},
      {"ZBINTTOFLOAT", 54, apiEntry(&ZBINTTOFLOAT)},
      {"ZBLONGTOFLOAT", 55, apiEntry(&ZBLONGTOFLOAT)},
      {"ZBDOUBLETOFLOAT", 56, apiEntry(&ZBDOUBLETOFLOAT)},
      {"ZBINTTODOUBLE", 57, apiEntry(&ZBINTTODOUBLE)},
      {"ZBLONGTODOUBLE", 58, apiEntry(&ZBLONGTODOUBLE)},
      {"ZBFLOATTODOUBLE", 59, apiEntry(&ZBFLOATTODOUBLE)},
      {"ZBDATETOLONG", 60, apiEntry(&ZBDATETOLONG)},
      {"ZBDATETODOUBLE", 61, apiEntry(&ZBDATETODOUBLE)},
      {"ZBDATETOCHAR", 62, apiEntry(&ZBDATETOCHAR)},
      {"ZBINTTOCHAR", 63, apiEntry(&ZBINTTOCHAR)},
      {"ZBLONGTOCHAR", 64, apiEntry(&ZBLONGTOCHAR)},
      {"ZBFLOATTOCHAR", 65, apiEntry(&ZBFLOATTOCHAR)},
      {"ZBDOUBLETOCHAR", 66, apiEntry(&ZBDOUBLETOCHAR)},
      {"ZBDECIMALTOCHAR", 67, apiEntry(&ZBDECIMALTOCHAR)},
      {"ZBDATETOCHARBUF", 68, apiEntry(&ZBDATETOCHARBUF)},
      {"ZBINTTOCHARBUF", 69, apiEntry(&ZBINTTOCHARBUF)},
      {"ZBLONGTOCHARBUF", 70, apiEntry(&ZBLONGTOCHARBUF)},
      {"ZBFLOATTOCHARBUF", 71, apiEntry(&ZBFLOATTOCHARBUF)},
      {"ZBDOUBLETOCHARBUF", 72, apiEntry(&ZBDOUBLETOCHARBUF)},
      {"ZBDECIMALTOCHARBUF", 73, apiEntry(&ZBDECIMALTOCHARBUF)},
      {"ZBBINTOHEX", 74, apiEntry(&ZBBINTOHEX)},
      {"ZBSETKEY", 75, apiEntry(&ZBSETKEY)},
      {"ZBPUTCHAR", 76, apiEntry(&ZBPUTCHAR)},
      {"ZBPUTBINARY", 77, apiEntry(&ZBPUTBINARY)},
      {"ZBPUTDECIMAL", 78, apiEntry(&ZBPUTDECIMAL)},
      {"ZBPUTDOUBLE", 79, apiEntry(&ZBPUTDOUBLE)},
      {"ZBPUTFLOAT", 80, apiEntry(&ZBPUTFLOAT)},
      {"ZBPUTINT", 81, apiEntry(&ZBPUTINT)},
      {"ZBPUTLONG", 82, apiEntry(&ZBPUTLONG)},
      {"ZBPUTNULL", 83, apiEntry(&ZBPUTNULL)},
      {"ZBNEW", 84, apiEntry(&ZBNEW)},
      {"ZBINSERT", 85, apiEntry(&ZBINSERT)},
      {"ZBUPDATE", 86, apiEntry(&ZBUPDATE)},
      {"ZBDELETE", 87, apiEntry(&ZBDELETE)},
      {"ZBLOCKREC", 88, apiEntry(&ZBLOCKREC)},
      {"ZBBEGINTRAN", 89, apiEntry(&ZBBEGINTRAN)},
      {"ZBCOMMIT", 90, apiEntry(&ZBCOMMIT)},
      {"ZBROLLBACK", 91, apiEntry(&ZBROLLBACK)},
      {"ZBSOURCES", 92, apiEntry(&ZBSOURCES)},
      {"ZBTABLES", 93, apiEntry(&ZBTABLES)},
      {"ZBCOLUMNS", 94, apiEntry(&ZBCOLUMNS)},
      {"ZBERR", 95, apiEntry(&ZBERR)},
      {"ZBDBERR", 96, apiEntry(&ZBDBERR)},
      {"ZBERRMSG", 97, apiEntry(&ZBERRMSG)},
      {"ZBERRMSGBUF", 98, apiEntry(&ZBERRMSGBUF)},
      {"ZBTRACEON", 99, apiEntry(&ZBTRACEON)},
      {"ZBTRACEOFF", 100, apiEntry(&ZBTRACEOFF)},
  };
  // The view owns nothing, but the table is static, so it stays valid after the return. Its length
  // comes from the array, so a new row needs no count to be changed.
  return kExports;
}

namespace {

// Has no data; it exists for its constructor, which runs when the static object below it is
// initialised. Removing that object would leave both the strings and the exports unregistered.
struct ApiLibraryStart {
  // Runs during static initialisation, when objects of other source files may not be constructed
  // yet, so whatever is added here must not rely on them.
  ApiLibraryStart() {
    // The strings come first, so they are in place before a program can find an entry. apiSetError
    // needs them, as it loads the message for a positive code from the string table.
    apiRegisterStrings(utlOwnInstance());
    // Registered under the same instance as the strings. This call is also what makes apiExports
    // fill its table, if nothing has asked for it earlier.
    win::RegisterExports(utlOwnInstance(), apiExports());
  }
} gApiLibraryStart;

}  // namespace
