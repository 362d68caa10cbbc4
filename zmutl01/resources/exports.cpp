// The export table of ZMUTL01: every exported function by name and ordinal. Client programs bind
// by either, so both are part of the library's contract; the loader reads this table for
// GetProcAddress by ordinal and for the case-blind name match.
#include "zmutl01/resources/resources.h"

#include "zmutl01/foundation/lib_startup.h"
#include "zmutl01/include/zb_bcv.h"
#include "zmutl01/include/zb_bcv_parse.h"
#include "zmutl01/include/zb_beu.h"
#include "zmutl01/include/zb_bft.h"
#include "zmutl01/include/zb_cmg.h"
#include "zmutl01/include/zb_mem.h"
#include "zmutl01/include/zb_msk.h"
#include "zmutl01/include/zb_sql.h"
#include "zmutl01/include/zb_tmp.h"
#include "zmutl01/cursor/sql_batch.h"
#include "zmutl01/cursor/sql_change.h"

namespace {

// Builds the list that pairs each exported name with its ordinal and the address of the function
// behind it. No exported function is called here: proc turns the function pointers, whose
// signatures differ, into one common pointer type, and zmutl01Exports keeps the finished rows in a
// table that it fills on its first call. zmutl01RegisterResources takes the returned span and
// passes it to win::RegisterExports together with the library's instance. Rows with a nonzero
// ordinal can be found by name or number, while the cursor engine's rows at the end carry 0 and
// can be found by name alone.
template <class F>
win::FARPROC proc(F* function) {
  // The cast drops the signature, so nothing in the table records which parameters a function
  // takes or what it returns. Whoever fetches the pointer must cast it back to the function's
  // exact type before calling, since a call through any other function type is undefined
  // behaviour. F is deduced from the argument, so an exported name must denote a single function:
  // with a second overload in scope, proc(&NAME) would no longer compile. A reinterpret_cast is
  // also not allowed in a constant expression, which is why the table cannot be constexpr.
  return reinterpret_cast<win::FARPROC>(function);
}

}  // namespace

// The table is filled once, on the first call, and later calls return the same rows. Each row
// states its ordinal itself, so position does not matter: CMGTABLENAMECONSTRUCT has 65 and the
// next row, CMGFROMCLAUSE, has 69, and adding a row between them would renumber nothing. Keep
// existing numbers as they are, and give a new row either an unused number or 0, the one value
// that repeats. The compiler checks neither that a name string matches the function beside it nor
// that an ordinal is unique, so compare all three parts of a row when editing it.
std::span<const win::ExportEntry> zmutl01Exports() {
  // A function-local table: its addresses are not constants, and the start-up that registers it
  // may run before other files' initialisers.
  static const win::ExportEntry kExports[] = {
      {"WEP", 1, proc(&WEP)},
      {"BCVINIT", 2, proc(&BCVINIT)},
      {"BCVPFILE", 3, proc(&BCVPFILE)},
      {"BCVMSKCP", 4, proc(&BCVMSKCP)},
      {"BCVSIZE", 5, proc(&BCVSIZE)},
      {"BCVTOCHR", 6, proc(&BCVTOCHR)},
      {"BCVTOS16", 7, proc(&BCVTOS16)},
      {"BCVTOS32", 8, proc(&BCVTOS32)},
      {"BCVTOF32", 9, proc(&BCVTOF32)},
      {"BCVTOF64", 10, proc(&BCVTOF64)},
      {"BCVTODEC", 11, proc(&BCVTODEC)},
      {"BCVTODAT", 12, proc(&BCVTODAT)},
      {"BEUERGET", 13, proc(&BEUERGET)},
      {"BCVCHRTO", 14, proc(&BCVCHRTO)},
      {"BCVMAXLEN", 15, proc(&BCVMAXLEN)},
      {"XLMCHKZB", 16, proc(&XLMCHKZB)},
      {"BEUDBLIB", 17, proc(&BEUDBLIB)},
      {"BEUTRACEOPEN", 18, proc(&BEUTRACEOPEN)},
      {"BEUTRACECLOSE", 19, proc(&BEUTRACECLOSE)},
      {"_BEUTRACEWRITE", 20, proc(&_BEUTRACEWRITE)},
      {"MEMINIT", 21, proc(&MEMINIT)},
      {"MEMALLOC", 22, proc(&MEMALLOC)},
      {"MEMALLOCZ", 23, proc(&MEMALLOCZ)},
      {"MEMALLOCSTR", 24, proc(&MEMALLOCSTR)},
      {"MEMFREE", 25, proc(&MEMFREE)},
      {"MEMSIZE", 26, proc(&MEMSIZE)},
      {"MEMRESIZE", 27, proc(&MEMRESIZE)},
      {"MEMTERM", 28, proc(&MEMTERM)},
      {"MEMSHARERESIZEPTR", 29, proc(&MEMSHARERESIZEPTR)},
      {"MEMSHAREALLOCPTR", 30, proc(&MEMSHAREALLOCPTR)},
      {"MEMSHAREFREELOCKED", 31, proc(&MEMSHAREFREELOCKED)},
      {"CMGSETDLLPREFIX", 32, proc(&CMGSETDLLPREFIX)},
      {"TMPOPEN", 33, proc(&TMPOPEN)},
      {"TMPCLOSE", 34, proc(&TMPCLOSE)},
      {"TMPWRITE", 35, proc(&TMPWRITE)},
      {"TMPREAD", 36, proc(&TMPREAD)},
      {"TMPLOSEFOCUS", 37, proc(&TMPLOSEFOCUS)},
      {"TMPTRUNCATE", 38, proc(&TMPTRUNCATE)},
      {"CMGPROCESSESC", 39, proc(&CMGPROCESSESC)},
      {"CMGINIT", 40, proc(&CMGINIT)},
      {"CMGTERM", 41, proc(&CMGTERM)},
      {"CMGSETGLOBALINFO", 42, proc(&CMGSETGLOBALINFO)},
      {"CMGGETGLOBALINFO", 43, proc(&CMGGETGLOBALINFO)},
      {"CMGLOGON", 44, proc(&CMGLOGON)},
      {"CMGLOGOFF", 45, proc(&CMGLOGOFF)},
      {"CMGSETCURRENT", 46, proc(&CMGSETCURRENT)},
      {"CMGGETCURRENT", 47, proc(&CMGGETCURRENT)},
      {"CMGSETINFO", 48, proc(&CMGSETINFO)},
      {"CMGGETINFO", 49, proc(&CMGGETINFO)},
      {"CMGCONFROMSTRING", 50, proc(&CMGCONFROMSTRING)},
      {"CMGNAMES", 51, proc(&CMGNAMES)},
      {"CMGCONNECTIONS", 52, proc(&CMGCONNECTIONS)},
      {"CMGCONNECT", 53, proc(&CMGCONNECT)},
      {"CMGLISTBOXNAMES", 54, proc(&CMGLISTBOXNAMES)},
      {"CMGMODIFYLISTBOXCACHE", 55, proc(&CMGMODIFYLISTBOXCACHE)},
      {"CMGDLGCLEAROPTIONS", 56, proc(&CMGDLGCLEAROPTIONS)},
      {"CMGDLGSETOPTIONS", 57, proc(&CMGDLGSETOPTIONS)},
      {"CMGDLGBOX", 58, proc(&CMGDLGBOX)},
      {"CMGVERIFYINI", 59, proc(&CMGVERIFYINI)},
      {"CMGISVALIDNAME", 60, proc(&CMGISVALIDNAME)},
      {"CMGISRESERVEDWORD", 61, proc(&CMGISRESERVEDWORD)},
      {"CMGSQLBUILDER", 62, proc(&CMGSQLBUILDER)},
      {"CMGCOLUMNS", 63, proc(&CMGCOLUMNS)},
      {"CMGTABLENAMEPARSE", 64, proc(&CMGTABLENAMEPARSE)},
      {"CMGTABLENAMECONSTRUCT", 65, proc(&CMGTABLENAMECONSTRUCT)},
      {"CMGFROMCLAUSE", 69, proc(&CMGFROMCLAUSE)},
      {"CMGSETDRIVERERROR", 70, proc(&CMGSETDRIVERERROR)},
      {"CMGCLEARERROR", 71, proc(&CMGCLEARERROR)},
      {"CMGFORCECONNECT", 72, proc(&CMGFORCECONNECT)},
      {"CMGGETFUNCTIONS", 73, proc(&CMGGETFUNCTIONS)},
      {"DBTRANSACT", 74, proc(&DBTRANSACT)},
      {"DBLOCK", 75, proc(&DBLOCK)},
      {"BCVLOCALTOUS", 110, proc(&BCVLOCALTOUS)},
      {"BCVUSTOLOCAL", 111, proc(&BCVUSTOLOCAL)},
      {"BCVMSKUNCP", 112, proc(&BCVMSKUNCP)},
      {"BCVHEXIFY", 113, proc(&BCVHEXIFY)},
      {"BCVDEHEXIFY", 114, proc(&BCVDEHEXIFY)},
      {"DBCLOSE", 115, proc(&DBCLOSE)},
      {"DBINIT", 116, proc(&DBINIT)},
      {"DBNATIVESQL", 118, proc(&DBNATIVESQL)},
      {"DBCONNECT", 129, proc(&DBCONNECT)},
      {"BFTFFONT", 130, proc(&BFTFFONT)},
      {"BFTADDFONT", 131, proc(&BFTADDFONT)},
      {"BFTDELFONT", 132, proc(&BFTDELFONT)},
      {"DBSETPARAM", 133, proc(&DBSETPARAM)},
      {"DBPREPARE", 140, proc(&DBPREPARE)},
      {"DBEXECIMMEDIATE", 141, proc(&DBEXECIMMEDIATE)},
      {"DBDESCRIBECOL", 142, proc(&DBDESCRIBECOL)},
      {"DBFETCH", 143, proc(&DBFETCH)},
      {"DBNUMCOLS", 144, proc(&DBNUMCOLS)},
      {"DBBINDCOL", 145, proc(&DBBINDCOL)},
      {"DBGETDATA", 146, proc(&DBGETDATA)},
      {"DBGETTYPEINFO", 147, proc(&DBGETTYPEINFO)},
      {"DBEXECUTE", 148, proc(&DBEXECUTE)},
      {"DBCOUNT", 149, proc(&DBCOUNT)},
      {"DBSETOPTION", 150, proc(&DBSETOPTION)},
      {"DBGETOPTION", 151, proc(&DBGETOPTION)},
      {"DBENDSTMT", 152, proc(&DBENDSTMT)},
      {"DBGETCAPABILITY", 153, proc(&DBGETCAPABILITY)},
      {"DBERROR", 154, proc(&DBERROR)},
      {"DBCOLUMNS", 155, proc(&DBCOLUMNS)},
      {"DBTABLES", 156, proc(&DBTABLES)},
      {"DBGETINFO", 157, proc(&DBGETINFO)},
      {"DBDATABASES", 158, proc(&DBDATABASES)},
      {"DBCONTEXT", 159, proc(&DBCONTEXT)},
      {"DBPRIMARYKEYS", 160, proc(&DBPRIMARYKEYS)},
      {"DBINDEXES", 161, proc(&DBINDEXES)},
      {"CMGMAKEVALIDNAME", 162, proc(&CMGMAKEVALIDNAME)},
      {"CMGINIT2", 165, proc(&CMGINIT2)},
      // The cursor engine binds by name only.
      {"SQLOPEN", 0, proc(&SQLOPEN)},
      {"SQLALLOCATERECORDBUF", 0, proc(&SQLALLOCATERECORDBUF)},
      {"SQLLOGOPTIONS", 0, proc(&SQLLOGOPTIONS)},
      {"SQLEXECUTE", 0, proc(&SQLEXECUTE)},
      {"SQLSUBSTITUTE", 0, proc(&SQLSUBSTITUTE)},
      {"SQLSETPARAM", 0, proc(&SQLSETPARAM)},
      {"SQLLOGINIT", 0, proc(&SQLLOGINIT)},
      {"SQLFETCH", 0, proc(&SQLFETCH)},
      {"SQLGETMEMO", 0, proc(&SQLGETMEMO)},
      {"SQLGETSOMEMEMO", 0, proc(&SQLGETSOMEMEMO)},
      {"SQLCLOSE", 0, proc(&SQLCLOSE)},
      {"SQLPARSE", 0, proc(&SQLPARSE)},
      {"SQLJOINEXPRESSIONS", 0, proc(&SQLJOINEXPRESSIONS)},
      {"SQLNAMES", 0, proc(&SQLNAMES)},
      // Record locking and seek conditions.
      {"SQLLOCKRECORD", 0, proc(&SQLLOCKRECORD)},
      {"SQLLOCKCHANGE", 0, proc(&SQLLOCKCHANGE)},
      {"SQLSETCONDITION", 0, proc(&SQLSETCONDITION)},
      {"SQLCLEARCONDITION", 0, proc(&SQLCLEARCONDITION)},
      {"SQLSEEK", 0, proc(&SQLSEEK)},
      {"SQLAGGCREATE", 0, proc(&SQLAGGCREATE)},
      {"SQLAGGDELETE", 0, proc(&SQLAGGDELETE)},
      {"SQLAGGRESET", 0, proc(&SQLAGGRESET)},
      {"SQLAGGGETVALUE", 0, proc(&SQLAGGGETVALUE)},
      {"SQLBREAK", 0, proc(&SQLBREAK)},
      {"SQLBREAKFIELD", 0, proc(&SQLBREAKFIELD)},
      {"SQLBREAKRESET", 0, proc(&SQLBREAKRESET)},
      {"SQLBREAKUNDOLAST", 0, proc(&SQLBREAKUNDOLAST)},
      {"SQLBREAKRESETCHILDCOUNTS", 0, proc(&SQLBREAKRESETCHILDCOUNTS)},
      {"SQLMASKSET", 0, proc(&SQLMASKSET)},
      // Row changes and transactions.
      {"SQLUPDATECOLUMN", 0, proc(&SQLUPDATECOLUMN)},
      {"SQLUPDATERECORD", 0, proc(&SQLUPDATERECORD)},
      {"SQLINSERTRECORD", 0, proc(&SQLINSERTRECORD)},
      {"SQLOPENSLOT", 0, proc(&SQLOPENSLOT)},
      {"SQLDELETERECORD", 0, proc(&SQLDELETERECORD)},
      {"CMGSTARTTRANSACTION", 0, proc(&CMGSTARTTRANSACTION)},
      {"CMGCOMMIT", 0, proc(&CMGCOMMIT)},
      {"CMGROLLBACK", 0, proc(&CMGROLLBACK)},
      {"CMGADDBATCHENTRY", 0, proc(&CMGADDBATCHENTRY)},
      {"CMGMAPNUMRECS", 0, proc(&CMGMAPNUMRECS)},
  };
  // The array converts to a span that takes its length from the array type, so a row added above
  // is counted without a separate total to update. The span only points at the rows and copies
  // none of them. It stays valid after the return because the table is static; with an ordinary
  // local array the caller would be left with a dangling pointer. The name strings are literals
  // and live equally long, so the registration code may keep pointers to the rows or names for the
  // life of the program. The entries are const, so a caller cannot alter them through the span.
  return kExports;
}
